// LevelInfo: panels hidden as a level starts, one panel per checkpoint, the reset
// for the next level, and the panel list shared with the generator.
#include "game/level/level_generator.h"
#include "game/level/level_info.h"
#include "game/level/panels_controller.h"
#include "game_test_support.h"

#include <gtest/gtest.h>

namespace game::testing {
namespace {

// Paths for reading each panel's controller back after the reset. The order in which panels open
// comes from the generator's list, not from this array.
const char* const kPanels[] = {"Canvas/Panel Top", "Canvas/Panel Middle", "Canvas/Panel Bottom"};

// The seed is set before the scene loads, so a given seed gives a repeatable panel order. One
// frame then runs, so tests start with the current and the next level already placed.
struct PanelWorld : GameWorld {
    explicit PanelWorld(uint64_t seed = 1, const char* scene = "four_levels.json") {
        engine->random.seed(seed);
        load(scene);
        frame();
    }
    // Asks the generator again on each call, so it follows a change of thisLevel instead of
    // holding a reference to an earlier level.
    LevelInfo& level() { return LevelGenerator::instance->thisLevel->RequireComponent<LevelInfo>(); }
    // The shown panels, by path.
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (era::Ref<era::GameObject>& p : LevelGenerator::instance->panels) {
            if (p->activeSelf()) out.push_back(p->path());
        }
        return out;
    }
    // A set of addresses drops the order, so two results are equal when the list holds the same
    // objects, however they were shuffled in between.
    std::set<era::GameObject*> members() {
        std::set<era::GameObject*> out;
        for (era::Ref<era::GameObject>& p : LevelGenerator::instance->panels) out.insert(p.get());
        return out;
    }
};

TEST(LevelInfo, EveryPlacedLevelHidesThePanelsAndSharesTheGeneratorsList) {
    PanelWorld w;
    EXPECT_TRUE(w.shown().empty());
    LevelInfo& ahead = LevelGenerator::instance->nextLevel->RequireComponent<LevelInfo>();
    EXPECT_TRUE(w.level().clothPanels.sameAs(LevelGenerator::instance->panels));
    EXPECT_TRUE(ahead.clothPanels.sameAs(LevelGenerator::instance->panels));
}

TEST(LevelInfo, ThreeCheckpointsOpenEachPanelOnceAndAFourthOpensNothing) {
    PanelWorld w;
    const std::set<era::GameObject*> before = w.members();
    std::set<std::string> opened;
    for (int checkpoint = 0; checkpoint < 3; ++checkpoint) {
        w.level().SetPanelActive();
        std::vector<std::string> shown = w.shown();
        ASSERT_EQ(shown.size(), 1u) << "checkpoint " << checkpoint;
        // Paths go into a set, so a panel opened twice would leave fewer than three entries and
        // fail the count after the loop.
        opened.insert(shown[0]);
        EXPECT_EQ(w.level().usedPanel->path(), shown[0]);
        EXPECT_TRUE(w.level().usedPanel->RequireComponent<PanelsController>().isActiveted);
        w.level().DisablePanel();
        EXPECT_TRUE(w.shown().empty()) << "between checkpoints";
        EXPECT_EQ(w.members(), before) << "reordered, same members";
    }
    EXPECT_EQ(opened.size(), 3u);
    // DisablePanel hides the panel but leaves usedPanel set. The fourth call finds no panel left
    // and must not replace or clear it, so the address is kept for comparison.
    era::GameObject* third = w.level().usedPanel.get();
    w.level().SetPanelActive();
    EXPECT_TRUE(w.shown().empty());
    EXPECT_EQ(w.level().usedPanel.get(), third);
    w.level().DisablePanel();  // hides what is already hidden
    EXPECT_TRUE(w.shown().empty());
}

TEST(LevelInfo, TheOrderOfPanelsVariesBetweenRuns) {
    std::set<std::vector<std::string>> orders;
    // Three panels have 3! = 6 possible orders. Twelve seeds must reach at least three of them,
    // which a fixed order or a mere swap of two panels could not do.
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        PanelWorld w(seed);
        std::vector<std::string> order;
        for (int i = 0; i < 3; ++i) {
            w.level().SetPanelActive();
            order.push_back(w.level().usedPanel->path());
            w.level().DisablePanel();
        }
        orders.insert(order);
    }
    EXPECT_GT(orders.size(), 2u);
}

TEST(LevelInfo, UpdateLevelInfoResetsEveryPanelForTheNextLevel) {
    PanelWorld w;
    // Without DisablePanel in between, the opened panels pile up. All three are shown and used up,
    // which is the state the reset has to undo.
    for (int i = 0; i < 3; ++i) w.level().SetPanelActive();
    EXPECT_EQ(w.shown().size(), 3u);
    LevelInfo& ahead = LevelGenerator::instance->nextLevel->RequireComponent<LevelInfo>();
    // Cuts the sharing on purpose: sameAs can hold below only if UpdateLevelInfo takes the
    // generator's list again.
    ahead.clothPanels = era::List<era::Ref<era::GameObject>>();
    ahead.UpdateLevelInfo();
    EXPECT_TRUE(ahead.clothPanels.sameAs(LevelGenerator::instance->panels));
    EXPECT_TRUE(w.shown().empty());
    for (const char* p : kPanels) {
        EXPECT_FALSE(componentAt<PanelsController>(w, p).isActiveted) << p;
    }
    EXPECT_FALSE(ahead.usedPanel) << "not touched: still empty on a fresh copy";
    // All panels were used up before the reset, so one opening here shows that they can be chosen
    // again.
    ahead.SetPanelActive();
    EXPECT_EQ(w.shown().size(), 1u);
}

TEST(LevelInfo, ASinglePanelOpensOnceAnEmptyListNever) {
    PanelWorld single(1, "custom_panel.json");
    single.level().SetPanelActive();
    EXPECT_EQ(single.shown().size(), 1u);
    single.level().DisablePanel();
    single.level().SetPanelActive();
    EXPECT_TRUE(single.shown().empty());

    PanelWorld none(1, "levels.json");
    // Counted after loading, so only errors logged by the three calls below matter. The first
    // DisablePanel runs while usedPanel is still empty.
    const uint64_t errors = era::log().errorCount();
    none.level().DisablePanel();
    none.level().SetPanelActive();
    none.level().DisablePanel();
    EXPECT_FALSE(none.level().usedPanel);
    EXPECT_EQ(era::log().errorCount(), errors);
}

}  // namespace
}  // namespace game::testing
