// The main scene played for a long session, headless: a thousand in-scene
// advances and two hundred scene reloads. No copy of a level outlives its
// use, nothing is left behind outside the scene, and memory stays level;
// the leak checker of the sanitizer build then finds nothing at exit.
#include "app/autoplay.h"
#include "app/runtime.h"
#include "engine/core/log.h"
#include "game/flow/game_manager.h"
#include "game/level/level_generator.h"
#include "game/level/level_info.h"
#include "game/presentation/ui_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ERA_SOAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ERA_SOAK_ASAN 1
#endif

#ifdef ERA_SOAK_ASAN
// From the sanitizer runtime (gcc ships no header declaring it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace reliability {
namespace {

// Bytes the program holds now (freed memory in the sanitizer's quarantine not counted).
size_t allocatedBytes() {
#ifdef ERA_SOAK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Least-squares growth per sample: noise from which levels happen to be alive
// averages out, a steady leak does not.
double slope(const std::vector<double>& ys) {
    double n = static_cast<double>(ys.size()), sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < ys.size(); ++i) {
        double x = static_cast<double>(i);
        sx += x;
        sy += ys[i];
        sxx += x * x;
        sxy += x * ys[i];
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

struct SceneCensus {
    size_t reachable = 0;     // objects in the scene's hierarchies and its templates
    size_t levelCopies = 0;   // live copies of a level template
    size_t outsideLevels = 0; // scene objects not inside a level copy
};

class SoakWorld {
public:
    SoakWorld() : runtime({}, 5), engine(&runtime.engine()) {
        era::log().setQuiet(true);
        era::log().reset();
        runtime.load(std::string(ERA_SOURCE_DIR) + "/assets/scenes/main.scene.json");
        frame();
    }

    void frame() { runtime.step(1.0 / 30.0); }

    // The bot plays the first level right and takes KEEP WALKING, so every panel
    // and button has been in play before the advances are driven directly.
    bool playFirstLevelAndWalkOn() {
        app::Autoplay bot("right", "advance", 5);
        std::vector<era::PointerEvent> pointer;
        for (int i = 0; i < 60 * 30; ++i) {
            if (game::LevelGenerator::instance->previousLevel.Count() == 1) return true;
            pointer.clear();
            bot.step(*engine, pointer);
            runtime.step(1.0 / 30.0, pointer);
        }
        return false;
    }

    SceneCensus census() const {
        SceneCensus c;
        std::function<void(const era::GameObject&, bool)> walk = [&](const era::GameObject& o,
                                                                     bool inLevel) {
            ++c.reachable;
            bool isLevel = !o.isTemplate && o.GetComponent<game::LevelInfo>() != nullptr;
            if (isLevel) ++c.levelCopies;
            inLevel = inLevel || isLevel;
            if (!o.isTemplate && !inLevel) ++c.outsideLevels;
            for (const era::Transform* child : o.transform.children()) walk(child->gameObject(), inLevel);
        };
        for (const era::GameObject* root : engine->roots()) walk(*root, false);
        for (const era::GameObject* root : engine->templateRoots()) walk(*root, false);
        return c;
    }

    app::Runtime runtime;
    era::Engine* engine;
};

// After each step: every object the engine owns is in the scene, at most three
// level copies are alive (behind, current, ahead), and the rest of the scene
// has exactly the objects it had at the start.
void expectSteady(const SoakWorld& world, size_t outsideLevels, int step) {
    SceneCensus c = world.census();
    ASSERT_EQ(world.engine->objectCount(), c.reachable) << "objects owned but not in the scene, step " << step;
    ASSERT_LE(c.levelCopies, 3u) << "step " << step;
    ASSERT_EQ(c.outsideLevels, outsideLevels) << "step " << step;
}

TEST(Soak, AThousandInSceneAdvancesKeepObjectsAndMemoryLevel) {
    SoakWorld world;
    ASSERT_TRUE(world.playFirstLevelAndWalkOn());
    const size_t outside = world.census().outsideLevels;
    std::vector<double> bytes;
    constexpr int kAdvances = 1000, kSettle = 100;
    for (int i = 0; i < kAdvances; ++i) {
        game::UIController::instance->NextLevelUpdateUI();
        world.frame();  // the level left two behind is destroyed at the end of this frame
        world.frame();
        expectSteady(world, outside, i);
        if (HasFatalFailure()) return;
        if (i >= kSettle) bytes.push_back(static_cast<double>(allocatedBytes()));
    }
    EXPECT_EQ(era::log().errorCount(), 0u) << era::log().lastError();
    EXPECT_EQ(world.census().levelCopies, 3u);
    EXPECT_LT(slope(bytes), 64.0) << "bytes per advance; " << bytes.front() << " then " << bytes.back();
}

TEST(Soak, TwoHundredSceneReloadsKeepObjectsAndMemoryLevel) {
    SoakWorld world;
    const size_t outside = world.census().outsideLevels;
    std::vector<double> bytes;
    constexpr int kReloads = 200, kSettle = 20;
    for (int i = 0; i < kReloads; ++i) {
        // Going on and replaying, as the result panels do.
        uint64_t loads = world.engine->sceneLoads();
        if (i % 2 == 0) {
            game::GameManager::instance->NextLevel(0.0f);
        } else {
            game::GameManager::instance->RestartLevel(0.0f);
        }
        for (int f = 0; f < 10 && world.engine->sceneLoads() == loads; ++f) world.frame();
        ASSERT_EQ(world.engine->sceneLoads(), loads + 1) << "reload " << i;
        world.frame();  // the new scene's Start
        expectSteady(world, outside, i);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(game::GameManager::instance && game::UIController::instance &&
                    game::LevelGenerator::instance)
            << "reload " << i;
        if (i >= kSettle) bytes.push_back(static_cast<double>(allocatedBytes()));
    }
    EXPECT_EQ(era::log().errorCount(), 0u) << era::log().lastError();
    EXPECT_LT(slope(bytes), 256.0) << "bytes per reload; " << bytes.front() << " then " << bytes.back();
}

}  // namespace
}  // namespace reliability
