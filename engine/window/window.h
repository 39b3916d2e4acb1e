// window.h - a window the game draws in and reads the pointer from.
//
// The SDL2 window (window/sdl) and the browser canvas (window/web) implement
// it; headless runs have none.
#pragma once

#include "engine/core/input.h"
#include "engine/core/render_frame.h"

#include <string>
#include <vector>

namespace era {

struct WindowEvents {
    std::vector<PointerEvent> pointer;
    bool quit = false;      // window closed, Escape pressed
    bool visible = true;    // false while minimised or hidden: the game does not advance
    bool focused = true;    // false while another window has the focus: the game pauses too
};

class Window {
public:
    virtual ~Window() = default;
    // Drains the platform's queue. Called once per frame.
    virtual void poll(WindowEvents& out) = 0;
    // Draws one frame and presents it.
    virtual void present(const RenderFrame& frame) = 0;
    // Writes the last presented frame as a PNG. Returns false with a reason on failure.
    virtual bool screenshot(const std::string& path, std::string& error) = 0;
    // Seconds since an arbitrary start, monotonic.
    virtual double now() const = 0;
    // Sleeps until `seconds` of now() (no busy loop).
    virtual void sleepUntil(double seconds) = 0;
    // What of the canvas the window shows: set it as the engine's canvasView before a frame.
    virtual CanvasView canvasView() const = 0;
};

}  // namespace era
