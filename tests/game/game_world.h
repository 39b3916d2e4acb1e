// game_world.h - a running game for tests: the engine with its standard systems,
// the game's components, a fixture scene, and helpers to step time and tap.
#pragma once

#include "app/runtime.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace game::testing {

class GameWorld {
public:
    GameWorld() : engine(&runtime.engine()) {
        era::log().setQuiet(true);
        era::log().reset();
    }

    // Loads tests/fixtures/game/<name>; the scene's Awake steps run now, Start at the first frame.
    void load(const std::string& name) {
        runtime.load(std::string(ERA_FIXTURE_DIR) + "/game/" + name);
    }

    void frame(const std::vector<era::PointerEvent>& pointer = {}) {
        runtime.step(1.0 / 30.0, pointer);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Steps whole frames until `seconds` of real time have passed.
    void seconds(double s) { frames(static_cast<int>(s * 30.0 + 0.5)); }

    // A press and a release at a canvas point, on two frames.
    void tap(glm::vec2 canvas) {
        frame({era::PointerEvent{era::PointerEvent::Kind::Down, canvas, 0}});
        frame({era::PointerEvent{era::PointerEvent::Kind::Up, canvas, 0}});
    }
    // Taps the centre of an object on the canvas.
    void tapObject(const std::string& path) {
        era::GameObject* o = find(path);
        tap(era::UISystem::canvasPosition(*o));
    }

    era::GameObject* find(const std::string& path) const {
        era::GameObject* o = engine->find(path);
        EXPECT_NE(o, nullptr) << "no object " << path;
        return o;
    }

    app::Runtime runtime;
    era::Engine* engine;
};

}  // namespace game::testing
