// The in-scene advance: NextLevelUpdateUI and LevelGenerator::UpdateLevel move the
// level copies on by one and reset runner, panels, buttons and interface in place.
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_preferences.h"
#include "game/level/button_event.h"
#include "game/level/level_generator.h"
#include "game/level/level_info.h"
#include "game/level/panels_controller.h"
#include "game/presentation/camera_controller.h"
#include "game/presentation/ui_controller.h"
#include "game/runner/player_controller.h"
#include "game_test_support.h"

#include <gtest/gtest.h>

namespace game::testing {
namespace {

// Each test starts from the Advance fixture, which loads a four-level scene and steps one frame so
// that the singletons and the first two levels exist. A call to NextLevelUpdateUI then shifts the
// generator's window: the current level goes to previousLevel, the level ahead becomes current and
// a new copy is placed ahead. Tests hold references taken before the call and compare object
// identity afterwards, next to stored level, labels, analytics and panel state. Since nothing is
// reloaded, leftovers from the previous level have to be cleared in place, which is why tests
// dirty the state first.
const char* const kPanels[] = {"Canvas/Panel Top", "Canvas/Panel Middle", "Canvas/Panel Bottom"};

struct Advance {
    Advance() {
        // Provided before the scene loads, so the recorder is already in place when the game's
        // components wake and start, and their calls are captured too.
        world.engine->services.provide<era::AnalyticsSdk>(&sdk);
        world.load("four_levels.json");
        world.frame();
    }
    LevelGenerator& gen() { return *LevelGenerator::instance; }
    LevelInfo& info(era::GameObject& level) { return level.RequireComponent<LevelInfo>(); }
    // Looks at direct children only and needs the exact name. A gate is a child of the level that
    // owns it, so finding it here also settles which level it will be destroyed with. Returns null
    // when the level has none.
    era::GameObject* gateOf(era::GameObject& level) {
        for (era::Transform* c : level.transform.children()) {
            if (c->gameObject().name == "Gate") return &c->gameObject();
        }
        return nullptr;
    }
    template <class T>
    T& at(const std::string& path) { return componentAt<T>(world, path); }
    bool active(const std::string& path) { return world.find(path)->activeSelf(); }
    // Leaves the interface as the win panel shows it.
    void winScreen() {
        world.find("Canvas/Win")->SetActive(true);
        world.find("Canvas/In Game")->SetActive(false);
        world.find("Canvas/Ending Bar")->SetActive(true);
        for (int i = 1; i <= 3; ++i) {
            // Full hearts, and cards shown at x 0, are the opposite of what the advance must leave
            // (empty hearts, hidden cards at x 800), so each later check sees a real change.
            at<era::Image>("Canvas/Win/Heart " + std::to_string(i)).SetFillAmount(1.0f);
            era::GameObject* card = world.find("Canvas/Grades/Card " + std::to_string(i));
            card->SetActive(true);
            card->transform.localPosition.x = 0.0f;
        }
        // Both flags are put in their after-the-finish state, so the advance has to turn them on
        // again.
        GameManager::instance->isGameOn = false;
        CameraController::instance->allowFollow = false;
    }

