// play_world.h - the real main scene, played by the autoplay bot, headless.
#pragma once

#include "app/autoplay.h"
#include "app/game_app.h"
#include "engine/core/engine.h"
#include "engine/core/standard.h"
#include "engine/platform/log.h"
#include "engine/serialize/registry.h"
#include "game/register.h"

#include <memory>
#include <string>

namespace play {

struct PlayWorld {
    // `scene` empty: the game's main scene.
    explicit PlayWorld(const std::string& policy, const std::string& next = "reload", uint64_t seed = 1,
                       const std::string& scene = {})
        : bot(policy, next, seed) {
        era::registerEngineComponents(registry);
        game::registerGameComponents(registry);
        engine = std::make_unique<era::Engine>(registry);
        era::installStandardSystems(*engine);
        engine->random.seed(seed);
        era::log().setQuiet(true);
        era::log().reset();
        engine->loadSceneFile(scene.empty() ? mainScene() : scene);
    }

    static std::string mainScene() { return std::string(ERA_SOURCE_DIR) + "/assets/scenes/main.scene.json"; }

    void frame() {
        pointer.clear();
        bot.step(*engine, pointer);
        engine->frame(1.0 / 30.0, pointer);
    }
    // Plays until the bot has seen `levels` results, or `maxSeconds` of real game time.
    bool playLevels(int levels, double maxSeconds = 200.0) {
        while (static_cast<int>(bot.results().size()) < levels) {
            if (engine->time.unscaledTime > maxSeconds) return false;
            frame();
        }
        return true;
    }
    void seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 30.0 + 0.5); ++i) frame();
    }
    // Lets the game run on its own: nobody touches the screen.
    void watch(double s) {
        for (int i = 0; i < static_cast<int>(s * 30.0 + 0.5); ++i) engine->frame(1.0 / 30.0, {});
    }

    era::ComponentRegistry registry;
    std::unique_ptr<era::Engine> engine;
    app::Autoplay bot;
    std::vector<era::PointerEvent> pointer;
};

}  // namespace play
