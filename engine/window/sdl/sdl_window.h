// sdl_window.h - the desktop window: SDL2, an OpenGL ES 3.0 context and input.
//
//   std::string reason;
//   auto window = SdlWindow::create({}, reason);
//   if (!window) { /* no display: say `reason` and run headless */ }
//   for (;;) {
//       WindowEvents events;
//       window->poll(events);            // pointer events in canvas units
//       if (events.quit) break;
//       ... step the game, fill a RenderFrame ...
//       window->present(frame);
//       window->sleepUntil(nextFrameTime);
//   }
//
// Pointer input: the mouse's left button and the first touch are finger 0,
// further simultaneous touches 1, 2, ...; SDL's synthetic mouse-from-touch and
// touch-from-mouse events are switched off, so one tap is one Down and one Up.
// Positions go through the same letterbox the renderer draws with, so points
// in the bars map outside the canvas range.
#pragma once

#include "engine/window/window.h"
#include "engine/render/gl/gl_renderer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace era {

struct SdlWindowOptions {
    int width = 540;   // window size in points; portrait like a phone
    int height = 960;
    std::string title = "Era Runway";
    bool resizable = true;
    bool vsync = false;  // the game paces itself with sleepUntil
    int msaaSamples = 4;
    bool multisampleInSoftware = false;  // see GlRendererOptions
    bool batchMeshes = true;             // see GlRendererOptions
    bool depthPrepass = false;           // see GlRendererOptions
    bool cullMeshes = true;              // see GlRendererOptions
    bool cullBackFaces = true;           // see GlRendererOptions
    bool keepLastFrame = true;           // see GlRendererOptions; screenshot() needs it
};

class SdlWindow : public Window {
public:
    // A window with a current GL context and a ready renderer, or nullptr with
    // a reason when there is no display or SDL/GL cannot start.
    static std::unique_ptr<SdlWindow> create(const SdlWindowOptions& options, std::string& reason);
    ~SdlWindow() override;

    // Appends this frame's pointer events (out.pointer is cleared first).
    // quit stays true once asked for; visible is false while minimised or hidden.
    void poll(WindowEvents& out) override;
    void present(const RenderFrame& frame) override;
    bool screenshot(const std::string& path, std::string& error) override;
    double now() const override;
    void sleepUntil(double seconds) override;

    // What of the canvas the window shows: set it as the engine's canvasView before a frame.
    CanvasView canvasView() const override;
    int drawableWidth() const { return drawableWidth_; }
    int drawableHeight() const { return drawableHeight_; }
    GlRenderer& renderer() { return renderer_; }

private:
    SdlWindow() = default;
    void updateSizes();
    void handle(const SDL_Event& event, WindowEvents& out);
    glm::vec2 toCanvas(float windowX, float windowY) const;
    int fingerSlot(int64_t fingerId, bool allocate);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    GlRenderer renderer_;
    int windowWidth_ = 0, windowHeight_ = 0;
    int drawableWidth_ = 0, drawableHeight_ = 0;
    uint64_t startCounter_ = 0;
    double counterFrequency_ = 1.0;
    bool quit_ = false;
    bool visible_ = true;
    bool focused_ = true;
    bool mouseDown_ = false;
    std::vector<std::optional<int64_t>> fingers_;  // slot -> SDL finger id
};

}  // namespace era
