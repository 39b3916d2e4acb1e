// desktop_backend.cpp - the window module's entry: SDL2 window and haptics, OpenAL sound.
//
// Built as era-runway-desktop.so; only this module links SDL2, GL and OpenAL.
// The engine code it calls (log, trace, the audio record) is the executable's.
#include "app/window_backend.h"
#include "engine/window/sdl/sdl_haptics.h"
#include "engine/window/sdl/sdl_window.h"
#if ERA_HAVE_OPENAL
#include "engine/platform/openal/openal_audio.h"
#endif

namespace {

class DesktopBackend : public app::WindowBackend {
public:
    std::unique_ptr<era::Window> openWindow(const app::WindowRequest& request, std::string& reason) override {
        era::SdlWindowOptions options;
        options.width = request.width;
        options.height = request.height;
        options.keepLastFrame = request.keepLastFrame;
        return era::SdlWindow::create(options, reason);
    }
    std::unique_ptr<era::Haptics> openHaptics() override { return std::make_unique<era::SdlHaptics>(); }
    std::unique_ptr<era::Audio> openAudio([[maybe_unused]] const std::string& assetsDir) override {
#if ERA_HAVE_OPENAL
        return std::make_unique<era::OpenAlAudio>(assetsDir);
#else
        return nullptr;
#endif
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) app::WindowBackend* era_window_backend(int version) {
    static DesktopBackend backend;
    return version == app::kWindowBackendVersion ? &backend : nullptr;
}
