// web_window.h - the browser's window: a WebGL 2 canvas, mouse and touch input.
//
//   std::string reason;
//   auto window = WebWindow::create({}, reason);     // the page's <canvas id="canvas">
//   if (!window) { /* no WebGL 2: show `reason` on the page */ }
//   // then, from emscripten_set_main_loop's callback, once per frame:
//   WindowEvents events;
//   window->poll(events);               // pointer events in canvas units
//   ... step the game, fill a RenderFrame ...
//   window->present(frame);             // the browser shows it when the callback returns
//
// Pointer input: the left mouse button and the first touch are finger 0,
// further simultaneous touches 1, 2, ... (the engine's Input keeps only finger
// 0 when multi-touch is off). Touch callbacks cancel the browser's default, so
// a tap never also arrives as a mouse click, and the page neither scrolls nor
// zooms under a finger. Positions go through the same letterbox the renderer
// draws with.
//
// The drawable follows the canvas element's CSS size times the device pixel
// ratio, checked every frame, so turning a phone or resizing a desktop window
// needs no event. The browser paces frames: sleepUntil returns at once.
#pragma once

#include "engine/window/window.h"
#include "engine/render/gl/gl_renderer.h"

#include <emscripten/html5.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace era {

struct WebWindowOptions {
    std::string canvas = "#canvas";  // CSS selector of the page's canvas
    int msaaSamples = 4;
    // The drawable's longer side is kept at or below this many pixels: a phone
    // at three device pixels per CSS pixel would otherwise draw far more than
    // the 1920-unit canvas has detail for.
    int maxDrawableSide = 1920;
};

class WebWindow : public Window {
public:
    // A canvas with a current WebGL 2 context and a ready renderer, or nullptr
    // with a reason a player can read.
    static std::unique_ptr<WebWindow> create(const WebWindowOptions& options, std::string& reason);
    ~WebWindow() override;
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    // This frame's pointer events (out.pointer is cleared first). quit is never
    // set: a page is closed by its tab. visible is false while the tab is hidden.
    void poll(WindowEvents& out) override;
    // What of the canvas the page's canvas shows: set it as the engine's canvasView before a frame.
    CanvasView canvasView() const override;
    void present(const RenderFrame& frame) override;
    // The browser takes screenshots of its own pages; this one writes none.
    bool screenshot(const std::string& path, std::string& error) override;
    double now() const override;
    void sleepUntil(double) override {}

    // Where a canvas point is on the page: CSS pixels from the canvas element's
    // top-left corner (for the page's helpers; the inverse of the input mapping).
    glm::vec2 canvasToCss(glm::vec2 canvas) const;
    // CSS pixels per canvas unit.
    float cssPerCanvasUnit() const;
    int drawableWidth() const { return drawableWidth_; }
    int drawableHeight() const { return drawableHeight_; }
    GlRenderer& renderer() { return renderer_; }

private:
    WebWindow() = default;
    void updateSizes();
    glm::vec2 toCanvas(double cssX, double cssY) const;
    int fingerSlot(long identifier, bool allocate);
    void pushPointer(PointerEvent::Kind kind, double cssX, double cssY, int finger);

    static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self);
    static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* self);
    static EM_BOOL onVisibility(int type, const EmscriptenVisibilityChangeEvent* e, void* self);
    static EM_BOOL onFocus(int type, const EmscriptenFocusEvent* e, void* self);

    WebWindowOptions options_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    GlRenderer renderer_;
    double cssWidth_ = 1.0, cssHeight_ = 1.0;
    int drawableWidth_ = 1, drawableHeight_ = 1;
    double start_ = 0.0;
    bool visible_ = true;
    bool focused_ = true;
    bool mouseDown_ = false;
    double lastMouseX_ = 0.0, lastMouseY_ = 0.0;
    std::vector<PointerEvent> queue_;
    std::vector<std::optional<long>> fingers_;  // slot -> touch identifier
};

}  // namespace era
