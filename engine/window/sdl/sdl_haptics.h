// sdl_haptics.h - success and failure pulses through SDL2 rumble.
//
// Rumbles the first haptic device SDL finds, if any (a phone's vibrator, a
// gamepad). Every play() also writes a "haptic" trace line, so a run on a
// machine without a device still shows what would have been felt.
#pragma once

#include "engine/platform/interfaces.h"

struct _SDL_Haptic;

namespace era {

class SdlHaptics : public Haptics {
public:
    SdlHaptics();
    ~SdlHaptics() override;
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    void play(HapticPattern pattern) override;
    bool hasDevice() const { return haptic_ != nullptr; }

private:
    _SDL_Haptic* haptic_ = nullptr;
    bool subsystem_ = false;
};

}  // namespace era
