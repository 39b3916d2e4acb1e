// GamePreferences over the engine's store: defaults, switches, coins, persistence.
#include "engine/platform/memory_preferences.h"
#include "game/flow/game_preferences.h"
#include "game_world.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>

namespace game::testing {
namespace {

// Checks the stored settings through the GamePreferences calls and, where the raw value matters,
// directly in the engine's PreferencesStore. The calls take no world argument, so a GameWorld must
// exist before they are used; it supplies the store they reach. Tests that loop over cases build a
// new world per case to start from an empty store. The later tests cover damaged values, the
// limits of int and a scene reload.
TEST(GamePreferences, FreshInstallGivesTheDefaults) {
    GameWorld world;
    EXPECT_EQ(GamePreferences::GetLevel(), 0);
    EXPECT_EQ(GamePreferences::GetLevelRetry(), 0);
    EXPECT_EQ(GamePreferences::GetGameCoins(), 0);
    EXPECT_TRUE(GamePreferences::IsVibrationOn());
    EXPECT_TRUE(GamePreferences::IsSoundOn());
}

TEST(GamePreferences, KeysAreTheStoredNames) {
    // Declared before the world so that it is destroyed after it; the world's services hold a
    // pointer to it.
    era::MemoryPreferences store;
    GameWorld world;
    world.engine->services.provide<era::PreferencesStore>(&store);
    GamePreferences::SetLevel(3);
    GamePreferences::SetLevelRetry(2);
    GamePreferences::SetVibration(false);
    GamePreferences::SetSounds(false);
    GamePreferences::AddGameCoins(5);
    // The fallback of -1 tells a missing key from a stored 0, which matters for the two switches.
    EXPECT_EQ(store.getInt("level", -1), 3);
    EXPECT_EQ(store.getInt("retrylevel", -1), 2);
    EXPECT_EQ(store.getInt("vibration", -1), 0);
    EXPECT_EQ(store.getInt("sound", -1), 0);
    EXPECT_EQ(store.getInt("coins", -1), 5);
}

TEST(GamePreferences, SwitchesAreOnOnlyForExactlyOne) {
    struct Case {
        int stored;
        bool on;
    };
    // The 2 and -1 cases rule out a plain nonzero test: only the value 1 counts as on.
    for (Case c : {Case{1, true}, Case{0, false}, Case{2, false}, Case{-1, false}}) {
        GameWorld world;
        world.engine->service<era::PreferencesStore>().setInt("vibration", c.stored);
        world.engine->service<era::PreferencesStore>().setInt("sound", c.stored);
        EXPECT_EQ(GamePreferences::IsVibrationOn(), c.on) << "stored " << c.stored;
        EXPECT_EQ(GamePreferences::IsSoundOn(), c.on) << "stored " << c.stored;
    }
}

TEST(GamePreferences, SwitchesReadBackWhatWasSet) {
    GameWorld world;
    GamePreferences::SetVibration(false);
    EXPECT_FALSE(GamePreferences::IsVibrationOn());
    GamePreferences::SetVibration(true);
    EXPECT_TRUE(GamePreferences::IsVibrationOn());
    GamePreferences::SetSounds(false);
    EXPECT_FALSE(GamePreferences::IsSoundOn());
    EXPECT_TRUE(GamePreferences::IsVibrationOn());
}

TEST(GamePreferences, SubtractingMoreCoinsThanTheBalanceChangesNothing) {
    struct Case {
        int subtract;
        int left;
    };
    // With a balance of 10, taking 10 is allowed and leaves 0, 11 is refused and leaves 10, and -2
    // passes the balance check and adds 2.
    for (Case c : {Case{10, 0}, Case{11, 10}, Case{3, 7}, Case{-2, 12}}) {
        GameWorld world;
        GamePreferences::AddGameCoins(10);
        GamePreferences::SubtractGameCoins(c.subtract);
        EXPECT_EQ(GamePreferences::GetGameCoins(), c.left) << "subtract " << c.subtract;
    }
}

TEST(GamePreferences, AddingANegativeAmountCanGoBelowZero) {
    GameWorld world;
    GamePreferences::AddGameCoins(4);
    // Unlike subtracting, adding does not look at the balance: 4 - 10 gives -6.
    GamePreferences::AddGameCoins(-10);
    EXPECT_EQ(GamePreferences::GetGameCoins(), -6);
}

TEST(GamePreferences, ALevelBelowZeroReadsAsZeroWithOneWarningAndAdvancingGoesOnFromThere) {
    era::log().setQuiet(true);
    // The log is shared beyond this world, so it is cleared for the count of exactly one warning
    // to hold.
    era::log().reset();
    GameWorld world;
    world.engine->service<era::PreferencesStore>().setInt("level", -1);  // damage or a hand edit
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GamePreferences::GetLevel(), 0);
    EXPECT_EQ(era::log().warningCount(), 1u);
    EXPECT_NE(era::log().lastWarning().find("\"level\" holds -1"), std::string::npos)
        << era::log().lastWarning();
    // The fallback of 7 would show up if reading had removed the row.
    EXPECT_EQ(world.engine->service<era::PreferencesStore>().getInt("level", 7), -1) << "the row stays until written";
    // Advancing starts from the corrected 0, not from -1, and its write replaces the damaged
    // value.
    EXPECT_EQ(GamePreferences::AdvanceLevel(), 1);
    EXPECT_EQ(GamePreferences::GetLevel(), 1);
    era::log().reset();
}

TEST(GamePreferences, SumsStopAtTheEndsOfIntInsteadOfWrapping) {
    constexpr int kMax = 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would not
    // be an int constant.
    constexpr int kMin = -2147483647 - 1;
    GameWorld world;
    GamePreferences::SetLevel(kMax);
    EXPECT_EQ(GamePreferences::AdvanceLevel(), kMax);
    EXPECT_EQ(GamePreferences::GetLevel(), kMax);

    GamePreferences::AddGameCoins(kMax);
    GamePreferences::AddGameCoins(1);
    EXPECT_EQ(GamePreferences::GetGameCoins(), kMax);
    // The first addition gives kMax + kMin = -1; the second would pass the lower end and stops at
    // kMin.
    GamePreferences::AddGameCoins(kMin);
    GamePreferences::AddGameCoins(kMin);
    EXPECT_EQ(GamePreferences::GetGameCoins(), kMin);
    GamePreferences::SubtractGameCoins(kMin);  // balance >= amount: min - min = 0
    EXPECT_EQ(GamePreferences::GetGameCoins(), 0);
    GamePreferences::SubtractGameCoins(kMin);  // 0 - min would be past the top
    EXPECT_EQ(GamePreferences::GetGameCoins(), kMax);
}

TEST(GamePreferences, ValuesSurviveASceneReload) {
    GameWorld world;
    world.load("levels.json");
    world.frame();
    GamePreferences::SetLevel(6);
    GamePreferences::SetVibration(false);
    // The second load replaces the scene, while the values stay in the store held by the engine's
    // services.
    world.load("levels.json");
    world.frame();
    EXPECT_EQ(GamePreferences::GetLevel(), 6);
    EXPECT_FALSE(GamePreferences::IsVibrationOn());
}

}  // namespace
}  // namespace game::testing
