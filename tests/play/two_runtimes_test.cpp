// Two runtimes on two threads share nothing: each plays exactly as it plays alone,
// trace line for trace line.
#include "app/played_game.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct Player {
    const char* policy;
    uint64_t seed;
};

struct Outcome {
    bool finished = false;
    std::vector<std::string> trace;  // every line the run traced, its result lines included
    std::vector<std::string> results;
    uint64_t frames = 0;
    uint64_t errors = 0;
};

// Plays two levels on the calling thread, tracing into a list of lines.
Outcome play(const Player& run) {
    Outcome out;
    era::log().setQuiet(true);
    era::log().reset();
    era::trace().openSink([&](std::string_view line) { out.trace.emplace_back(line); });
    {
        app::PlayedGame game(run.policy, "advance", run.seed);
        game.load(std::string(ERA_SOURCE_DIR) + "/assets/scenes/main.scene.json");
        out.finished = game.playLevels(2);
        for (const app::LevelResult& r : game.bot.results()) {
            std::string line = r.levelName + " " + std::to_string(r.percentage) + (r.won ? " won" : " lost");
            for (int g : r.grades) line += " " + std::to_string(g);
            out.results.push_back(line);
        }
        out.frames = game.runtime.engine().time.frameCount;
    }
    era::trace().close();
    out.errors = era::log().errorCount();
    return out;
}

TEST(TwoRuntimes, onTwoThreadsEachPlaysExactlyAsItDoesAlone) {
    const Player runs[2] = {{"right", 1}, {"random", 42}};
    Outcome alone[2] = {play(runs[0]), play(runs[1])};
    for (const Outcome& o : alone) {
        ASSERT_TRUE(o.finished);
        ASSERT_EQ(o.results.size(), 2u);
        EXPECT_EQ(o.errors, 0u);
    }
    ASSERT_NE(alone[0].results, alone[1].results) << "the runs must differ to show they are kept apart";

    Outcome together[2];
    std::thread a([&] { together[0] = play(runs[0]); });
    std::thread b([&] { together[1] = play(runs[1]); });
    a.join();
    b.join();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(runs[i].policy);
        EXPECT_TRUE(together[i].finished);
        EXPECT_EQ(together[i].results, alone[i].results);
        EXPECT_EQ(together[i].frames, alone[i].frames);
        EXPECT_EQ(together[i].errors, 0u);
        ASSERT_EQ(together[i].trace.size(), alone[i].trace.size());
        for (size_t l = 0; l < alone[i].trace.size(); ++l) {
            ASSERT_EQ(together[i].trace[l], alone[i].trace[l]) << "trace line " << l;
        }
    }
}

}  // namespace
