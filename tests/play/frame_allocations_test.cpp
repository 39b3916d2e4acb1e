// Whole levels of the main scene, render extract included, counting operator new in
// every frame once the level has loaded: walking, choosing, the grades and the
// endings must not allocate. (Only operator new is seen; what C libraries take
// with malloc is not.)
#include "play_world.h"

#include "bench/alloc_counter.h"
#include "engine/core/render_frame.h"
#include "game/flow/game_manager.h"
#include "game/level/level_generator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

namespace {

using play::PlayWorld;

struct AllocCase {
    const char* policy;
    const char* next;
    uint64_t seed;
};

class FrameAllocations : public ::testing::TestWithParam<AllocCase> {};

const void* levelAhead() {
    auto* gen = game::LevelGenerator::instance.get();
    return gen ? static_cast<const void*>(gen->thisLevel.get()) : nullptr;
}

TEST_P(FrameAllocations, noFrameOfAPlayedLevelAllocatesOnceItHasLoaded) {
    const AllocCase& c = GetParam();
    PlayWorld w(c.policy, c.next, c.seed);
    era::RenderFrame frame;
    const bool traced = std::getenv("ERA_BENCH_ALLOC_TRACE") != nullptr;
    constexpr int kLevels = 3;
    // Frames that load are left out: the frame at whose end a scene loads and the
    // next (every Start runs in it), and likewise an in-scene advance.
    int settling = 1;
    int counted = 0;
    std::ostringstream allocating;
    int allocatingFrames = 0;
    while (static_cast<int>(w.bot.results().size()) < kLevels) {
        ASSERT_LT(w.engine->time.unscaledTime, 600.0) << "the levels did not end";
        w.pointer.clear();
        w.bot.step(*w.engine, w.pointer);  // the player's look is not the game's frame
        const uint64_t loads = w.engine->sceneLoads();
        const void* ahead = levelAhead();
        uint64_t n = 0;
        {
            auto scope = traced && settling == 0 ? std::make_unique<bench::ScopedAllocTrace>() : nullptr;
            const bench::AllocCount before = bench::allocations();
            w.runtime.step(PlayWorld::kFrame, w.pointer, &frame);
            n = bench::allocations().count - before.count;
        }
        if (w.engine->sceneLoads() != loads || levelAhead() != ahead) settling = 2;
        if (settling > 0) {
            --settling;
            continue;
        }
        ++counted;
        if (n == 0) continue;
        if (++allocatingFrames <= 10) {
            const auto* manager = game::GameManager::instance.get();
            allocating << "\n  frame " << w.engine->time.frameCount << " (level " << w.bot.results().size() + 1
                       << (manager && manager->isGameOn ? ", in play" : ", menu or result") << "): " << n
                       << " allocation(s)";
        }
    }
    EXPECT_GT(counted, 1000);  // three levels' worth of frames were looked at
    EXPECT_EQ(allocatingFrames, 0)
        << allocatingFrames << " frame(s) allocated:" << allocating.str()
        << "\n  hint: size the list or callback at load (System::reserve, a component's Start, a"
           " small-buffer capture); rerun with ERA_BENCH_ALLOC_TRACE=1 for each allocation's backtrace";
    EXPECT_EQ(era::log().errorCount(), 0u) << era::log().lastError();
}

// Winning and losing (grades, confetti, both endings), choosing each way, and both
// ways on to the next level.
INSTANTIATE_TEST_SUITE_P(Levels, FrameAllocations,
                         ::testing::Values(AllocCase{"right", "reload", 1}, AllocCase{"wrong", "advance", 7},
                                           AllocCase{"rwr", "reload", 42}, AllocCase{"random", "advance", 7}),
                         [](const ::testing::TestParamInfo<AllocCase>& info) {
                             return std::string(info.param.policy) + "_" + info.param.next;
                         });

}  // namespace
