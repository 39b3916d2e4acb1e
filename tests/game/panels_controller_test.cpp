// PanelsController: the slot and the years a panel gives its buttons, on a normal
// level (index assignment), a custom level (custom draw) and for the next level.
#include "game/level/button_event.h"
#include "game/level/level_generator.h"
#include "game/level/level_info.h"
#include "game/level/panels_controller.h"
#include "game/runner/player_controller.h"
#include "game_test_support.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace game::testing {
namespace {

// The order matters: the index of a path is the slot its buttons are stamped with, 0 for top, 1
// for middle and 2 for bottom. The first test counts slot along with this array.
const char* const kPanels[] = {"Canvas/Panel Top", "Canvas/Panel Middle", "Canvas/Panel Bottom"};

// The stored level number must be written before the scene loads, because it decides which level
// gets placed. Here 0 gives a normal level and 2 a custom one.
struct FourLevels : GameWorld {
    FourLevels(int storedLevel, uint64_t seed = 1) {
        engine->random.seed(seed);
        engine->service<era::PreferencesStore>().setInt("level", storedLevel);
        load("four_levels.json");
        frame();
    }
    LevelInfo& level() { return LevelGenerator::instance->thisLevel->RequireComponent<LevelInfo>(); }
    PanelsController& panel(const char* path) { return componentAt<PanelsController>(*this, path); }
    // Button objects are numbered from 1, so list index i belongs to "Button i + 1".
    int yearAt(const char* panel, int button) {
        return componentAt<ButtonEvent>(*this, std::string(panel) + "/Button " + std::to_string(button)).year;
    }
};

TEST(PanelsController, NormalLevelGivesTheWrongYearsInOrderAndTheRightOneAtRandom) {
    std::set<int> rightPositions;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        FourLevels w(0, seed);  // year 1920, wrong years 1950, 1970, 1990, 2000
        // A wrong year belongs to its index and does not move up when the right year takes a
        // place. With the right year at index 1 the buttons read 1950, 1920, 1990, and 1970 is
        // left out. The fourth wrong year, 2000, has no button here.
        const std::vector<int> wrong{1950, 1970, 1990};
        int slot = 0;
        for (const char* p : kPanels) {
            SCOPED_TRACE(p);
            // -1 means no right year seen yet. It catches a second right year inside the loop and
            // a panel without one after it.
            int right = -1;
            for (int i = 0; i < 3; ++i) {
                const int year = w.yearAt(p, i + 1);
                if (year == 1920) {
                    EXPECT_EQ(right, -1) << "one right year per panel";
                    right = i;
                } else {
                    EXPECT_EQ(year, wrong[static_cast<size_t>(i)]) << "button " << i;
                }
                EXPECT_EQ(componentAt<ButtonEvent>(w, std::string(p) + "/Button " + std::to_string(i + 1)).clotheID, slot);
            }
            ASSERT_NE(right, -1);
            // Eight seeds with three panels give 24 placements, from which all three positions
            // must turn up.
            rightPositions.insert(right);
            PanelsController& pc = w.panel(p);
            EXPECT_EQ(pc.trueYear, 1920);
            // The panel holds the level's own list, not a copy, so removing a year here would
            // change the level and the other panels. The check after the loop confirms that index
            // assignment leaves all four years in place.
            EXPECT_TRUE(pc.falseYears.sameAs(w.level().falseYears));
            EXPECT_TRUE(pc.thisChar.sameAs(PlayerController::instance->currantChar));
            ++slot;
        }
        EXPECT_EQ(w.level().falseYears.vector(), (std::vector<int>{1950, 1970, 1990, 2000}));
    }
    EXPECT_EQ(rightPositions.size(), 3u) << "the right year can land on any button";
}

TEST(PanelsController, NormalLevelLeavesThePanelsCustomEntriesAlone) {
    FourLevels w(0);
    PanelsController& top = w.panel("Canvas/Panel Top");
    // The panel keeps the one entry it was authored with. Only a custom level replaces this list
    // with its own, as the next test shows.
    ASSERT_EQ(top.customizedLevel.Count(), 1);
    EXPECT_EQ(top.customizedLevel[0].year, 1111);
    EXPECT_FALSE(top.customizedLevel.sameAs(w.level().customizedLevel));
    EXPECT_TRUE(top.topCustomClothe.empty());
}

