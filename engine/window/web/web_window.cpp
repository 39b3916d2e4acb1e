#include "engine/window/web/web_window.h"

#include "engine/render/gl/frame_math.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

namespace era {

namespace {

// Whether the context's driver rasterises in software. WebGL calls every
// renderer "WebKit WebGL" (GL_RENDERER, which the renderer's own check reads);
// the driver's name is behind this extension, where the browser offers it.
EM_JS(int, era_webgl_in_software, (), {
    var info = GLctx.getExtension('WEBGL_debug_renderer_info');
    var name = info ? GLctx.getParameter(info.UNMASKED_RENDERER_WEBGL) : GLctx.getParameter(GLctx.RENDERER);
    return /SwiftShader|llvmpipe|softpipe/.test(String(name)) ? 1 : 0;
});

}  // namespace

std::unique_ptr<WebWindow> WebWindow::create(const WebWindowOptions& options, std::string& reason) {
    std::unique_ptr<WebWindow> self(new WebWindow());
    self->options_ = options;
    const char* canvas = self->options_.canvas.c_str();

    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;     // the renderer has its own depth buffer
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE; // the renderer multisamples off screen itself
    attributes.premultipliedAlpha = EM_FALSE;
    // web/index.html's check for WebGL 2 makes this context first, with these attributes.
    self->context_ = emscripten_webgl_create_context(canvas, &attributes);
    if (self->context_ <= 0) {
        reason = "this browser cannot give the page WebGL 2";
        return nullptr;
    }
    emscripten_webgl_make_context_current(self->context_);

    GlRendererOptions rendererOptions;
    // As on the desktop (GlRendererOptions::multisampleInSoftware): a software
    // rasteriser spends most of a frame on multisampling.
    rendererOptions.msaaSamples = era_webgl_in_software() ? 0 : options.msaaSamples;
    std::string error;
    if (!self->renderer_.init(nullptr, error, rendererOptions)) {
        reason = "cannot start the renderer on WebGL 2: " + error;
        return nullptr;
    }
    self->updateSizes();
    self->start_ = emscripten_get_now();

    WebWindow* w = self.get();
    emscripten_set_mousedown_callback(canvas, w, EM_TRUE, &WebWindow::onMouse);
    emscripten_set_mouseup_callback(canvas, w, EM_TRUE, &WebWindow::onMouse);
    emscripten_set_mousemove_callback(canvas, w, EM_TRUE, &WebWindow::onMouse);
    emscripten_set_mouseleave_callback(canvas, w, EM_TRUE, &WebWindow::onMouse);
    emscripten_set_touchstart_callback(canvas, w, EM_TRUE, &WebWindow::onTouch);
    emscripten_set_touchend_callback(canvas, w, EM_TRUE, &WebWindow::onTouch);
    emscripten_set_touchmove_callback(canvas, w, EM_TRUE, &WebWindow::onTouch);
    emscripten_set_touchcancel_callback(canvas, w, EM_TRUE, &WebWindow::onTouch);
    emscripten_set_visibilitychange_callback(w, EM_TRUE, &WebWindow::onVisibility);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, w, EM_TRUE, &WebWindow::onFocus);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, w, EM_TRUE, &WebWindow::onFocus);
    return self;
}

