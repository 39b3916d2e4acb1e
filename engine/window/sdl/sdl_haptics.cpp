/*
 * Opens a rumble device once at construction and holds it until destruction; play() then only
 * picks a strength and length for the pattern.
 */
#include "engine/window/sdl/sdl_haptics.h"

#include "engine/core/trace.h"

#include <SDL.h>

namespace era {

SdlHaptics::SdlHaptics() {
    subsystem_ = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
    if (!subsystem_ || SDL_NumHaptics() <= 0) return;
    haptic_ = SDL_HapticOpen(0);
    // A device that cannot rumble is closed again, so a non-null haptic_ is ready for play().
    if (haptic_ && (SDL_HapticRumbleSupported(haptic_) != SDL_TRUE || SDL_HapticRumbleInit(haptic_) != 0)) {
        SDL_HapticClose(haptic_);
        haptic_ = nullptr;
    }
}

SdlHaptics::~SdlHaptics() {
    if (haptic_) SDL_HapticClose(haptic_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

void SdlHaptics::play(HapticPattern pattern) {
    bool success = pattern == HapticPattern::Success;
    if (trace().on()) trace().event("haptic").str("pattern", success ? "success" : "failure");
    // Success is a short light tick; failure a longer, strong buzz.
    if (haptic_) SDL_HapticRumblePlay(haptic_, success ? 0.35f : 0.9f, success ? 40u : 300u);
}

}  // namespace era
