// web_haptics.h - haptic patterns through the Vibration API (navigator.vibrate).
//
// Phones' browsers that have it buzz; desktops and browsers without it (Safari
// on iOS) only get the trace line, as TraceHaptics writes it everywhere. A
// browser may also ignore a vibration until the page has had a tap, which the
// game always has by the time it judges anything.
#pragma once

#include "engine/platform/haptics.h"

namespace era {

class WebHaptics : public TraceHaptics {
public:
    WebHaptics();
    void play(HapticPattern pattern) override;
    // Whether this browser has navigator.vibrate at all.
    bool available() const { return available_; }

private:
    bool available_ = false;
};

}  // namespace era
