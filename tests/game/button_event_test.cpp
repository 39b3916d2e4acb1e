// ButtonEvent: the icon of the offered piece, and the seven steps of a tap.
#include "engine/ui/ui.h"
#include "game/level/button_event.h"
#include "game/level/level_generator.h"
#include "game/level/panels_controller.h"
#include "game/runner/player_controller.h"
#include "game_test_support.h"

#include <gtest/gtest.h>

namespace game::testing {
namespace {

// Loads a level with three clothing panels and checks how a button picks its icon and what a tap
// changes. A tap runs from the button to three places: the clothes worn on the runner's models,
// the answer arrays of PlayerController, and the marker and interactable state of the panel's
// buttons. The constructor seeds the random generator before loading, since the placing of the
// years on the buttons may depend on it, and then runs one frame so that start-up work is done.
// The tests that tap activate the panel first.
struct Buttons : GameWorld {
    explicit Buttons(uint64_t seed = 1) {
        engine->random.seed(seed);
        load("four_levels.json");  // level year 1920; buttons offer 1950, 1970, 1990 and 1920
        frame();
    }
    std::string button(const std::string& panel, int n) { return panel + "/Button " + std::to_string(n); }
    ButtonEvent& event(const std::string& path) { return componentAt<ButtonEvent>(*this, path); }
    era::Button& ui(const std::string& path) { return componentAt<era::Button>(*this, path); }
    bool marked(const std::string& path) { return find(path + "/Marker")->activeSelf(); }
    const std::string& icon(const std::string& path) {
        return componentAt<era::Image>(*this, path + "/Icon").sprite;
    }
    bool worn(const std::string& model, const char* slot, int year) {
        return find("Runner/" + model + "/" + slot + " " + std::to_string(year))->activeSelf();
    }
    PlayerController& runner() { return *PlayerController::instance; }
    // The button of `panel` offering the level's year, and one offering a wrong year.
    int rightButton(const std::string& panel) {
        // Buttons are numbered from 1, which leaves 0 free to mean that none of them offers 1920.
        for (int n = 1; n <= 3; ++n) {
            if (event(button(panel, n)).year == 1920) return n;
        }
        return 0;
    }
};

TEST(ButtonEvent, StartShowsTheIconOfEachButtonsPiece) {
    Buttons w;
    for (const char* panel : {"Canvas/Panel Top", "Canvas/Panel Middle", "Canvas/Panel Bottom"}) {
        const std::string slot = panel == std::string("Canvas/Panel Top")      ? "top"
                                 : panel == std::string("Canvas/Panel Middle") ? "middle"
                                                                               : "bottom";
        for (int n = 1; n <= 3; ++n) {
            const std::string b = w.button(panel, n);
            // The expected sprite name is built from slot and year, so a top button offering 1950
            // must show "top-1950".
            EXPECT_EQ(w.icon(b), slot + "-" + std::to_string(w.event(b).year)) << b;
            EXPECT_FALSE(w.event(b).isActivated);
        }
    }
}

TEST(ButtonEvent, TheIconFollowsTheYearEveryFrameAndTheLastMatchingOutfit) {
    Buttons w;
    w.find("Canvas/Panel Top")->SetActive(true);
    const std::string b = w.button("Canvas/Panel Top", 1);
    ButtonEvent& e = w.event(b);

    e.year = 1990;
    w.frame();
    EXPECT_EQ(w.icon(b), "top-1990") << "a year set by a panel shows on the next frame";

    // Without a matching outfit the icon is left as it was, not cleared.
    e.year = 2000;  // no outfit of that year
    w.frame();
    EXPECT_EQ(w.icon(b), "top-1990");

    Character later;
    later._year = 1990;
    later._top.clotheImage = "top-1990-later";
    // Two outfits now match 1990. The added one stands later in the list and wins, so the search
    // must not stop at its first hit.
    w.runner().characterInfoList.Add(later);
    e.year = 1990;
    w.frame();
    EXPECT_EQ(w.icon(b), "top-1990-later");

    e.clotheID = 3;  // no slot
    // 1950 does have an outfit, so the unchanged icon can only come from the slot number being out
    // of range.
    e.year = 1950;
    w.frame();
    EXPECT_EQ(w.icon(b), "top-1990-later");
}

TEST(ButtonEvent, ATapDressesJudgesAndSelectsThenTheNextTapDecides) {
    for (uint64_t seed : {1u, 2u, 3u}) {
        Buttons w(seed);
        const std::string panel = "Canvas/Panel Top";
        w.find(panel)->SetActive(true);
        // The right button is looked up rather than assumed, so the test holds for whatever order
        // a seed gives.
        const int right = w.rightButton(panel);
        ASSERT_NE(right, 0);
        // Picks some other button: right 1 gives 2, while right 2 or 3 gives 1.
        const int wrong = right == 1 ? 2 : 1;
        const std::string R = w.button(panel, right), W = w.button(panel, wrong);
        const int wrongYear = w.event(W).year;

        w.tapObject(W);
        EXPECT_TRUE(w.worn("Female", "Top", wrongYear));
        EXPECT_TRUE(w.worn("Ending", "Top", wrongYear));
        EXPECT_FALSE(w.runner().stagesAnswers[0]);
        for (int n = 1; n <= 3; ++n) {
            const std::string b = w.button(panel, n);
            // The tapped button is marked and disabled while its siblings are unmarked and
            // enabled, so one choice at a time stands out.
            EXPECT_EQ(w.marked(b), b == W) << b;
            EXPECT_EQ(w.ui(b).interactable, b != W) << b;
        }
        // buttonPressed records that the slot was answered, even wrongly; stagesAnswers holds
        // whether the answer was right.
        EXPECT_TRUE(w.runner().buttonPressed[0]);
        EXPECT_FALSE(w.runner().buttonPressed[1]);
        EXPECT_FALSE(w.runner().buttonPressed[2]);

        // The first tap left this button interactable, so a second choice in the same panel is
        // still possible and replaces the first.
        w.tapObject(R);
        EXPECT_TRUE(w.worn("Female", "Top", 1920));
        EXPECT_FALSE(w.worn("Female", "Top", wrongYear));
        EXPECT_TRUE(w.worn("Ending", "Top", 1920));
        EXPECT_TRUE(w.runner().stagesAnswers[0]) << "the last tap decides";
        EXPECT_TRUE(w.marked(R));
        EXPECT_FALSE(w.ui(R).interactable);
        EXPECT_FALSE(w.marked(W));
        EXPECT_TRUE(w.ui(W).interactable);
        EXPECT_TRUE(w.runner().buttonPressed[0]);

        // Child 0 of the panel is never visited by a tap.
        EXPECT_TRUE(w.marked(panel + "/Featured"));
        EXPECT_FALSE(w.ui(panel + "/Featured").interactable);
    }
}

TEST(ButtonEvent, TheSlotAnsweredIsThePanelsWhateverTheButtonSays) {
    Buttons w;
    const std::string b = w.button("Canvas/Panel Middle", 2);
    w.find("Canvas/Panel Middle")->SetActive(true);
    // The two numbers now disagree: the answer goes to index 1, the panel's slot, while dressing
    // goes by the button's 7 and finds no piece.
    w.event(b).clotheID = 7;
    w.ui(b).Click();
    EXPECT_TRUE(w.runner().buttonPressed[1]);
    EXPECT_FALSE(w.runner().buttonPressed[0]);
    EXPECT_TRUE(w.marked(b));
    EXPECT_FALSE(w.ui(b).interactable);
    for (int year : {1920, 1950, 1970, 1990}) {
        EXPECT_FALSE(w.worn("Female", "Middle", year)) << "nothing of slot 7 to wear";
    }
}

TEST(ButtonEvent, ATapOnAPanelOfNoSlotRecordsNoAnswer) {
    // 3 lies one past the last slot and -1 one before the first, so both ends of the index check
    // are covered.
    for (int clotheType : {3, -1}) {
        SCOPED_TRACE(clotheType);
        Buttons w;
        const std::string panel = "Canvas/Panel Middle", b = w.button(panel, 2);
        w.find(panel)->SetActive(true);
        componentAt<PanelsController>(w, panel).clotheType = static_cast<type>(clotheType);
        w.ui(b).Click();
        for (int slot = 0; slot < 3; ++slot) EXPECT_FALSE(w.runner().buttonPressed[size_t(slot)]) << slot;
        EXPECT_TRUE(w.marked(b)) << "the other steps still run";
        EXPECT_FALSE(w.ui(b).interactable);
    }
}

TEST(ButtonEvent, UpdateButtonSelectionEnablesAndUnmarks) {
    Buttons w;
    const std::string panel = "Canvas/Panel Bottom";
    w.find(panel)->SetActive(true);
    // One button has a mark and a lock to undo, the other has neither, so the call is also checked
    // as a harmless repeat.
    const std::string tapped = w.button(panel, 3), untouched = w.button(panel, 1);
    w.ui(tapped).Click();
    // Set by hand to a value the method would visibly change if it wrote the field.
    w.event(tapped).isActivated = true;
    w.event(tapped).UpdateButtonSelection();
    w.event(untouched).UpdateButtonSelection();
    for (const std::string& b : {tapped, untouched}) {
        EXPECT_TRUE(w.ui(b).interactable) << b;
        EXPECT_FALSE(w.marked(b)) << b;
    }
    EXPECT_TRUE(w.event(tapped).isActivated) << "not touched";
}

}  // namespace
}  // namespace game::testing
