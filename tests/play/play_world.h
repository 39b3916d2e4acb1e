// play_world.h - the real main scene, played by the autoplay bot, headless.
#pragma once

#include "app/played_game.h"
#include "engine/core/log.h"

#include <string>

namespace play {

struct PlayWorld : app::PlayedGame {
    // `assets`: a folder laid out as the game's own (scenes/, levels/).
    explicit PlayWorld(const std::string& policy, const std::string& next = "reload", uint64_t seed = 1,
                       const std::string& assets = std::string(ERA_SOURCE_DIR) + "/assets",
                       app::Services services = {})
        : PlayedGame(policy, next, seed, services), engine(&runtime.engine()) {
        era::log().setQuiet(true);
        era::log().reset();
        runtime.load(assets + "/scenes/main.scene.json", assets);
    }

    static std::string mainScene() { return std::string(ERA_SOURCE_DIR) + "/assets/scenes/main.scene.json"; }

    era::Engine* engine;
};

}  // namespace play
