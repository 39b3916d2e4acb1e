// Analytics: event ids and statuses, initialisation, and the surviving reporter.
#include "game/flow/analytics.h"
#include "game/flow/game_preferences.h"
#include "game_test_support.h"

#include <gtest/gtest.h>

namespace game::testing {
namespace {

using era::AnalyticsEvent;
using era::ProgressionStatus;

struct AnalyticsWorld {
    AnalyticsWorld() {
        // Provided before the scene loads, so that the reporter can find the service when it
        // starts. The engine is given a plain pointer and does not own the recorder.
        world.engine->services.provide<era::AnalyticsSdk>(&sdk);
        world.load("levels.json");
        // One frame lets the loaded components start, which is when the service is initialised.
        world.frame();
    }
    RecordingAnalytics sdk;  // outlives the engine
    GameWorld world;
};

TEST(Analytics, StartInitialisesTheService) {
    AnalyticsWorld w;
    EXPECT_EQ(w.sdk.initializeCalls, 1);
}

TEST(Analytics, FreshInstallStartsLevelZero) {
    AnalyticsWorld w;
    // Nothing has been stored yet, so the level read from the preferences is 0 and the id becomes
    // Level0.
    Analytics::instance->GameStartLevel(GamePreferences::GetLevel());
    ASSERT_EQ(w.sdk.events.size(), 1u);
    EXPECT_EQ(w.sdk.events[0].kind, AnalyticsEvent::Kind::Progression);
    EXPECT_EQ(w.sdk.events[0].status, ProgressionStatus::Start);
    EXPECT_EQ(w.sdk.events[0].id, "Level0");
    EXPECT_FALSE(w.sdk.events[0].score.has_value());
}

TEST(Analytics, WinAndLossOfStoredLevelFour) {
    AnalyticsWorld w;
    GamePreferences::SetLevel(4);
    Analytics::instance->GameEndLevel(GamePreferences::GetLevel(), 100);
    // A retry is reported as a failed level, and without a score, unlike the win before it.
    Analytics::instance->GameRetryLevel(GamePreferences::GetLevel());
    ASSERT_EQ(w.sdk.events.size(), 2u);
    EXPECT_EQ(w.sdk.events[0].status, ProgressionStatus::Complete);
    EXPECT_EQ(w.sdk.events[0].id, "Level4");
    EXPECT_EQ(w.sdk.events[0].score, 100);
    EXPECT_EQ(w.sdk.events[1].status, ProgressionStatus::Fail);
    EXPECT_EQ(w.sdk.events[1].id, "Level4");
    EXPECT_FALSE(w.sdk.events[1].score.has_value());
}

TEST(Analytics, LevelIdsHaveNoSeparatorOrPadding) {
    // The id is built without a world or a reporter, so this test needs neither.
    EXPECT_EQ(Analytics::levelId(0), "Level0");
    EXPECT_EQ(Analytics::levelId(12), "Level12");
    EXPECT_EQ(Analytics::levelId(1000), "Level1000");
}

TEST(Analytics, DesignEventsCarryTheirNames) {
    AnalyticsWorld w;
    Analytics& a = *Analytics::instance;
    a.ReturnToEarth();
    a.MarsUnlocked();
    a.UpgradeSpeed();
    a.UpgradeOfflineCoins();
    a.UpgradeFollowers();
    a.TravelToMars();
    std::vector<std::string> names;
    for (const AnalyticsEvent& e : w.sdk.events) {
        EXPECT_EQ(e.kind, AnalyticsEvent::Kind::Design);
        names.push_back(e.id);
    }
    // These ids are compared exactly, uneven capitals included, since a changed spelling would be
    // counted as a different event.
    EXPECT_EQ(names, (std::vector<std::string>{"Return_To_Earth", "Mars_Unlocked", "Upgrade_Speed",
                                               "Upgrade_Offline_coins", "Upgrade_Followers",
                                               "Travel_to_Mars"}));
}

TEST(Analytics, TheReporterOfAReloadedSceneRemovesItself) {
    AnalyticsWorld w;
    // Kept as a raw pointer to compare identity after the reload: the first reporter has to
    // survive, not be replaced by the new scene's.
    Analytics* first = Analytics::instance.get();
    ASSERT_NE(first, nullptr);
    w.world.load("levels.json");
    // Frames are run so that the second reporter can start, find the first and be removed before
    // the count.
    w.world.frames(2);
    EXPECT_EQ(Analytics::instance.get(), first);
    int reporters = 0;
    for (era::GameObject* root : w.world.engine->roots()) {
        // Looks at root objects alone; a reporter placed under a parent would not be counted.
        if (root->GetComponent<Analytics>()) ++reporters;
    }
    EXPECT_EQ(reporters, 1);
    Analytics::instance->GameStartLevel(3);
    ASSERT_FALSE(w.sdk.events.empty());
    // Reads the last event, so earlier ones from the load would not matter, and shows that the
    // survivor still reaches the service.
    EXPECT_EQ(w.sdk.events.back().id, "Level3");
}

}  // namespace
}  // namespace game::testing
