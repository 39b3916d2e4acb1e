// input.h - the primary pointer (mouse, or the first touch on a phone).
//
// The platform's pointer events for a frame are fed in once (beginFrame). With
// multi-touch off only finger 0 counts; with it on, other fingers are tracked
// as touches but the primary pointer is still finger 0.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace era {

// One pointer event, already mapped into canvas units (1080 x 1920 portrait
// reference canvas, origin at the centre, y up). `finger` is 0 for the mouse and
// for the first touch; later simultaneous touches get 1, 2, ...
struct PointerEvent {
    enum class Kind : uint8_t { Down, Up, Move } kind = Kind::Down;
    glm::vec2 canvas{0.0f};
    int finger = 0;
};

class Input {
public:
    bool multiTouchEnabled = true;

    void beginFrame(const std::vector<PointerEvent>& events);

    bool pointerDown() const { return down_; }   // pressed during this frame
    bool pointerUp() const { return up_; }       // released during this frame
    bool pointerHeld() const { return held_; }
    glm::vec2 pointerPosition() const { return position_; }  // canvas units
    // The down and up positions of this frame (a press and release can share a frame).
    glm::vec2 downPosition() const { return downPos_; }
    glm::vec2 upPosition() const { return upPos_; }
    int touchCount() const { return touches_; }

private:
    bool down_ = false, up_ = false, held_ = false;
    glm::vec2 position_{0.0f}, downPos_{0.0f}, upPos_{0.0f};
    int touches_ = 0;
    std::vector<int> activeFingers_;
};

}  // namespace era
