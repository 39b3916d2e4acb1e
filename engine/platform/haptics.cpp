/*
 * Writes each haptic pattern played to the trace by name, and nothing while tracing is off; a
 * value outside the enum reads "unknown".
 */
#include "engine/platform/haptics.h"

#include "engine/core/trace.h"

namespace era {

std::string_view hapticPatternName(HapticPattern pattern) {
    switch (pattern) {
        case HapticPattern::Success:
            return "success";
        case HapticPattern::Failure:
            return "failure";
    }
    return "unknown";
}

void TraceHaptics::play(HapticPattern pattern) {
    if (trace().on()) trace().event("haptic").str("pattern", hapticPatternName(pattern));
}

}  // namespace era
