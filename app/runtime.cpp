#include "app/runtime.h"

#include "engine/platform/analytics.h"
#include "engine/platform/haptics.h"
#include "engine/platform/memory_preferences.h"
#include "engine/render/mesh_renderer.h"
#include "engine/standard/standard.h"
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
    engine_ = std::make_unique<era::Engine>(loader_);
    era::installStandardSystems(*engine_);
    if (!services.prefs) services.prefs = (ownPrefs_ = std::make_unique<era::MemoryPreferences>()).get();
    if (!services.analytics) {
        services.analytics = (ownAnalytics_ = std::make_unique<era::RecordingAnalytics>()).get();
    }
    if (!services.haptics) services.haptics = (ownHaptics_ = std::make_unique<era::TraceHaptics>()).get();
    engine_->services.provide<era::PreferencesStore>(services.prefs);
    engine_->services.provide<era::AnalyticsSdk>(services.analytics);
    engine_->services.provide<era::Haptics>(services.haptics);
    if (!services.audio) services.audio = (ownAudio_ = std::make_unique<era::RecordingAudio>()).get();
    audio_ = services.audio;
    engine_->services.provide<era::Audio>(audio_);
    engine_->services.provide<era::CuePlayer>(services.audio);  // for a button's own cue
    if (seed) engine_->random.seed(*seed);
}

Runtime::~Runtime() = default;

void Runtime::load(const std::string& path, const std::string& contentRoot) {
    adopt(build(path, contentRoot), path);
}

era::BuiltScene Runtime::build(const std::string& path, const std::string& contentRoot) {
    engine_->setContentRoot(era::contentRootFor(path, contentRoot, assetsDirectory()));
    era::SceneSource source;
    source.contentRoot = engine_->contentRoot();  // reloads keep to it too
    source.cache = &sceneFiles_;
    return era::buildSceneFile(path, registry_, source);
}

void Runtime::adopt(era::BuiltScene built, const std::string& path) {
    era::loadBuiltScene(*engine_, std::move(built), path);
}

void Runtime::reload() { engine_->loadSceneFile(engine_->activeScenePath()); }

void Runtime::setFramesDrawn(bool drawn) {
    if (auto* render = engine_->findSystem<era::RenderSystem>()) render->framesDrawn = drawn;
}

void Runtime::meshShapes() {
    if (auto* render = engine_->findSystem<era::RenderSystem>()) render->meshShapes();
}

void Runtime::step(double realDelta, const std::vector<era::PointerEvent>& pointer,
                   era::RenderFrame* render) {
    // Before the frame: the frame's cues are recorded under its number, and the
    // music's pitch follows the time scale the previous frame left.
    audio_->frame(engine_->time.frameCount, realDelta, engine_->time.timeScale);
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
