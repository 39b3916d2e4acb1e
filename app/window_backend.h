// window_backend.h - the window, its haptics and the sound device, loaded only
// when a window is asked for.
//
// SDL2, OpenGL and OpenAL (and through them X11, Wayland, D-Bus and the sound
// servers' libraries) are linked into a module beside the executable
// (era-runway-desktop.so), never into era-runway itself: `--help`, the tools
// and headless runs start without loading any of them. The executable opens
// the module with dlopen the first time a window run needs it; the module's
// code calls back into the executable's own engine (its log, trace and
// services), which the executable exports for it.
//
//   std::string reason;
//   app::WindowBackend* backend = app::loadWindowBackend(reason);
//   if (!backend) { /* say `reason`, run headless */ }
//   auto window = backend->openWindow({540, 960}, reason);
#pragma once

#include "engine/platform/interfaces.h"
#include "engine/window/window.h"

#include <memory>
#include <string>

namespace app {

struct WindowRequest {
    int width = 540;
    int height = 960;
    bool keepLastFrame = true;  // a copy of each frame for screenshot(); costs a copy a frame
};

class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    // A window with a ready renderer, or nullptr with a reason (no display, no GL).
    virtual std::unique_ptr<era::Window> openWindow(const WindowRequest& request, std::string& reason) = 0;
    // Rumble through SDL (the window's subsystem must be up: after openWindow).
    virtual std::unique_ptr<era::Haptics> openHaptics() = 0;
    // The sound device; nullptr if this build has no sound.
    virtual std::unique_ptr<era::Audio> openAudio(const std::string& assetsDir) = 0;
};

// Bumped whenever WindowBackend changes, so a module from another build is refused.
constexpr int kWindowBackendVersion = 2;

// The module's one exported function, looked up by this name.
#define ERA_WINDOW_BACKEND_ENTRY "era_window_backend"
using WindowBackendEntry = WindowBackend* (*)(int version);

// The module beside the running executable, loaded once (and never unloaded,
// as its objects may live to the end of the process). nullptr with a reason
// if it is missing or does not load.
WindowBackend* loadWindowBackend(std::string& reason);

}  // namespace app
