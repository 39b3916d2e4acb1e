// runway_world.h - the one-level runway scene (runway.json) with recording services,
// and short ways to reach its parts from the runner, camera and interface tests.
#pragma once

#include "engine/anim/animator.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/physics.h"
#include "engine/platform/analytics.h"
#include "engine/platform/memory_preferences.h"
#include "engine/render/mesh_renderer.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/flow/game_manager.h"
#include "game/level/button_event.h"
#include "game/level/level_generator.h"
#include "game/level/level_info.h"
#include "game/presentation/camera_controller.h"
#include "game/presentation/ui_controller.h"
#include "game/runner/player_controller.h"
#include "game/runner/wardrobes.h"
#include "game_world.h"

#include <functional>
#include <string>
#include <vector>

namespace game::testing {

class RecordingHaptics : public era::Haptics {
public:
    void play(era::HapticPattern pattern) override { played.push_back(pattern); }
    std::vector<era::HapticPattern> played;
};

// Declared before the world so they outlive the engine that uses them.
struct RecordingServices {
    era::MemoryPreferences prefs;
    era::RecordingAnalytics analytics;
    RecordingHaptics haptics;
};

class RunwayWorld : private RecordingServices, public GameWorld {
public:
    // Loads the scene and runs its first frame, so every Start has run.
    explicit RunwayWorld(int storedLevel = 0, bool vibration = true,
                         const char* scene = "runway.json") {
        engine->services.provide<era::PreferencesStore>(&prefs);
        engine->services.provide<era::AnalyticsSdk>(&analytics);
        engine->services.provide<era::Haptics>(&haptics);
        prefs.setInt("level", storedLevel);
        prefs.setInt("vibration", vibration ? 1 : 0);
        load(scene);
        frame();
    }

    PlayerController& runner() { return *PlayerController::instance; }
    CameraController& camera() { return *CameraController::instance; }
    UIController& ui() { return *UIController::instance; }
    LevelInfo& level() { return LevelGenerator::instance->thisLevel->RequireComponent<LevelInfo>(); }
    bool gameOn() { return GameManager::instance->isGameOn; }

    era::GameObject& object(const std::string& path) { return *find(path); }
    bool active(const std::string& path) { return find(path)->activeSelf(); }
    template <class T>
    T& component(const std::string& path) {
        return find(path)->RequireComponent<T>();
    }
    era::Animator& male() { return component<era::Animator>("Male"); }
    era::Animator& female() { return component<era::Animator>("Runner"); }
    const std::string& text(const std::string& path) { return component<era::Text>(path).text(); }
    float fill(const std::string& path) { return component<era::Image>(path).fillAmount(); }

    // Steps frames until `done` holds, for at most `maxSeconds` of real time.
    template <class F>
    bool runUntil(F done, double maxSeconds = 60.0) {
        for (int i = 0; i < static_cast<int>(maxSeconds * 30.0) && !done(); ++i) frame();
        return done();
    }

    // The first tap anywhere starts the run.
    void startRun() { tap({0.0f, 900.0f}); }

    // Puts the runner at `z` along the level.
    void placeRunner(float z) { object("Runner").transform.localPosition.z = z; }

    // The button of the open panel `panel` whose year is `year` ("Canvas/Panel Top").
    era::Button& buttonWithYear(const std::string& panel, int year) {
        for (int i = 1; i <= 2; ++i) {
            std::string path = panel + "/Button " + std::to_string(i);
            if (component<ButtonEvent>(path).year == year) return component<era::Button>(path);
        }
        ADD_FAILURE() << "no button of year " << year << " on " << panel;
        return component<era::Button>(panel + "/Button 1");
    }
    // The panel the current checkpoint opened.
    std::string openPanel() {
        for (const char* p : {"Canvas/Panel Top", "Canvas/Panel Middle", "Canvas/Panel Bottom"}) {
            if (find(p)->activeSelf()) return p;
        }
        return "";
    }

    int slotOf(const std::string& panel) {
        if (panel == "Canvas/Panel Top") return 0;
        if (panel == "Canvas/Panel Middle") return 1;
        return 2;
    }

    // No step of the game ended in a fault.
    void expectNoFaults() {
        EXPECT_EQ(era::log().errorCount(), 0u) << era::log().lastError();
    }

    std::vector<era::AnalyticsEvent> events() { return analytics.events(); }
    std::vector<era::HapticPattern> hapticsPlayed() { return haptics.played; }

    using RecordingServices::prefs;
};

}  // namespace game::testing
