#include "app/runtime.h"

#include "engine/core/standard.h"
#include "game/register.h"

#include <cstdlib>
#include <filesystem>

#ifndef ERA_SOURCE_ASSETS
#define ERA_SOURCE_ASSETS ""
#endif

namespace app {

namespace fs = std::filesystem;

Runtime::Runtime(Services services, std::optional<uint64_t> seed) {
    era::registerEngineComponents(registry_);
    game::registerGameComponents(registry_);
    engine_ = std::make_unique<era::Engine>(registry_);
    era::installStandardSystems(*engine_);
    if (!services.audio) {
        ownAudio_ = std::make_unique<era::RecordingAudio>();
        services.audio = ownAudio_.get();
    }
    engine_->setServices({services.prefs, services.analytics, services.haptics, services.audio});
    if (seed) engine_->random.seed(*seed);
}

Runtime::~Runtime() = default;

void Runtime::load(const std::string& path) { engine_->loadSceneFile(path); }

void Runtime::reload() { engine_->loadSceneFile(engine_->activeScenePath()); }

void Runtime::step(double realDelta, const std::vector<era::PointerEvent>& pointer,
                   era::RenderFrame* render) {
    // Before the frame: the frame's cues are recorded under its number, and the
    // music's pitch follows the time scale the previous frame left.
    engine_->audio().frame(engine_->time.frameCount, realDelta, engine_->time.timeScale);
    engine_->frame(realDelta, pointer, render);
}

std::string assetsDirectory() {
#ifdef __EMSCRIPTEN__
    return "/assets";  // packed there by --preload-file
#else
    if (const char* env = std::getenv("ERA_ASSETS"); env && *env) return env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path beside = exe.parent_path() / "assets";
        if (fs::exists(beside / "scenes")) return beside.string();
    }
    return ERA_SOURCE_ASSETS;
#endif
}

std::string mainScenePath() { return assetsDirectory() + "/scenes/main.scene.json"; }

}  // namespace app
