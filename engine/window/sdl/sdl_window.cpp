#include "engine/window/sdl/sdl_window.h"

#include "engine/render/gl/frame_math.h"

#include <SDL.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace era {

namespace {

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

void* getProc(const char* name) { return SDL_GL_GetProcAddress(name); }

bool displayAvailable(std::string& reason) {
#if defined(__linux__) && !defined(__ANDROID__)
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        reason = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
#endif
    (void)reason;
    return true;
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::create(const SdlWindowOptions& options, std::string& reason) {
    if (!displayAvailable(reason)) return nullptr;

    // Hints that must be in place before the video subsystem and the window exist.
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // a touch is not also a click
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // a click is not also a touch
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(kSubsystems) != 0) {
        reason = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }

    std::unique_ptr<SdlWindow> self(new SdlWindow());
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // Without multisampling the renderer draws straight into the window, with its depth.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    self->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     std::max(options.width, 1), std::max(options.height, 1), flags);
    if (!self->window_) {
        reason = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    self->context_ = SDL_GL_CreateContext(self->window_);
    if (!self->context_) {
        reason = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(self->window_, self->context_);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);  // may be unsupported; pacing does not rely on it

    GlRendererOptions rendererOptions;
    rendererOptions.msaaSamples = options.msaaSamples;
    rendererOptions.multisampleInSoftware = options.multisampleInSoftware;
    rendererOptions.batchMeshes = options.batchMeshes;
    rendererOptions.depthPrepass = options.depthPrepass;
    rendererOptions.cullMeshes = options.cullMeshes;
    rendererOptions.cullBackFaces = options.cullBackFaces;
    rendererOptions.keepLastFrame = options.keepLastFrame;
    if (SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &rendererOptions.outputDepthBits) != 0)
        rendererOptions.outputDepthBits = 0;
    std::string error;
    if (!self->renderer_.init(getProc, error, rendererOptions)) {
        reason = "cannot start the renderer: " + error;
        return nullptr;
    }
    self->updateSizes();
    self->startCounter_ = SDL_GetPerformanceCounter();
    self->counterFrequency_ = double(SDL_GetPerformanceFrequency());
    return self;
}

SdlWindow::~SdlWindow() {
    if (context_) {
        SDL_GL_MakeCurrent(window_, context_);
        renderer_.shutdown();
        SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(kSubsystems);
}

void SdlWindow::updateSizes() {
    SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
    SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
}

glm::vec2 SdlWindow::toCanvas(float windowX, float windowY) const {
    glm::vec2 pixel = windowToDrawable({windowX, windowY}, {windowWidth_, windowHeight_},
                                       {drawableWidth_, drawableHeight_});
    return pixelToCanvas(letterbox(drawableWidth_, drawableHeight_), pixel);
}

CanvasView SdlWindow::canvasView() const {
    return canvasViewOf(letterbox(drawableWidth_, drawableHeight_), drawableWidth_,
                        drawableHeight_);
}

// The lowest free slot for a new touch, so the first finger down is always 0.
int SdlWindow::fingerSlot(int64_t fingerId, bool allocate) {
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (fingers_[i] == fingerId) return int(i);
    if (!allocate) return -1;
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (!fingers_[i]) {
            fingers_[i] = fingerId;
            return int(i);
        }
    fingers_.push_back(fingerId);
    return int(fingers_.size() - 1);
}

void SdlWindow::poll(WindowEvents& out) {
    out.pointer.clear();
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event, out);
    out.quit = quit_;
    out.visible = visible_;
    out.focused = focused_;
}

void SdlWindow::handle(const SDL_Event& event, WindowEvents& out) {
    using Kind = PointerEvent::Kind;
    switch (event.type) {
        case SDL_QUIT: quit_ = true; break;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK) quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: visible_ = false; break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_EXPOSED: visible_ = true; break;
                case SDL_WINDOWEVENT_FOCUS_LOST: focused_ = false; break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: focused_ = true; break;
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_DISPLAY_CHANGED: updateSizes(); break;
                default: break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
            bool down = event.type == SDL_MOUSEBUTTONDOWN;
            mouseDown_ = down;
            out.pointer.push_back({down ? Kind::Down : Kind::Up,
                                   toCanvas(float(event.button.x), float(event.button.y)), 0});
            break;
        }
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) break;
            out.pointer.push_back({Kind::Move, toCanvas(float(event.motion.x), float(event.motion.y)), 0});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            bool down = event.type == SDL_FINGERDOWN;
            int slot = fingerSlot(int64_t(event.tfinger.fingerId), down);
            if (slot < 0) break;  // a touch that began before the window saw it
            // Finger positions are normalised to the window.
            glm::vec2 canvas = toCanvas(event.tfinger.x * float(windowWidth_), event.tfinger.y * float(windowHeight_));
            Kind kind = down ? Kind::Down : event.type == SDL_FINGERUP ? Kind::Up : Kind::Move;
            out.pointer.push_back({kind, canvas, slot});
            if (event.type == SDL_FINGERUP) fingers_[size_t(slot)].reset();
            break;
        }
        default: break;
    }
}

void SdlWindow::present(const RenderFrame& frame) {
    renderer_.draw(frame, drawableWidth_, drawableHeight_);
    SDL_GL_SwapWindow(window_);
}

bool SdlWindow::screenshot(const std::string& path, std::string& error) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!renderer_.readLastFrame(rgba, w, h, error)) {
        error = path + ": " + error;
        return false;
    }
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i)
        for (size_t c = 0; c < 3; ++c) rgb[i * 3 + c] = rgba[i * 4 + c];
    if (!stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3)) {
        error = path + ": cannot write the PNG file";
        return false;
    }
    return true;
}

double SdlWindow::now() const {
    return double(SDL_GetPerformanceCounter() - startCounter_) / counterFrequency_;
}

void SdlWindow::sleepUntil(double seconds) {
    for (;;) {
        double remaining = seconds - now();
        if (remaining <= 0.0) return;
        // Sleep for all but the last millisecond or so, which the scheduler may overshoot.
        if (remaining > 0.002)
            SDL_Delay(Uint32((remaining - 0.001) * 1000.0));
        else
            std::this_thread::yield();
    }
}

}  // namespace era
