// haptics.h - haptic feedback that only leaves a trace line.
//
// The fallback wherever nothing can vibrate (headless runs, tests, a desktop
// without a rumble device). A device backend derives from it and calls
// TraceHaptics::play first, so the trace reads the same with or without one:
//
//   void play(HapticPattern p) override { TraceHaptics::play(p); rumble(p); }
#pragma once

#include "engine/platform/interfaces.h"

#include <string_view>

namespace era {

class TraceHaptics : public Haptics {
public:
    // Trace line: `ev "haptic", pattern "success" | "failure"`.
    void play(HapticPattern pattern) override;
};

std::string_view hapticPatternName(HapticPattern pattern);

}  // namespace era
