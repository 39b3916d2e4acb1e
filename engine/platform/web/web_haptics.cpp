#include "engine/platform/web/web_haptics.h"

#include <emscripten.h>

namespace era {

namespace {

EM_JS(int, era_can_vibrate, (), {
    return typeof navigator !== "undefined" && typeof navigator['vibrate'] === "function" ? 1 : 0;
});

// As on the desktop's rumble: success a short tick, failure a long buzz.
EM_JS(void, era_vibrate, (int success), {
    try {
        navigator['vibrate'](success ? 40 : 300);
    } catch (e) {
    }
});

}  // namespace

WebHaptics::WebHaptics() : available_(era_can_vibrate() != 0) {}

void WebHaptics::play(HapticPattern pattern) {
    TraceHaptics::play(pattern);
    if (available_) era_vibrate(pattern == HapticPattern::Success ? 1 : 0);
}

}  // namespace era
