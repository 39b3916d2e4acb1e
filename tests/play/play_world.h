// play_world.h - the real main scene, played by the autoplay bot, headless.
#pragma once

#include "app/played_game.h"
#include "engine/platform/log.h"

#include <string>

namespace play {

struct PlayWorld : app::PlayedGame {
    explicit PlayWorld(const std::string& policy, const std::string& next = "reload", uint64_t seed = 1,
                       app::Services services = {})
        : PlayedGame(policy, next, seed, services), engine(&runtime.engine()) {
        era::log().setQuiet(true);
        era::log().reset();
        load(std::string(ERA_SOURCE_DIR) + "/assets/scenes/main.scene.json");
    }

    era::Engine* engine;
};

}  // namespace play