// Each panel draws for its first and third buttons, so three panels make 3 x 2 = 6 draws from one
// shared list of six years. That uses up the list exactly; a further draw would find it empty.
TEST(PanelsController, CustomLevelDrawsEveryWrongYearOnceAcrossThePanels) {
    FourLevels w(2);  // custom, year 1970, six wrong years
    const std::vector<int> six{1920, 1950, 1990, 2000, 2010, 2020};
    std::vector<int> drawn;
    for (const char* p : kPanels) {
        SCOPED_TRACE(p);
        drawn.push_back(w.yearAt(p, 1));
        drawn.push_back(w.yearAt(p, 3));
        EXPECT_EQ(w.yearAt(p, 2), 1970) << "position 1 takes the right year";
        PanelsController& pc = w.panel(p);
        // A button that draws a wrong year is taken off listButtons, so only the one given the
        // right year remains.
        ASSERT_EQ(pc.listButtons.Count(), 1);
        EXPECT_EQ(pc.listButtons[0]->gameObject().name, "Button 2");
        EXPECT_TRUE(pc.customizedLevel.sameAs(w.level().customizedLevel));
        EXPECT_EQ(pc.topCustomClothe.vector(), std::vector<int>{1920});
        EXPECT_EQ(pc.middleCustomClothe.vector(), std::vector<int>{1950});
        EXPECT_EQ(pc.bottomCustomClothe.vector(), std::vector<int>{1990});
    }
    // The draw order is random, so the years are sorted first. Equality with the six then proves
    // that each came up exactly once.
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, six) << "no year offered twice";
    EXPECT_TRUE(w.level().falseYears.empty());
    // Drawing empties the list of the placed level. The entry in levels must keep all six years,
    // or a later placement of the same level would start with none.
    const LevelInfo& templ = LevelGenerator::instance->levels[2]->RequireComponent<LevelInfo>();
    EXPECT_EQ(templ.falseYears.Count(), 6) << "the template keeps its own list";
}

// One top panel of five buttons (authored year 7), wrong years 1..6, right year 1970.
struct CustomPanel : GameWorld {
    // Runs no frame itself: the panel is prepared in the first frame, so a test can still change
    // it before that. Shortening listButtons leaves the button objects in the scene, which lets
    // tests check that unlisted ones stay untouched.
    explicit CustomPanel(int buttons, uint64_t seed = 1) {
        engine->random.seed(seed);
        load("custom_panel.json");
        panel().listButtons.vector().resize(static_cast<size_t>(buttons));
    }
    PanelsController& panel() { return componentAt<PanelsController>(*this, "Canvas/Panel"); }
    // Takes the position from 0 to 4 among all five buttons, whether or not the button is still
    // listed.
    ButtonEvent& button(int position) {
        return componentAt<ButtonEvent>(*this, "Canvas/Panel/Button " + std::to_string(position + 1));
    }
    LevelInfo& level() { return LevelGenerator::instance->thisLevel->RequireComponent<LevelInfo>(); }
    // Turns the remaining list entries back into button positions. The first button has sibling
    // index 1, hence the subtraction.
    std::vector<int> listed() {
        std::vector<int> out;
        for (auto& b : panel().listButtons) out.push_back(b->gameObject().transform.siblingIndex() - 1);
        return out;
    }
};

