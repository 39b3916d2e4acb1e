// The ending model's wardrobe, the male companion's outfit and the kick relay.
#include "runway_world.h"

#include "game/runner/animation_event.h"

namespace game::testing {
namespace {

const char* const kPieces[] = {"Top 1990", "Middle 1990", "Bottom 1990",
                               "Top 2000", "Middle 2000", "Bottom 2000"};

// A piece has two switches: its object's active flag records the choice, and its renderer's
// enabled flag decides whether it is drawn. CheckPlayerClothe(year, slot) has to turn the first on
// and the second off, with slot 0 for the tops.
TEST(EndingWardrobe, StartsBareAndMirrorsEveryChoiceWithoutDrawingIt) {
    RunwayWorld w;
    FemaleContoller& f = *FemaleContoller::instance;
    for (const char* piece : kPieces) {
        EXPECT_FALSE(w.active(std::string("Runner/Ending Female/") + piece)) << piece;
    }
    EXPECT_EQ(f.topClothe.Count(), 2);
    EXPECT_FALSE(w.component<era::SkinnedMeshRenderer>("Runner/Ending Female/Middle 1990").enabled);
    // Authored inactive, so the start's switch-off passed it by...
    auto& top1990 = w.component<era::SkinnedMeshRenderer>("Runner/Ending Female/Top 1990");
    EXPECT_TRUE(top1990.enabled);

    // ...until the tap that activates it switches it off.
    f.CheckPlayerClothe(1990, 0);
    EXPECT_TRUE(w.active("Runner/Ending Female/Top 1990"));
    EXPECT_FALSE(top1990.enabled);

    f.CheckPlayerClothe(2000, 0);
    EXPECT_FALSE(w.active("Runner/Ending Female/Top 1990"));
    EXPECT_TRUE(w.active("Runner/Ending Female/Top 2000"));
    EXPECT_FALSE(w.component<era::SkinnedMeshRenderer>("Runner/Ending Female/Top 2000").enabled);

    // No piece for that year or slot: the pieces stay, the meshes go off again.
    w.component<era::SkinnedMeshRenderer>("Runner/Ending Female/Top 2000").enabled = true;
    // The mesh was switched on by hand just above; without that, the check below would hold even
    // if these two calls did nothing.
    f.CheckPlayerClothe(1980, 0);
    f.CheckPlayerClothe(2000, 7);
    EXPECT_TRUE(w.active("Runner/Ending Female/Top 2000"));
    EXPECT_FALSE(w.component<era::SkinnedMeshRenderer>("Runner/Ending Female/Top 2000").enabled);

    // Top 2000 is still active going in, so finding it off afterwards is this call's doing.
    f.UpdateEndingFemale();
    for (const char* piece : kPieces) {
        EXPECT_FALSE(w.active(std::string("Runner/Ending Female/") + piece)) << piece;
    }
}

TEST(MaleWardrobe, WearsEveryOutfitOfTheLevelsYearAndNoOther) {
    struct Case {
        const char* name;
        int years[2];
        int levelYear;
        bool worn[2];
    };
    const Case cases[] = {
        {"the level's year", {1990, 2000}, 1990, {true, false}},
        {"another level's year", {1990, 2000}, 2000, {false, true}},
        {"two outfits of the year", {1990, 1990}, 1990, {true, true}},
        {"no outfit of the year", {1970, 2000}, 1990, {false, false}},
    };
    // The world has already dressed him at Start, so the years are changed afterwards and the
    // outfit is worked out again. Two matches put both on, and no match takes off what Start put
    // on. The " 1990" and " 2000" in the paths are the object names of the two entries, whatever
    // years a case gives them.
    for (const Case& c : cases) {
        RunwayWorld w;
        MaleController& m = *MaleController::instance;
        m.maleChar.at(0)._year = c.years[0];
        m.maleChar.at(1)._year = c.years[1];
        w.level().levelClothe->_year = c.levelYear;
        m.UpdateMaleClothe();
        for (int e = 0; e < 2; ++e) {
            for (const char* slot : {"Top", "Middle", "Bottom"}) {
                const std::string path = std::string("Male/") + slot + (e == 0 ? " 1990" : " 2000");
                EXPECT_EQ(w.active(path), c.worn[e]) << c.name << ": " << path;
            }
        }
    }
}

// Start has to change both outfits from how the scene has them, so the scene's own state can't
// satisfy the checks.
TEST(MaleWardrobe, IsDressedForTheCurrentLevelAtStart) {
    RunwayWorld w;  // the scene authors the 2000 outfit on, the 1990 one off
    EXPECT_TRUE(w.active("Male/Top 1990"));
    EXPECT_TRUE(w.active("Male/Bottom 1990"));
    EXPECT_FALSE(w.active("Male/Top 2000"));
}

TEST(AnimationEventRelay, StartsTheKickEnding) {
    RunwayWorld w;
    // Called directly, without a run before it. The ending shows the restart panel and frees the
    // hips from kinematic control, so physics can move them from then on.
    w.component<AnimationEvent>("Male").StartAnimation();
    EXPECT_TRUE(w.active("Canvas/Restart"));
    EXPECT_FALSE(w.component<era::Rigidbody>("Runner/Ending Female/Hips").isKinematic);
}

}  // namespace
}  // namespace game::testing