    RecordingAnalytics sdk;  // outlives the engine
    GameWorld world;
};

TEST(LevelAdvance, TheFirstAdvanceMovesTheLevelsOnAndDestroysNothing) {
    Advance a;
    // A Ref tests false once its object is destroyed, which lets the tests ask later whether a
    // level still exists.
    era::Ref<era::GameObject> L0 = a.gen().thisLevel, L1 = a.gen().nextLevel;
    // Moves the level off its generated place. The next copy must land at 137 + 100 = 237; a
    // distance taken from a template's position would give another number.
    L1->transform.localPosition.z = 137.0f;  // the level ahead is measured from where L1 stands
    a.winScreen();
    UIController::instance->NextLevelUpdateUI();

    ASSERT_EQ(a.gen().previousLevel.Count(), 1);
    EXPECT_EQ(a.gen().previousLevel[0], L0);
    EXPECT_EQ(a.gen().thisLevel, L1);
    era::GameObject& L2 = *a.gen().nextLevel;
    // The copy carries its template's name, so the name tells which entry of the list was used.
    // The stored level has just risen from 0 to 1, and the entry after it is index 2.
    EXPECT_EQ(L2.name, "Level 1970") << "stored level 1: the template after L1's";
    EXPECT_NEAR(L2.transform.position().z, 237.0f, 1e-3f);
    EXPECT_EQ(GamePreferences::GetLevel(), 1);
    // Identity, not equal contents: the runner works on the very list held by the new current
    // level.
    EXPECT_TRUE(PlayerController::instance->currantChar.sameAs(a.info(*L1).levelClothe));

    // The new gate stands at L1's gate spot and belongs to the level it announces.
    era::GameObject* gate = a.gateOf(L2);
    ASSERT_NE(gate, nullptr);
    EXPECT_NEAR(gate->transform.position().z, a.info(*L1).gatePosition->transform.position().z, 1e-3f);
    EXPECT_EQ(gate->transform.child(0).gameObject().GetComponent<era::TextMesh>()->text(),
              "ANNÉES DISCO");

    // Interface back in game, labels for the new level, analytics with the new index.
    EXPECT_TRUE(GameManager::instance->isGameOn);
    EXPECT_TRUE(CameraController::instance->allowFollow);
    EXPECT_FALSE(a.active("Canvas/Menu"));
    EXPECT_FALSE(a.active("Canvas/Win"));
    EXPECT_TRUE(a.active("Canvas/In Game"));
    EXPECT_FALSE(a.active("Canvas/Ending Bar"));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(a.at<era::Image>("Canvas/Win/Heart " + std::to_string(i)).fillAmount(), 0.0f);
    }
    EXPECT_EQ(a.at<era::Text>("Canvas/In Game/Level Name").text(), "ROCK AND ROLL, STRASSE");
    // The label counts from 1 and the stored level from 0, so stored level 1 reads "LEVEL 2" here
    // while the analytics id below uses the plain index, "Level1".
    EXPECT_EQ(a.at<era::Text>("Canvas/In Game/Level Text").text(), "LEVEL 2");
    EXPECT_EQ(a.at<era::Text>("Canvas/Win/Level Text").text(), "LEVEL 2");
    ASSERT_FALSE(a.sdk.events.empty());
    EXPECT_EQ(a.sdk.events.back().status, era::ProgressionStatus::Start);
    EXPECT_EQ(a.sdk.events.back().id, "Level1");

