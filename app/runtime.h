// runtime.h - one running game: the component types, the services, the engine
// with its standard systems, and the scene that runs.
//
// Every program and test that plays the game builds on a Runtime: the desktop
// app (window and headless), the browser build, the game and play tests, the
// window tests, the soak test and the benchmarks. Only the services and the
// loop around step() differ between them:
//
//   app::Runtime runtime;                       // stand-in services, as headless runs use
//   runtime.load(app::mainScenePath());         // throws era::SceneError on a bad file
//   era::RenderFrame frame;
//   while (playing) {
//       runtime.step(1.0 / 30.0, pointer, &frame);  // one frame, render extraction included
//       window.present(frame);
//   }
//
// Services not given are the in-memory ones every headless run uses
// (MemoryPreferences, RecordingAnalytics without a sink, TraceHaptics, the
// silent RecordingAudio that still records what would have played), owned
// here. The services a Runtime is given are borrowed and must outlive it. Game
// code finds them by interface: era::engine().service<era::Haptics>(); a test
// swaps one with engine().services.provide<era::AnalyticsSdk>(&recorder).
#pragma once

#include "engine/core/engine.h"
#include "engine/platform/audio.h"
#include "engine/platform/interfaces.h"
#include "engine/serialize/registry.h"
#include "engine/serialize/scene_builder.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Services {
    era::PreferencesStore* prefs = nullptr;
    era::AnalyticsSdk* analytics = nullptr;
    era::Haptics* haptics = nullptr;
    era::Audio* audio = nullptr;  // none: a silent RecordingAudio, reachable as recordedAudio()
};

class Runtime {
public:
    explicit Runtime(Services services = {}, std::optional<uint64_t> seed = std::nullopt);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Builds the scene in `path` now. A bad file throws era::SceneError and
    // leaves the scene that runs as it was. Includes must resolve inside
    // `contentRoot`; empty: the assets folder when the scene lies inside it,
    // else the scene's own folder.
    void load(const std::string& path, const std::string& contentRoot = {});
    // load() in two steps, for a caller that looks at the build (the files it
    // read) before it replaces the running scene.
    era::BuiltScene build(const std::string& path, const std::string& contentRoot = {});
    void adopt(era::BuiltScene built, const std::string& path);
    // Builds the scene that runs again from its file, as a restart does.
    void reload();

    // One frame in the engine's order (engine.h). With `render`, the frame's
    // render step fills it from the scene, before the end-of-frame destroys
    // and loads.
    void step(double realDelta, const std::vector<era::PointerEvent>& pointer = {},
              era::RenderFrame* render = nullptr);
    // Frames are drawn unless told otherwise; a runtime whose frames nobody
    // draws (headless) leaves its scenes' shapes unmeshed (RenderSystem::framesDrawn).
    void setFramesDrawn(bool drawn);
    // Meshes every shape of the scene not meshed yet (RenderSystem::meshShapes):
    // after a load with frames not drawn, before frames are drawn again.
    void meshShapes();
    // The scene as it is now, for drawing outside step() (a screenshot, a test).
    void render(era::RenderFrame& out) { engine_->buildRenderFrame(out); }

    era::Engine& engine() { return *engine_; }
    const era::Engine& engine() const { return *engine_; }
    const era::ComponentRegistry& registry() const { return registry_; }
    // The scene files this runtime parsed, kept for its reloads; its own, never shared.
    era::SceneFileCache& sceneFiles() { return sceneFiles_; }
    // The silent audio's record, when the runtime was given no audio (else nullptr).
    era::RecordingAudio* recordedAudio() { return ownAudio_.get(); }

private:
    std::unique_ptr<era::RecordingAudio> ownAudio_;
    era::Audio* audio_ = nullptr;  // the service provided: told of every frame without a lookup
    era::ComponentRegistry registry_;
    era::SceneFileCache sceneFiles_;
    era::CachedSceneLoader loader_{registry_, sceneFiles_};
    // The stand-ins for services not given; declared first, so they outlive the engine.
    std::unique_ptr<era::PreferencesStore> ownPrefs_;
    std::unique_ptr<era::AnalyticsSdk> ownAnalytics_;
    std::unique_ptr<era::Haptics> ownHaptics_;
    std::unique_ptr<era::Engine> engine_;
};

// The shipped main scene, under the game's assets folder.
std::string mainScenePath();
// Where the game's assets are: $ERA_ASSETS, or assets/ beside the executable,
// or the source tree's assets/ (for running from a build folder).
std::string assetsDirectory();

}  // namespace app
