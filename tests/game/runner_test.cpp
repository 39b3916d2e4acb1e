// The runner: waiting, the walk, speed controls and the checkpoint cycle with slow
// motion and the timer bar.
#include "runway_world.h"

#include <glm/gtc/constants.hpp>

namespace game::testing {
namespace {

// Length of one frame in real seconds, used as the unit for timing tolerances.
constexpr float kFrame = 1.0f / 30.0f;

TEST(Runner, WaitsBareAndIdleUntilTheFirstTap) {
    RunwayWorld w;
    PlayerController& r = w.runner();
    EXPECT_EQ(r.currantChar->_year, 1990);
    EXPECT_TRUE(r.currantChar.sameAs(w.level().levelClothe)) << "the level's own record, shared";
    // Two pieces per slot, one for each of the years 1990 and 2000 in the names below. All six
    // start hidden.
    EXPECT_EQ(r.topClothe.Count(), 2);
    EXPECT_EQ(r.middleClothe.Count(), 2);
    EXPECT_EQ(r.bottomClothe.Count(), 2);
    for (const char* piece : {"Top 1990", "Middle 1990", "Bottom 1990", "Top 2000", "Middle 2000", "Bottom 2000"}) {
        EXPECT_FALSE(w.active(std::string("Runner/Female/") + piece)) << piece;
    }
    EXPECT_TRUE(w.female().GetBool("Idle"));
    EXPECT_TRUE(w.male().GetBool("Idle"));
    EXPECT_FALSE(w.active("Canvas/Timer Bar"));
    EXPECT_FALSE(w.active("Runner/True Emoji"));
    EXPECT_FALSE(w.active("Runner/False Emoji"));
    EXPECT_TRUE(w.component<era::Rigidbody>("Runner/Ending Female/Hips").isKinematic);
    EXPECT_FALSE(w.component<era::SkinnedMeshRenderer>("Runner/Ending Female/Hips").enabled);

    // Not on: no walk and no timer countdown, even with a speed and a choice open.
    r.currentSpeed = 4.0f;
    r.timeLeft = 1.0f;
    w.seconds(1.0);
    EXPECT_EQ(w.object("Runner").transform.position(), glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(r.timeLeft, 1.0f);
}

TEST(Runner, WalksAtItsSpeedAlongItsOwnForwardAxis) {
    RunwayWorld w;
    // Turned to face +x, the runner misses every checkpoint.
    w.object("Runner").transform.localRotation = era::Transform::fromEuler({0.0f, 90.0f, 0.0f});
    w.startRun();
    EXPECT_FLOAT_EQ(w.runner().currentSpeed, 4.0f);
    EXPECT_TRUE(w.female().GetBool("Walk"));
    const glm::vec3 before = w.object("Runner").transform.position();
    // Forward is +z before the turn and +x after it, so 4 units per second for one second moves x
    // by 4 and leaves z alone. The tolerance covers rounding summed over the frames.
    w.seconds(1.0);
    const glm::vec3 moved = w.object("Runner").transform.position() - before;
    EXPECT_NEAR(moved.x, 4.0f, 1e-3f);
    EXPECT_NEAR(moved.z, 0.0f, 1e-3f);
}

TEST(Runner, SpeedControls) {
    RunwayWorld w;
    PlayerController& r = w.runner();
    // A leftover count from an earlier run, which StartGame has to clear.
    r.winCounter = 2;
    r.StartGame();
    EXPECT_FLOAT_EQ(r.currentSpeed, 4.0f);
    EXPECT_EQ(r.winCounter, 0);
    // The argument is a factor, not a speed: 4 x 1.5 = 6. EndCheckPoint returns to the plain
    // walking speed.
    r.SetSpeed(1.5f);
    EXPECT_FLOAT_EQ(r.currentSpeed, 6.0f);
    r.EndCheckPoint();
    EXPECT_FLOAT_EQ(r.currentSpeed, 4.0f);
}

TEST(Runner, SlowMotionSetsTheTimeScaleAndAFinerPhysicsStep) {
    RunwayWorld w;
    w.runner().StartSlowMotion(0.2f);
    EXPECT_FLOAT_EQ(w.engine->time.timeScale, 0.2f);
    // The step is the time scale times 0.005: 0.2 gives 0.001, and the 0.5 used at checkpoints
    // gives 0.0025. Stopping restores 0.02, which does not follow from the same formula.
    EXPECT_FLOAT_EQ(w.engine->time.fixedDeltaTime, 0.001f);
    w.runner().StopSlowMotion();
    EXPECT_FLOAT_EQ(w.engine->time.timeScale, 1.0f);
    EXPECT_FLOAT_EQ(w.engine->time.fixedDeltaTime, 0.02f);
}

TEST(Runner, ACheckpointIsCountedOnceAndOpensAChoiceAfterTheZoom) {
    RunwayWorld w;
    PlayerController& r = w.runner();
    // Held as a Ref because it turns false once the object is destroyed. A plain pointer would
    // dangle and could not be tested.
    Ref<GameObject> cp1 = &w.level().gameObject().transform.child(0).gameObject();
    ASSERT_TRUE(cp1->CompareTag("CheckPoint"));
    w.startRun();
    ASSERT_TRUE(w.runUntil([&] { return r.chechPointsCounter == 1; }, 10));
    w.frame();  // the destroy lands at the end of the contact's frame
    EXPECT_FALSE(cp1) << "the checkpoint object is gone";
    EXPECT_FLOAT_EQ(r.currentSpeed, 4.0f) << "the runner keeps walking while the camera zooms in";
    EXPECT_EQ(w.openPanel(), "");

    // The choice opens zoomingTime (0.5 s) after the contact.
    ASSERT_TRUE(w.runUntil([&] { return w.openPanel() != ""; }, 1.0));
    // Unscaled time is needed because the open choice runs at half speed; scaled time would show
    // only 3 of the 6 seconds.
    const double opened = w.engine->time.unscaledTime;
    EXPECT_FLOAT_EQ(w.engine->time.timeScale, 0.5f);
    EXPECT_FLOAT_EQ(w.engine->time.fixedDeltaTime, 0.0025f);
    EXPECT_TRUE(w.active("Canvas/Timer Bar"));
    EXPECT_EQ(r.chechPointsCounter, 1);

    // 3 s of scaled time are 6 s of real time; the bar empties over the same span.
    w.seconds(3.0);
    // Three real seconds at scale 0.5 use 1.5 of the 3 scaled seconds, which leaves half the bar.
    // One frame moves it by less than 0.006, so the tolerance allows a few frames.
    EXPECT_NEAR(w.fill("Canvas/Timer Bar/Fill"), 0.5f, 0.03f);
    EXPECT_NE(w.openPanel(), "");
    ASSERT_TRUE(w.runUntil([&] { return w.openPanel() == ""; }, 4.0));
    // The opening and the closing are each noticed only at a frame's end, hence a tolerance of two
    // frames.
    EXPECT_NEAR(w.engine->time.unscaledTime - opened, 6.0, 2 * kFrame);
    EXPECT_FLOAT_EQ(w.engine->time.timeScale, 1.0f);
    EXPECT_FLOAT_EQ(w.engine->time.fixedDeltaTime, 0.02f);
    EXPECT_FALSE(w.active("Canvas/Timer Bar"));
    EXPECT_FLOAT_EQ(r.timeLeft, 0.0f);
    // The end of the choice hands the camera to the zoom-out stage by making it a child of that
    // stage.
    EXPECT_EQ(w.camera().transform().parent(), &w.object("Runner/Stages/Zoom Out").transform);
    w.expectNoFaults();
}

TEST(Runner, TheThirdChoiceEndsWithTheFinalStageAndSpeedsUp) {
    RunwayWorld w;
    PlayerController& r = w.runner();
    era::Transform* zoomOut = &w.object("Runner/Stages/Zoom Out").transform;
    era::Transform* final = &w.object("Runner/Stages/Final").transform;
    w.startRun();
    for (int checkpoint = 1; checkpoint <= 3; ++checkpoint) {
        ASSERT_TRUE(w.runUntil([&] { return w.openPanel() != ""; }, 20)) << checkpoint;
        // A choice lasts 6 real seconds when nobody taps, so 8 is enough to see it time out.
        ASSERT_TRUE(w.runUntil([&] { return w.openPanel() == ""; }, 8)) << checkpoint;
        EXPECT_EQ(r.chechPointsCounter, checkpoint);
        EXPECT_EQ(w.camera().transform().parent(), checkpoint < 3 ? zoomOut : final) << checkpoint;
        if (checkpoint < 3) {
            // The zoom-out stage hands back after its zoom time: the walk goes on at speed.
            w.seconds(0.6);
            EXPECT_FLOAT_EQ(r.currentSpeed, 4.0f);
            EXPECT_TRUE(w.camera().allowFollow);
        }
    }
    // The final stage differs from the zoom-out: the camera does not go back to following, and the
    // speed rises to 4 x 1.5 = 6 instead of returning to 4.
    EXPECT_FALSE(w.camera().allowFollow);
    EXPECT_TRUE(w.runUntil([&] { return r.currentSpeed == 6.0f; }, 0.6));
    w.expectNoFaults();
}

TEST(Runner, StopUITimerCancelsTheTimerButLeavesThePanelAndSlowMotion) {
    RunwayWorld w;
    w.startRun();
    ASSERT_TRUE(w.runUntil([&] { return w.openPanel() != ""; }, 10));
    const std::string panel = w.openPanel();
    // Hides the bar and zeroes timeLeft but does not end the choice. A caller that wants the panel
    // closed and normal time back has to do both itself.
    w.runner().StopUITimer();
    EXPECT_FALSE(w.active("Canvas/Timer Bar"));
    EXPECT_FLOAT_EQ(w.runner().timeLeft, 0.0f);
    // Longer than the 6 real seconds of a choice, so a timer that was still running would have
    // closed the panel by now.
    w.seconds(10.0);
    EXPECT_EQ(w.openPanel(), panel);
    EXPECT_FLOAT_EQ(w.engine->time.timeScale, 0.5f);
}

TEST(Runner, ContactsWithUntaggedObjectsAreIgnored) {
    RunwayWorld w;
    GameObject& plain = w.engine->createObject("Plain");
    auto& box = plain.AddComponent<era::BoxCollider>();
    box.isTrigger = true;
    // The handler is called directly, so the result does not depend on physics producing a
    // contact.
    w.runner().OnTriggerEnter(box);
    // Destruction takes effect only at the end of a frame. Without this one, the object would be
    // found below even if the handler had destroyed it.
    w.frame();
    EXPECT_EQ(w.runner().chechPointsCounter, 0);
    EXPECT_NE(w.engine->find("Plain"), nullptr);
    // No parent means that no zoom stage has taken the camera.
    EXPECT_EQ(w.camera().transform().parent(), nullptr);
}

}  // namespace
}  // namespace game::testing