// The results match an index that moves on while each drawn button leaves the list. With five
// buttons, index 0 draws for position 0 and leaves 1, 2, 3, 4; index 1 is then position 2 and
// leaves 1, 3, 4; index 2 is position 4 and leaves 1, 3. The first button left, position 1, gets
// the right year, and position 3 gets none.
TEST(PanelsController, CustomDrawVisitsTheEvenPositionsOnly) {
    struct Case {
        int buttons;
        std::vector<int> drawn;
        int right;  // -1: never given (the list ran out)
        std::vector<int> untouched;
        std::vector<int> listedAfter;
    };
    const Case cases[] = {
        {1, {0}, -1, {}, {}},
        {2, {0}, 1, {}, {1}},
        {3, {0, 2}, 1, {}, {1}},
        {4, {0, 2}, 1, {3}, {1, 3}},
        {5, {0, 2, 4}, 1, {3}, {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("buttons " + std::to_string(c.buttons));
        CustomPanel w(c.buttons);
        // Taken before the frame that prepares the panel, so an error raised by the one-button
        // case is counted.
        const uint64_t errors = era::log().errorCount();
        w.frame();
        std::set<int> years;
        for (int p : c.drawn) {
            const int y = w.button(p).year;
            EXPECT_GE(y, 1);
            EXPECT_LE(y, 6);
            years.insert(y);
        }
        EXPECT_EQ(years.size(), c.drawn.size()) << "each draw removes its year";
        // Each draw costs the level one year: five buttons make three draws and leave 6 - 3 = 3.
        EXPECT_EQ(w.level().falseYears.Count(), 6 - static_cast<int>(c.drawn.size()));
        for (int y : years) EXPECT_FALSE(w.level().falseYears.Contains(y));
        if (c.right >= 0) {
            EXPECT_EQ(w.button(c.right).year, 1970);
            EXPECT_EQ(era::log().errorCount(), errors);
        } else {
            EXPECT_GT(era::log().errorCount(), errors) << "the step ends at the empty list";
        }
        for (int p : c.untouched) EXPECT_EQ(w.button(p).year, 7);
        EXPECT_EQ(w.listed(), c.listedAfter);
        for (int p = c.buttons; p < 5; ++p) EXPECT_EQ(w.button(p).year, 7) << "unlisted";
        // Also holds for one button, where the step stops with an error, so the custom entries are
        // collected before that point.
        EXPECT_EQ(w.panel().topCustomClothe.vector(), (std::vector<int>{1920, 2000}));
    }
}

TEST(PanelsController, ASlotOutsideTheThreeStampsAndDrawsNothing) {
    CustomPanel w(3);
    w.panel().clotheType = static_cast<type>(5);
    // 9 is no slot number, so finding it unchanged proves that nothing was stamped. The authored
    // year 7 does the same for the draw, as it lies outside both the wrong years 1 to 6 and the
    // right year 1970.
    for (int p = 0; p < 3; ++p) w.button(p).clotheID = 9;
    w.frame();
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(w.button(p).clotheID, 9);
        EXPECT_EQ(w.button(p).year, 7);
    }
    EXPECT_EQ(w.panel().listButtons.Count(), 3);
    EXPECT_EQ(w.level().falseYears.Count(), 6);
    EXPECT_EQ(w.panel().topCustomClothe.vector(), (std::vector<int>{1920, 2000})) << "still collected";
}

// clotheType 3 and -1 (and typeOF 3 and -1) load from a file with one warning
// per place; such a panel stamps no slot and, on a custom level, draws no year,
// and on a normal level still gives its buttons years by the index assignment.
TEST(PanelsController, ASlotOutsideTheThreeLoadsFromAFileWithAWarningAndBehavesAsWritten) {
    GameWorld w;
    // The full path is needed because the expected warning text begins with it.
    const std::string file = std::string(ERA_FIXTURE_DIR) + "/game/slotless_panels.json";
    w.load("slotless_panels.json");
    w.frame();
    EXPECT_EQ(era::log().warningCount(), 4u) << era::log().lastWarning();
    EXPECT_EQ(era::log().lastWarning(),
              file + ": /templates/0/components/0/customizedLevel/2/typeOF: -1 is none of 0 top, "
                     "1 midlle, 2 bottom; loaded as it is: " + era::EnumNames<type>::otherNumbers);
    struct Case {
        const char* panel;
        int clotheType;
    };
    for (const Case& c : {Case{"Canvas/Panel Three", 3}, Case{"Canvas/Panel Minus", -1}}) {
        SCOPED_TRACE(c.panel);
        // A starting level hides its panels, so each one is shown and given a frame before its
        // fields are read.
        w.find(c.panel)->SetActive(true);
        w.frame();
        PanelsController& pc = componentAt<PanelsController>(w, c.panel);
        EXPECT_EQ(static_cast<int>(pc.clotheType), c.clotheType);
        // A panel with a valid slot and three buttons would be down to one by now, as in the case
        // table above.
        EXPECT_EQ(pc.listButtons.Count(), 3) << "no button drawn off the list";
        EXPECT_EQ(pc.trueYear, 1970);
        EXPECT_EQ(pc.topCustomClothe.vector(), std::vector<int>{1920}) << "entries of no slot skipped";
        EXPECT_TRUE(pc.middleCustomClothe.empty());
        EXPECT_EQ(pc.bottomCustomClothe.vector(), std::vector<int>{1990});
        for (int n = 1; n <= 3; ++n) {
            const ButtonEvent& b = componentAt<ButtonEvent>(w, std::string(c.panel) + "/Button " + std::to_string(n));
            EXPECT_EQ(b.clotheID, 9) << "no slot stamped";
            EXPECT_EQ(b.year, 7) << "no year drawn";
        }
    }
    // Checked after both panels were prepared: neither took a year from the level's list.
    EXPECT_EQ(LevelGenerator::instance->thisLevel->RequireComponent<LevelInfo>().falseYears.Count(), 6);
    EXPECT_EQ(era::log().errorCount(), 0u) << era::log().lastError();

    // A normal level: the index assignment gives years; the slot is still not stamped.
    LevelGenerator::instance->thisLevel = LevelGenerator::instance->nextLevel;
    PanelsController& three = componentAt<PanelsController>(w, "Canvas/Panel Three");
    // Called directly because thisLevel was switched by hand. UpdatePanels reads the level anew,
    // so the panel now follows the normal one.
    three.UpdatePanels();
    std::vector<int> years;
    for (int n = 1; n <= 3; ++n) {
        const ButtonEvent& b = componentAt<ButtonEvent>(w, "Canvas/Panel Three/Button " + std::to_string(n));
        EXPECT_EQ(b.clotheID, 9);
        years.push_back(b.year);
    }
    // The right year 1950 stands exactly once and the others keep the year of their index. With
    // the right year at index 1 the buttons read 11, 1950, 13.
    EXPECT_EQ(std::count(years.begin(), years.end(), 1950), 1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(years[size_t(i)] == 1950 || years[size_t(i)] == 11 + i) << i;

    // Every reload reads the file again; the warnings are not repeated.
    w.load("slotless_panels.json");
    w.frame();
    EXPECT_EQ(era::log().warningCount(), 4u);
}

TEST(PanelsController, ReparingACustomLevelDrawsForTheButtonsLeftAfterTheFirst) {
    CustomPanel w(4);
    w.frame();  // listButtons: positions 1 and 3; four wrong years left
    // Set by hand so that the check below can see UpdatePanels clear it.
    w.panel().isActiveted = true;
    const int before3 = w.button(3).year;
    w.panel().UpdatePanels();
    EXPECT_FALSE(w.panel().isActiveted);
    // The second pass does not work like the first: the first listed button, position 1, gets the
    // right year again, and position 3 draws one of the four years left, which leaves three. Both
    // stay on the list.
    EXPECT_EQ(w.listed(), (std::vector<int>{1, 3})) << "re-preparation removes no button";
    EXPECT_EQ(w.button(1).year, 1970);
    EXPECT_FALSE(w.button(1).isActivated);
    // Only the button that drew a wrong year is marked; the one with the right year is not.
    EXPECT_TRUE(w.button(3).isActivated);
    // The first pass skipped position 3, so its old year is the authored 7, which no draw from 1
    // to 6 can repeat.
    EXPECT_NE(w.button(3).year, before3);
    EXPECT_GE(w.button(3).year, 1);
    EXPECT_LE(w.button(3).year, 6);
    EXPECT_EQ(w.level().falseYears.Count(), 3);
    EXPECT_FALSE(w.level().falseYears.Contains(w.button(3).year));
    // Collecting appends without clearing, so a second preparation doubles the entries of each
    // slot.
    EXPECT_EQ(w.panel().topCustomClothe.vector(), (std::vector<int>{1920, 2000, 1920, 2000}));
    EXPECT_EQ(w.panel().middleCustomClothe.vector(), (std::vector<int>{1950, 1950}));
}

TEST(PanelsController, ReparingANormalLevelAfterACustomDrawUsesTheButtonsLeft) {
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        CustomPanel w(4, seed);
        w.frame();
        // Positions 0 and 2 left the list in the custom draw. Their years are kept to show that
        // the second preparation no longer reaches them.
        const int year0 = w.button(0).year, year2 = w.button(2).year;
        LevelGenerator::instance->thisLevel = LevelGenerator::instance->nextLevel;  // year 1950, 11..15
        w.panel().UpdatePanels();
        EXPECT_EQ(w.panel().trueYear, 1950);
        EXPECT_TRUE(w.panel().falseYears.sameAs(w.level().falseYears));
        const int a = w.button(1).year, b = w.button(3).year;
        // The index counts places in the shortened list, not button positions. Position 1 is index
        // 0 and may get 11; position 3 is index 1 and may get 12, not 14.
        EXPECT_TRUE((a == 1950 && b == 12) || (a == 11 && b == 1950)) << a << " " << b;
        EXPECT_EQ(w.button(0).year, year0) << "no longer listed";
        EXPECT_EQ(w.button(2).year, year2);
        // Index assignment only reads the wrong years, so all five remain.
        EXPECT_EQ(w.level().falseYears.Count(), 5);
    }
}

TEST(PanelsController, FillUpCustomListSharesTheList) {
    CustomPanel w(3);
    era::List<Customized> entries{{type::bottom, 1}};
    w.panel().FillUpCustomList(entries);
    // sameAs tests for the same underlying list, not equal contents, so a later change to entries
    // would also show in the panel.
    EXPECT_TRUE(w.panel().customizedLevel.sameAs(entries));
}

}  // namespace
}  // namespace game::testing
