/*
 * Folds a frame's pointer events into the state Input's getters return. The press and release
 * flags last one frame, while the held flag and the list of active fingers carry over between
 * calls. Finger 0 alone moves the pointer; other fingers change just the touch count.
 */
#include "engine/core/input.h"

#include "engine/core/trace.h"

#include <algorithm>

namespace era {

void Input::beginFrame(const std::vector<PointerEvent>& events) {
    down_ = false;
    up_ = false;
    for (const PointerEvent& e : events) {
        if (e.finger != 0 && !multiTouchEnabled) continue;
        if (e.kind == PointerEvent::Kind::Down) {
            // A repeated Down for a finger already listed must not raise the touch count.
            if (std::find(activeFingers_.begin(), activeFingers_.end(), e.finger) ==
                activeFingers_.end()) {
                activeFingers_.push_back(e.finger);
            }
        } else if (e.kind == PointerEvent::Kind::Up) {
            activeFingers_.erase(std::remove(activeFingers_.begin(), activeFingers_.end(), e.finger),
                                 activeFingers_.end());
        }
        if (e.finger != 0) continue;
        position_ = e.canvas;
        if (e.kind == PointerEvent::Kind::Down && !held_) {
            down_ = true;
            held_ = true;
            downPos_ = e.canvas;
            if (trace().on()) {
                // Traced in canvas pixels from the top-left corner, as a tester measures a screen.
                trace().event("tap").num("x", e.canvas.x + 540.0f).num("y", 960.0f - e.canvas.y);
            }
        } else if (e.kind == PointerEvent::Kind::Up && held_) {
            up_ = true;
            held_ = false;
            upPos_ = e.canvas;
        }
    }
    touches_ = static_cast<int>(activeFingers_.size());
}

}  // namespace era
