// The couple's animation states, switched by name.
#include "runway_world.h"

namespace game::testing {
namespace {

// Calls PlayAnimation and the two idle methods on the runner, then reads the animators' parameters
// back. setAll first puts an animator into a uniform state, so a bool the call wrote can be told
// from one that merely kept its old value. Warnings are compared as a difference, because the log
// they land in is reached through a global and may already hold some.
const char* const kStates[] = {"Idle", "Walk", "Dance", "Sad"};

// Kik stands outside kStates because its expected result differs per animator; with kik false it
// keeps whatever value it had.
void setAll(era::Animator& a, bool value, bool kik) {
    for (const char* s : kStates) a.SetBool(s, value);
    if (kik) a.SetBool("Kik", value);
}

TEST(AnimationStates, EachBoolStateLeavesExactlyThatStateOnBothAnimators) {
    for (const char* state : kStates) {
        // Starting from false shows that the wanted state gets set, starting from true that the
        // other three get cleared.
        for (bool from : {false, true}) {
            RunwayWorld w;
            setAll(w.male(), from, true);
            setAll(w.female(), from, true);
            w.runner().PlayAnimation(state);
            for (const char* s : kStates) {
                const bool on = std::string(s) == state;
                EXPECT_EQ(w.male().GetBool(s), on) << state << " male " << s;
                EXPECT_EQ(w.female().GetBool(s), on) << state << " female " << s;
            }
            EXPECT_FALSE(w.male().GetBool("Kik")) << state;
            EXPECT_EQ(w.female().GetBool("Kik"), from) << state << ": the female never gets the kick";
        }
    }
}

TEST(AnimationStates, TurnFiresTheFemalesTriggerAndKeepsTheBools) {
    RunwayWorld w;
    w.runner().PlayAnimation("Walk");
    w.male().SetBool("Kik", true);
    w.runner().PlayAnimation("Turn");
    EXPECT_TRUE(w.female().GetBool("Walk"));
    EXPECT_TRUE(w.male().GetBool("Walk"));
    EXPECT_TRUE(w.male().GetBool("Kik"));
    // The bools can be read straight after the call, but the current state is read only once a
    // frame has run.
    w.frame();
    EXPECT_EQ(w.female().currentState(), "Turn");
}

TEST(AnimationStates, AnUnknownNameChangesNothingAndWarns) {
    RunwayWorld w;
    w.runner().PlayAnimation("Walk");
    const uint64_t warnings = era::log().warningCount();
    // The lookup is case-sensitive: "idle" is not "Idle", so Walk stays on.
    w.runner().PlayAnimation("idle");
    EXPECT_EQ(era::log().warningCount(), warnings + 1);
    EXPECT_EQ(era::log().lastWarning(), "idle is Invalid Animation Controller Boolean");
    EXPECT_TRUE(w.male().GetBool("Walk"));
    EXPECT_FALSE(w.female().GetBool("Idle"));
}

TEST(AnimationStates, IdlingOneOfTheCouple) {
    RunwayWorld w;
    setAll(w.male(), true, true);
    w.runner().SetMaleIdle();
    EXPECT_TRUE(w.male().GetBool("Idle"));
    EXPECT_FALSE(w.male().GetBool("Walk") || w.male().GetBool("Dance") || w.male().GetBool("Sad"));
    EXPECT_TRUE(w.male().GetBool("Kik")) << "only PlayAnimation clears the kick";

    setAll(w.female(), true, false);
    w.runner().SetFemaleIdle();
    EXPECT_TRUE(w.female().GetBool("Idle"));
    EXPECT_FALSE(w.female().GetBool("Walk") || w.female().GetBool("Dance") || w.female().GetBool("Sad"));
    EXPECT_FALSE(w.active("Runner/Female"));
    EXPECT_TRUE(w.component<era::SkinnedMeshRenderer>("Runner/Ending Female/Hips").enabled);
}

}  // namespace
}  // namespace game::testing