WebWindow::~WebWindow() {
    const char* canvas = options_.canvas.c_str();
    emscripten_set_mousedown_callback(canvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_mouseup_callback(canvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousemove_callback(canvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_mouseleave_callback(canvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchstart_callback(canvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchend_callback(canvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchmove_callback(canvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchcancel_callback(canvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    if (context_ > 0) {
        emscripten_webgl_make_context_current(context_);
        renderer_.shutdown();
        emscripten_webgl_destroy_context(context_);
    }
}

void WebWindow::updateSizes() {
    double cssW = 0.0, cssH = 0.0;
    emscripten_get_element_css_size(options_.canvas.c_str(), &cssW, &cssH);
    cssWidth_ = std::max(cssW, 1.0);
    cssHeight_ = std::max(cssH, 1.0);
    double scale = emscripten_get_device_pixel_ratio();
    double longest = std::max(cssWidth_, cssHeight_) * scale;
    if (options_.maxDrawableSide > 0 && longest > options_.maxDrawableSide) {
        scale *= options_.maxDrawableSide / longest;
    }
    int w = std::max(1, int(std::lround(cssWidth_ * scale)));
    int h = std::max(1, int(std::lround(cssHeight_ * scale)));
    if (w != drawableWidth_ || h != drawableHeight_) {
        emscripten_set_canvas_element_size(options_.canvas.c_str(), w, h);
        drawableWidth_ = w;
        drawableHeight_ = h;
    }
}

glm::vec2 WebWindow::toCanvas(double cssX, double cssY) const {
    glm::vec2 pixel{float(cssX * drawableWidth_ / cssWidth_), float(cssY * drawableHeight_ / cssHeight_)};
    return pixelToCanvas(letterbox(drawableWidth_, drawableHeight_), pixel);
}

CanvasView WebWindow::canvasView() const {
    return canvasViewOf(letterbox(drawableWidth_, drawableHeight_), drawableWidth_,
                        drawableHeight_);
}

glm::vec2 WebWindow::canvasToCss(glm::vec2 canvas) const {
    glm::vec2 pixel = canvasToPixel(letterbox(drawableWidth_, drawableHeight_), canvas);
    return {float(pixel.x * cssWidth_ / drawableWidth_), float(pixel.y * cssHeight_ / drawableHeight_)};
}

float WebWindow::cssPerCanvasUnit() const {
    return letterbox(drawableWidth_, drawableHeight_).pixelsPerUnitX() * float(cssWidth_ / drawableWidth_);
}

void WebWindow::pushPointer(PointerEvent::Kind kind, double cssX, double cssY, int finger) {
    queue_.push_back({kind, toCanvas(cssX, cssY), finger});
}

// The lowest free slot for a new touch, so the first finger down is always 0.
int WebWindow::fingerSlot(long identifier, bool allocate) {
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (fingers_[i] == identifier) return int(i);
    if (!allocate) return -1;
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (!fingers_[i]) {
            fingers_[i] = identifier;
            return int(i);
        }
    fingers_.push_back(identifier);
    return int(fingers_.size() - 1);
}

EM_BOOL WebWindow::onMouse(int type, const EmscriptenMouseEvent* e, void* data) {
    auto* self = static_cast<WebWindow*>(data);
    using Kind = PointerEvent::Kind;
    self->lastMouseX_ = double(e->targetX);
    self->lastMouseY_ = double(e->targetY);
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (e->button != 0) return EM_FALSE;
            self->mouseDown_ = true;
            self->pushPointer(Kind::Down, self->lastMouseX_, self->lastMouseY_, 0);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (e->button != 0 || !self->mouseDown_) return EM_FALSE;
            self->mouseDown_ = false;
            self->pushPointer(Kind::Up, self->lastMouseX_, self->lastMouseY_, 0);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            self->pushPointer(Kind::Move, self->lastMouseX_, self->lastMouseY_, 0);
            return EM_FALSE;
        case EMSCRIPTEN_EVENT_MOUSELEAVE:
            // A release outside the canvas never reaches it: end the press here,
            // outside every button, so nothing clicks and nothing stays held.
            if (self->mouseDown_) {
                self->mouseDown_ = false;
                self->pushPointer(Kind::Up, self->lastMouseX_, self->lastMouseY_, 0);
            }
            return EM_FALSE;
        default: return EM_FALSE;
    }
}

EM_BOOL WebWindow::onTouch(int type, const EmscriptenTouchEvent* e, void* data) {
    auto* self = static_cast<WebWindow*>(data);
    using Kind = PointerEvent::Kind;
    const bool down = type == EMSCRIPTEN_EVENT_TOUCHSTART;
    const bool up = type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        int slot = self->fingerSlot(t.identifier, down);
        if (slot < 0) continue;  // a touch that began before the page saw it
        self->pushPointer(down ? Kind::Down : up ? Kind::Up : Kind::Move, double(t.targetX),
                          double(t.targetY), slot);
        if (up) self->fingers_[size_t(slot)].reset();
    }
    return EM_TRUE;  // no scrolling, no zoom, no mouse events made up from the touch
}

EM_BOOL WebWindow::onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* data) {
    static_cast<WebWindow*>(data)->visible_ = !e->hidden;
    return EM_FALSE;
}

// The page's blur and focus: another window or tab took the keyboard.
EM_BOOL WebWindow::onFocus(int type, const EmscriptenFocusEvent*, void* data) {
    static_cast<WebWindow*>(data)->focused_ = type != EMSCRIPTEN_EVENT_BLUR;
    return EM_FALSE;
}

void WebWindow::poll(WindowEvents& out) {
    out.pointer.clear();
    out.pointer.swap(queue_);
    out.quit = false;
    out.visible = visible_;
    out.focused = focused_;
}

void WebWindow::present(const RenderFrame& frame) {
    updateSizes();
    renderer_.draw(frame, drawableWidth_, drawableHeight_);
}

bool WebWindow::screenshot(const std::string& path, std::string& error) {
    error = path + ": the browser build writes no screenshots (take one with the browser)";
    return false;
}

double WebWindow::now() const { return (emscripten_get_now() - start_) / 1000.0; }

}  // namespace era
