// GameManager and GlobalVariables: start-up settings, reloads to go on or replay,
// the surviving restart flag, and the time-scale ramp.
#include "game/flow/game_manager.h"
#include "game/flow/game_preferences.h"
#include "game/level/level_generator.h"
#include "game_test_support.h"

#include <gtest/gtest.h>

namespace game::testing {
namespace {

// Covers the manager's start-up settings, the three ways to reload a level and the ramp that
// changes the time scale. Reloads are requested with a delay: the stored level and the restart
// flag change at once, and the scene loads once the delay has passed in scaled time. The level
// lives in the preferences and the flag in GlobalVariables, and both must outlast the reload. The
// ramp writes timeScale and fixedDeltaTime together while it runs as a scheduler routine, so a
// routine count of zero means that it has finished.
struct ManagerWorld : GameWorld {
    ManagerWorld() {
        load("levels.json");
        frame();
    }
    GameManager& manager() { return *GameManager::instance; }
    uint64_t loads() const { return engine->sceneLoads(); }
};

TEST(GameManager, CreationFixesFrameRateAndTouchMode) {
    GameWorld world;
    world.load("levels.json");
    // No frame has run yet, so these settings must already be made while the scene loads.
    EXPECT_EQ(world.engine->time.targetFrameRate, 30);
    EXPECT_FALSE(world.engine->input.multiTouchEnabled);
    EXPECT_FALSE(GameManager::instance->isGameOn);
}

TEST(GameManager, StartPlacesTheLevelBeforeAnythingElseStarts) {
    GameWorld world;
    world.load("levels.json");
    EXPECT_FALSE(LevelGenerator::instance->thisLevel);
    world.frame();
    EXPECT_TRUE(LevelGenerator::instance->thisLevel);
    EXPECT_TRUE(LevelGenerator::instance->nextLevel);
}

// Each way on, with what it does to the stored level and the restart flag.
TEST(GameManager, GoingOnReloadsAfterTheDelay) {
    enum class Way { Next, Restart, Continue };
    struct Case {
        Way way;
        bool savedBefore;
        int levelAfter;
        bool savedAfter;
    };
    // All cases start at level 2. Next advances to 3 and clears the flag, Restart keeps the level
    // and sets the flag, and Continue leaves both as they were.
    for (Case c : {Case{Way::Next, true, 3, false}, Case{Way::Restart, false, 2, true},
                   Case{Way::Continue, true, 2, true}, Case{Way::Continue, false, 2, false}}) {
        ManagerWorld w;
        GamePreferences::SetLevel(2);
        GlobalVariables::instance->saveLevel = c.savedBefore;
        w.manager().isGameOn = true;
        const uint64_t before = w.loads();
        switch (c.way) {
            case Way::Next: w.manager().NextLevel(0.1f); break;
            case Way::Restart: w.manager().RestartLevel(0.1f); break;
            case Way::Continue: w.manager().ContinueGame(0.1f); break;
        }
        // At once, before the reload.
        EXPECT_EQ(GamePreferences::GetLevel(), c.levelAfter);
        EXPECT_EQ(GlobalVariables::instance->saveLevel, c.savedAfter);
        EXPECT_FALSE(w.manager().isGameOn);
        // At 30 frames a second two frames are 0.067 s, short of the delay; three more make 0.167
        // s, enough for one reload.
        w.frames(2);
        EXPECT_EQ(w.loads(), before) << "reloaded before 0.1 s";
        w.frames(3);
        EXPECT_EQ(w.loads(), before + 1) << "not reloaded after 0.1 s";
        EXPECT_EQ(GamePreferences::GetLevel(), c.levelAfter);
        EXPECT_EQ(GlobalVariables::instance->saveLevel, c.savedAfter);
    }
}

TEST(GameManager, SlowMotionLengthensTheReloadWait) {
    ManagerWorld w;
    const uint64_t before = w.loads();
    w.engine->time.timeScale = 0.25f;
    w.manager().RestartLevel(0.1f);
    w.frames(6);  // 0.2 s real, 0.05 s scaled
    EXPECT_EQ(w.loads(), before);
    // Fourteen frames in all are 0.47 s real but 0.117 s scaled, just past the delay.
    w.frames(8);
    EXPECT_EQ(w.loads(), before + 1);
}

TEST(GlobalVariables, TheCopyOfAReloadedSceneRemovesItselfAndTheFlagSurvives) {
    ManagerWorld w;
    // The address is kept so that the survivor can be recognised as the same object, not an equal
    // new one.
    GlobalVariables* first = GlobalVariables::instance.get();
    w.manager().RestartLevel(0.1f);
    w.seconds(0.5);
    EXPECT_EQ(GlobalVariables::instance.get(), first);
    EXPECT_TRUE(GlobalVariables::instance->saveLevel);
    int copies = 0;
    for (era::GameObject* root : w.engine->roots()) {
        if (root->GetComponent<GlobalVariables>()) ++copies;
    }
    EXPECT_EQ(copies, 1);
}

TEST(GlobalVariables, EveryAppStartBeginsWithNoRestart) {
    ManagerWorld w;
    EXPECT_FALSE(GlobalVariables::instance->saveLevel);
}

// ---- Time-scale ramp

TEST(GameManager, PauseRampsToAFifthAndResumeBackToOne) {
    ManagerWorld w;
    era::Time& t = w.engine->time;
    w.manager().PauseGame();
    EXPECT_LT(t.timeScale, 1.0f) << "the first run already changes the scale";
    EXPECT_GT(t.timeScale, 0.2f);
    // The physics step shrinks with the scale: at 0.2 it is 0.2 * 0.02 = 0.004.
    EXPECT_FLOAT_EQ(t.fixedDeltaTime, t.timeScale * 0.02f);
    // The ramp lasts half a second on the clock it slows down. At the lowest scale of 0.2 that
    // would be 2.5 s real, so 4 s is enough.
    w.seconds(4.0);
    EXPECT_FLOAT_EQ(t.timeScale, 0.2f);
    EXPECT_FLOAT_EQ(t.fixedDeltaTime, 0.004f);

    w.manager().ResumGame();
    w.seconds(2.0);
    EXPECT_FLOAT_EQ(t.timeScale, 1.0f);
    EXPECT_FLOAT_EQ(t.fixedDeltaTime, 0.02f);
    EXPECT_EQ(w.engine->scheduler.routineCount(), 0u);
}

TEST(GameManager, ARampMovesTheScaleEveryFrameOnTheScaledClock) {
    ManagerWorld w;
    era::Time& t = w.engine->time;
    w.manager().PauseGame();
    float last = t.timeScale;
    for (int i = 0; i < 10; ++i) {
        w.frame();
        EXPECT_LT(t.timeScale, last) << "frame " << i;
        EXPECT_FLOAT_EQ(t.fixedDeltaTime, t.timeScale * 0.02f);
        last = t.timeScale;
    }
    // Half a second of real time is less than half a second of scaled time here.
    w.frames(5);
    // Together with the ten frames above this is 0.5 s real, yet the routine is still running.
    EXPECT_EQ(w.engine->scheduler.routineCount(), 1u);
    EXPECT_GT(t.timeScale, 0.2f);
}

TEST(GameManager, ARampToTheCurrentScaleStillRunsItsWholeDuration) {
    ManagerWorld w;
    era::Time& t = w.engine->time;
    w.manager().ResumGame();
    // The scale stays at 1, so scaled and real time agree: still running at 0.4 s, finished by 0.6
    // s.
    w.seconds(0.4);
    EXPECT_EQ(w.engine->scheduler.routineCount(), 1u);
    EXPECT_FLOAT_EQ(t.timeScale, 1.0f);
    w.seconds(0.2);
    EXPECT_EQ(w.engine->scheduler.routineCount(), 0u);
    EXPECT_FLOAT_EQ(t.timeScale, 1.0f);
    EXPECT_FLOAT_EQ(t.fixedDeltaTime, 0.02f);
}

TEST(GameManager, OverlappingRampsLeaveTheTargetOfTheOneThatEndsLast) {
    ManagerWorld w;
    w.manager().ResumGame();
    w.seconds(0.2);
    // Both ramps write the same scale while they overlap. The first ends about 0.3 s after this
    // call, and from then on only this one writes.
    w.manager().PauseGame();  // ends later than the first
    w.seconds(4.0);
    EXPECT_FLOAT_EQ(w.engine->time.timeScale, 0.2f);
}

}  // namespace
}  // namespace game::testing
