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

// What one runtime's loads and reloads parsed, kept in its own cache.
struct Parsing {
    size_t files = 0;            // the files the scene is built from
    uint64_t firstLoad = 0;      // parses by the first load
    uint64_t afterReloads = 0;   // parses after it and ten reloads
    size_t objects = 0, objectsAfterReloads = 0;
};

Parsing loadAndReload() {
    era::log().setQuiet(true);
    Parsing p;
    app::Runtime runtime;
    const std::string scene = std::string(ERA_SOURCE_DIR) + "/assets/scenes/main.scene.json";
    era::BuiltScene built = runtime.build(scene);
    p.files = built.files.size();
    runtime.adopt(std::move(built), scene);
    runtime.step(1.0 / 30.0);
    p.firstLoad = runtime.sceneFiles().parses();
    p.objects = runtime.engine().objectCount();
    for (int i = 0; i < 10; ++i) {
        runtime.reload();
        runtime.step(1.0 / 30.0);
    }
    p.afterReloads = runtime.sceneFiles().parses();
    p.objectsAfterReloads = runtime.engine().objectCount();
    return p;
}

// Parsed files belong to the runtime that parsed them: a second runtime parses
// for itself (a cache shared through the process would hand it the first one's),
// and two runtimes reloading at once on two threads neither race nor parse again.
TEST(TwoRuntimes, eachParsesIntoACacheOfItsOwnAndReloadsWithoutParsingAgain) {
    Parsing apart[2] = {loadAndReload(), loadAndReload()};
    Parsing together[2];
    std::thread a([&] { together[0] = loadAndReload(); });
    std::thread b([&] { together[1] = loadAndReload(); });
    a.join();
    b.join();
    for (const Parsing* p : {&apart[0], &apart[1], &together[0], &together[1]}) {
        EXPECT_GT(p->files, 1u) << "the main scene includes its level files";
        EXPECT_EQ(p->firstLoad, p->files) << "every file parsed once by its own runtime";
        EXPECT_EQ(p->afterReloads, p->firstLoad) << "reloads build from the kept documents";
        EXPECT_EQ(p->objectsAfterReloads, p->objects);
    }
}
