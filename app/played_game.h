// played_game.h - a Runtime played by the autoplay bot at fixed 1/30 s frames.
//
// What the headless run does, as a value a test or a benchmark can hold:
//
//   app::PlayedGame game("right", "reload", /*seed*/ 1);
//   game.load(app::mainScenePath());
//   game.playLevels(3);                     // false if 200 s of game time pass first
//   game.bot.results();                     // what each level came to
#pragma once

#include "app/autoplay.h"
#include "app/runtime.h"

#include <string>
#include <vector>

namespace app {

struct PlayedGame {
    static constexpr double kFrame = 1.0 / 30.0;

    explicit PlayedGame(const std::string& policy, const std::string& next = "reload", uint64_t seed = 1,
                        Services services = {})
        : runtime(services, seed), bot(policy, next, seed) {}

    void load(const std::string& path) { runtime.load(path); }

    // One frame: the bot looks at the scene and taps, then the frame runs.
    void frame(era::RenderFrame* render = nullptr) {
        pointer.clear();
        bot.step(runtime.engine(), pointer);
        runtime.step(kFrame, pointer, render);
    }
    // Plays until the bot has seen `levels` results, or `maxSeconds` of real game time.
    bool playLevels(int levels, double maxSeconds = 200.0) {
        while (static_cast<int>(bot.results().size()) < levels) {
            if (runtime.engine().time.unscaledTime > maxSeconds) return false;
            frame();
        }
        return true;
    }
    void seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 30.0 + 0.5); ++i) frame();
    }
    // Lets the game run on its own: nobody touches the screen.
    void watch(double s) {
        for (int i = 0; i < static_cast<int>(s * 30.0 + 0.5); ++i) runtime.step(kFrame);
    }

    Runtime runtime;
    Autoplay bot;
    std::vector<era::PointerEvent> pointer;
};

}  // namespace app
