// One stalled frame (--long-frame) just before a checkpoint or the finish line:
// the runner must still meet it, so the level is graded on all its choices, on
// time, and the in-place advance plays the next level whole.
#include "play_world.h"

#include "app/game_app.h"
#include "app/options.h"
#include "engine/physics/physics.h"
#include "game/level/level_generator.h"
#include "game/runner/player_controller.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// A frame at the engine's 1/3 s cap carries a runner at 5.1 units/s 1.7 units:
// through a 0.6-deep trigger with its own 0.6-deep volume from up to 0.5 units
// before it (at 4.8 units/s, from up to 0.4). Frames that start up to this far away are stalled, one per run.
constexpr float kStallReach = 1.8f;

struct StallCase {
    const char* name;
    const char* next;
    int levels;       // the advance goes on to a next level, which must be whole too
    const char* tag;  // the stall is in front of the first level's first trigger with this tag
    float speed;      // the runner's walking speed; 0 for the authored one
};

void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

// A copy of the game's assets whose runner walks at `speed`; returns its folder.
std::string assetsWithSpeed(const era::testing::TempDir& dir, float speed) {
    const std::filesystem::path assets = dir / "assets";
    std::filesystem::create_directories(assets / "scenes");
    std::filesystem::copy(std::string(ERA_SOURCE_DIR) + "/assets/levels", assets / "levels",
                          std::filesystem::copy_options::recursive);
    std::string text = era::testing::readBytes(play::PlayWorld::mainScene());
    const std::string authored = "\"speed\": 3.4,\n     \"slowMotionSpeed\"";
    size_t at = text.find(authored);
    EXPECT_NE(at, std::string::npos) << "the runner's authored speed moved";
    if (at == std::string::npos) return {};
    text.replace(at, authored.find(','), "\"speed\": " + std::to_string(speed));
    era::testing::writeBytes(assets / "scenes" / "main.scene.json", text);
    return assets.string();
}

era::BoxCollider* firstTriggerTagged(era::GameObject& level, const char* tag) {
    era::BoxCollider* found = nullptr;
    std::vector<era::BoxCollider*> all;
    level.GetComponentsInChildren(all);
    for (era::BoxCollider* c : all) {
        if (!c->isTrigger || !c->gameObject().CompareTag(tag)) continue;
        if (!found || c->transform().position().z < found->transform().position().z) found = c;
    }
    return found;
}

// Frame number -> gap along z between the runner's volume and the trigger at the
// start of that frame, for the frames that start within reach of it.
std::map<uint64_t, float> framesInReach(const StallCase& c, const std::string& assets, uint64_t seed) {
    play::PlayWorld w("right", c.next, seed,
                      assets.empty() ? std::string(ERA_SOURCE_DIR) + "/assets" : assets);
    w.frame();  // the level is placed on the first frame
    era::Collider* runner = game::PlayerController::instance->gameObject().GetComponent<era::BoxCollider>();
    era::BoxCollider* trigger = firstTriggerTagged(*game::LevelGenerator::instance->thisLevel, c.tag);
    EXPECT_NE(runner, nullptr);
    EXPECT_NE(trigger, nullptr);
    std::map<uint64_t, float> frames;
    if (!runner || !trigger) return frames;
    while (w.engine->time.unscaledTime < 60.0) {
        glm::vec3 rMin, rMax, tMin, tMax;
        runner->worldBounds(rMin, rMax);
        trigger->worldBounds(tMin, tMax);
        float gap = tMin.z - rMax.z;
        if (gap <= 0.0f) break;  // met; a checkpoint goes away now
        if (gap <= kStallReach) frames[w.engine->time.frameCount] = gap;
        w.frame();
    }
    return frames;
}

app::RunReport play(const StallCase& c, const std::string& assets, uint64_t seed,
                    const std::vector<std::string>& extra) {
    era::testing::TempDir data("era-stall");
    std::vector<std::string> args = {"era-runway", "--headless", "--autoplay", "right",
                                     "--next", c.next, "--seed", std::to_string(seed),
                                     "--levels", std::to_string(c.levels), "--data-dir",
                                     data.path().string()};
    if (!assets.empty()) {
        args.insert(args.end(), {"--scene", assets + "/scenes/main.scene.json", "--content-root", assets});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    app::Options o;
    std::string error;
    EXPECT_TRUE(app::parseOptions(static_cast<int>(argv.size()), argv.data(), o, error)) << error;
    ::testing::internal::CaptureStdout();
    app::RunReport r = app::runGame(o);
    ::testing::internal::GetCapturedStdout();
    return r;
}

class LongFrame : public ::testing::TestWithParam<StallCase> {};

TEST_P(LongFrame, justBeforeATriggerStillMeetsItAndEveryLevelIsGradedWholeOnTime) {
    const StallCase& c = GetParam();
    const uint64_t seed = 1;
    era::testing::TempDir dir("era-stall-scene");
    const std::string assets = c.speed > 0.0f ? assetsWithSpeed(dir, c.speed) : std::string();
    const std::map<uint64_t, float> frames = framesInReach(c, assets, seed);
    ASSERT_GE(frames.size(), 9u) << "the walk should pass this reach in about ten frames";

    const app::RunReport steady = play(c, assets, seed, {});
    ASSERT_EQ(steady.levels.size(), static_cast<size_t>(c.levels));

    for (const auto& [frame, gap] : frames) {
        // Asking for a whole second gets the engine's cap of 1/3 s.
        const app::RunReport r = play(c, assets, seed, {"--long-frame", std::to_string(frame) + ":1"});
        const std::string where = "stall at frame " + std::to_string(frame) + ", " +
                                  std::to_string(gap) + " units before the " + c.tag;
        ASSERT_EQ(r.exitCode, 0) << where;
        ASSERT_EQ(r.levels.size(), static_cast<size_t>(c.levels)) << where;
        for (size_t i = 0; i < r.levels.size(); ++i) {
            const app::LevelResult& l = r.levels[i];
            EXPECT_EQ(l.chosenYears.size(), 3u) << where << ": level " << i + 1 << " opened a choice less";
            EXPECT_EQ(l.grades[0] + l.grades[1] + l.grades[2], 15)
                << where << ": level " << i + 1 << " graded " << l.grades[0] << " " << l.grades[1] << " "
                << l.grades[2];
            EXPECT_TRUE(l.won) << where;
        }
        // The stall adds its own 0.3 s and shifts the checkpoint cycle by less
        // than a capped frame; a missed finish line is graded over 10 s late.
        EXPECT_NEAR(r.gameSeconds, steady.gameSeconds + 0.3, 1.5) << where;
    }
}

INSTANTIATE_TEST_SUITE_P(Stalls, LongFrame,
                         // The authored walk (3.4 units/s) carries the runner only 1.13
                         // units a capped frame, too little to pass a checkpoint; the
                         // last stretch to the finish runs at 1.5 x that, 5.1. The
                         // checkpoint cases walk at 4.8, 1.6 units a capped frame.
                         ::testing::Values(StallCase{"FinishByReload", "reload", 1, "Finish", 0.0f},
                                           StallCase{"FinishInPlace", "advance", 2, "Finish", 0.0f},
                                           StallCase{"CheckpointByReload", "reload", 1, "CheckPoint", 4.8f},
                                           StallCase{"CheckpointInPlace", "advance", 2, "CheckPoint", 4.8f}),
                         [](const ::testing::TestParamInfo<StallCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