    // Fifteen frames at 1/30 s, enough for the cards' slide to finish. They also give a pending
    // destruction time to happen, so L0 still being there means it was not destroyed.
    a.world.seconds(0.5);
    EXPECT_TRUE(L0) << "kept for one more advance";
    for (int i = 1; i <= 3; ++i) {
        era::GameObject* card = a.world.find("Canvas/Grades/Card " + std::to_string(i));
        EXPECT_FALSE(card->activeSelf());
        EXPECT_FLOAT_EQ(card->transform.localPosition.x, 800.0f) << "slid out while hidden";
    }
}

TEST(LevelAdvance, PanelsAndButtonsAreResetForTheNewLevel) {
    Advance a;
    LevelInfo& first = a.info(*a.gen().thisLevel);
    // One call opens one panel, as the end of this test shows, so three calls leave every panel
    // marked as used and in need of a reset.
    for (int i = 0; i < 3; ++i) first.SetPanelActive();
    // A tap on the open top panel, as during the level just won.
    era::Button& tapped = a.at<era::Button>("Canvas/Panel Top/Button 2");
    tapped.Click();
    // Must hold before the advance, or finding the marker off afterwards would prove nothing.
    ASSERT_TRUE(a.active("Canvas/Panel Top/Button 2/Marker"));
    // Copying a List keeps pointing at the same storage, so sameAs can later tell whether the
    // panel still holds this list or was given another.
    const era::List<Customized> authored = a.at<PanelsController>("Canvas/Panel Top").customizedLevel;
    a.winScreen();
    UIController::instance->NextLevelUpdateUI();

    LevelInfo& second = a.info(*a.gen().thisLevel);  // year 1950, not custom
    // The new level is handed the generator's own panel list, not a copy, so both refer to the
    // same panels.
    EXPECT_TRUE(second.clothPanels.sameAs(a.gen().panels));
    for (const char* p : kPanels) {
        SCOPED_TRACE(p);
        PanelsController& panel = a.at<PanelsController>(p);
        EXPECT_FALSE(a.active(p));
        EXPECT_FALSE(panel.isActiveted);
        EXPECT_EQ(panel.trueYear, 1950);
        EXPECT_TRUE(panel.falseYears.sameAs(second.falseYears));
        // Counts the buttons holding the right year instead of naming one, because only their
        // number is fixed here: exactly one of the three.
        int right = 0;
        for (int n = 1; n <= 3; ++n) {
            const std::string b = std::string(p) + "/Button " + std::to_string(n);
            EXPECT_TRUE(a.at<era::Button>(b).interactable) << b;
            EXPECT_FALSE(a.active(b + "/Marker")) << b;
            if (a.at<ButtonEvent>(b).year == 1950) ++right;
        }
        EXPECT_EQ(right, 1);
    }
    EXPECT_TRUE(a.at<PanelsController>("Canvas/Panel Top").customizedLevel.sameAs(authored))
        << "a normal level leaves the panels' custom entries";
    EXPECT_FALSE(PlayerController::instance->buttonPressed[0]);
    // Each panel can be opened again in the new level.
    second.SetPanelActive();
    // Counts open panels without saying which one it is. A panel whose isActiveted flag had stayed
    // set could not be relied on to open again.
    int shown = 0;
    for (const char* p : kPanels) shown += a.active(p) ? 1 : 0;
    EXPECT_EQ(shown, 1);
}

TEST(LevelAdvance, TheSecondAdvanceDestroysTheFirstLevelWithItsGate) {
    Advance a;
    era::Ref<era::GameObject> L0 = a.gen().thisLevel, L1 = a.gen().nextLevel;
    // Found while the level is still current. The gate is its child, so destroying the level must
    // take the gate along.
    era::Ref<era::GameObject> firstGate = a.gateOf(*L0);
    ASSERT_TRUE(firstGate);
    UIController::instance->NextLevelUpdateUI();
    era::Ref<era::GameObject> L2 = a.gen().nextLevel;
    era::Ref<era::GameObject> secondGate = a.gateOf(*L2);
    a.world.frame();
    // The first advance only parks L0 in previousLevel. This second one destroys it and parks L1
    // there, which keeps the list at one entry.
    UIController::instance->NextLevelUpdateUI();
    // The references are read after a stepped frame, so the test does not depend on destruction
    // happening inside the call itself.
    a.world.frame();

    EXPECT_FALSE(L0);
    EXPECT_FALSE(firstGate);
    ASSERT_EQ(a.gen().previousLevel.Count(), 1);
    EXPECT_EQ(a.gen().previousLevel[0], L1);
    EXPECT_EQ(a.gen().thisLevel, L2);
    EXPECT_TRUE(L1);
    EXPECT_TRUE(secondGate) << "it belongs to L2, which is now current";
    EXPECT_EQ(GamePreferences::GetLevel(), 2);
    EXPECT_EQ(a.at<era::Text>("Canvas/In Game/Level Text").text(), "LEVEL 3");
    EXPECT_EQ(a.sdk.events.back().id, "Level2");
    // Measured from where L2 really stands, so the 100 spacing holds from one advance to the next.
    EXPECT_NEAR(a.gen().nextLevel->transform.position().z, L2->transform.position().z + 100.0f,
                1e-3f);
}

TEST(LevelAdvance, ACustomLevelHandsItsEntriesAndYearToEveryPanel) {
    Advance a;
    // Two advances from stored level 0 reach index 2, the custom level. The frame between them
    // lets the first one settle.
    UIController::instance->NextLevelUpdateUI();
    a.world.frame();
    UIController::instance->NextLevelUpdateUI();  // now on Level 1970, custom
    LevelInfo& custom = a.info(*a.gen().thisLevel);
    ASSERT_TRUE(custom.isCustom);
    // Collects the wrong years of all panels together, since the rule checked at the end spans the
    // panels.
    std::set<int> drawn;
    for (const char* p : kPanels) {
        SCOPED_TRACE(p);
        PanelsController& panel = a.at<PanelsController>(p);
        EXPECT_TRUE(panel.customizedLevel.sameAs(custom.customizedLevel));
        EXPECT_EQ(panel.trueYear, 1970);
        // Preparing a panel a second time must neither drop buttons from the list nor add them
        // twice.
        ASSERT_EQ(panel.listButtons.Count(), 3) << "re-preparation keeps every button";
        // On a custom level the right year sits on the first button, unlike the normal level
        // above, where only the count is checked.
        EXPECT_EQ(a.at<ButtonEvent>(std::string(p) + "/Button 1").year, 1970);
        for (int n = 2; n <= 3; ++n) {
            ButtonEvent& e = a.at<ButtonEvent>(std::string(p) + "/Button " + std::to_string(n));
            EXPECT_TRUE(e.isActivated);
            drawn.insert(e.year);
        }
        EXPECT_EQ(panel.topCustomClothe.vector(), std::vector<int>{1920});
    }
    // Three panels with two wrong buttons each make six draws. A set of six means that no year
    // came up twice across the panels, and 1970, the right one, is not among them.
    EXPECT_EQ(drawn, (std::set<int>{1920, 1950, 1990, 2000, 2010, 2020}));
    EXPECT_TRUE(custom.falseYears.empty());
}

}  // namespace
}  // namespace game::testing
