// The camera rig: the follow step, the four stages and their scheduled calls, the
// shake, and the helpers that place the camera relative to a transform.
#include "runway_world.h"

#include <glm/gtc/epsilon.hpp>

namespace game::testing {
namespace {

bool near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-3f) {
    return glm::all(glm::epsilonEqual(a, b, eps));
}

struct RigWorld : GameWorld {
    RigWorld() {
        load("camera_rig.json");
        frame();  // Start: the offset is the zoom-out stage's world position, (1, 2, -5)
    }
    CameraController& rig() { return *CameraController::instance; }
    era::Transform& cam() { return find("Camera")->transform; }
};

TEST(CameraFollow, MovesTowardTheFollowPointByTheClampedFactorEachFrame) {
    struct Case {
        const char* name;
        bool allowFollow, followOnlyZ;
        float smoothSpeed;
        bool turnedScaledTarget;
        glm::vec3 expected;
    };
    // Follow point P = Target's frame applied to (1, 2, -5) = (11, 6, 15); the camera starts at 0.
    const Case cases[] = {
        {"follow off", false, false, 1.0f, false, {0, 0, 0}},
        {"lands on the point", true, false, 1.0f, false, {11, 6, 15}},
        {"a quarter of the way", true, false, 0.25f, false, {2.75f, 1.5f, 3.75f}},
        {"above 1 acts as 1", true, false, 2.0f, false, {11, 6, 15}},
        {"below 0 acts as 0", true, false, -1.0f, false, {0, 0, 0}},
        {"z only", true, true, 1.0f, false, {0, 0, 15}},
        {"z only, a quarter", true, true, 0.25f, false, {0, 0, 3.75f}},
        // Turned 90 degrees about y and scaled 2: (2, 4, -10) turns to (-10, 4, -2).
        {"the target's rotation and scale count", true, false, 1.0f, true, {0, 8, 18}},
    };
    for (const Case& c : cases) {
        RigWorld w;
        w.rig().allowFollow = c.allowFollow;
        w.rig().followOnlyZ = c.followOnlyZ;
        w.rig().smoothSpeed = c.smoothSpeed;
        w.rig().lookAt = true;
        if (c.turnedScaledTarget) {
            era::Transform& t = w.find("Target")->transform;
            t.localRotation = era::Transform::fromEuler({0, 90, 0});
            t.localScale = glm::vec3(2.0f);
        }
        w.frame();
        EXPECT_TRUE(near(w.cam().position(), c.expected)) << c.name;
        const float t = std::clamp(c.smoothSpeed, 0.0f, 1.0f);
        if (!c.allowFollow || t == 0.0f) {
            EXPECT_EQ(w.cam().rotation(), glm::quat(1, 0, 0, 0)) << c.name << ": not turned";
        } else {
            const glm::vec3 toLook = glm::normalize(glm::vec3(0, 0, 50) - w.cam().position());
            EXPECT_TRUE(near(w.cam().forward(), toLook)) << c.name << ": looks at camFollow";
        }
    }
}

TEST(CameraFollow, WithoutLookAtTheOrientationIsLeftAlone) {
    RigWorld w;
    w.rig().allowFollow = true;
    w.cam().localRotation = era::Transform::fromEuler({10, 20, 0});
    const glm::quat before = w.cam().rotation();
    w.frame();
    EXPECT_EQ(w.cam().rotation(), before);
}

TEST(CameraHelpers, RelativePositionIgnoresScaleUnlikeWorldToLocal) {
    RigWorld w;
    GameObject& origin = *w.find("Origin");
    const glm::vec3 p{3, 1, 7};
    EXPECT_TRUE(near(CameraController::getRelativePosition(origin, p),
                     origin.transform.InverseTransformPoint(p)));
    origin.transform.localScale = glm::vec3(2.0f);
    const glm::vec3 relative = CameraController::getRelativePosition(origin, p);
    EXPECT_FALSE(near(relative, origin.transform.InverseTransformPoint(p)));
    EXPECT_TRUE(near(relative, 2.0f * origin.transform.InverseTransformPoint(p)));
}

TEST(CameraHelpers, MoveCameraKeepsTheCameraWhereItIsAndFollowsTheNewTarget) {
    RigWorld w;
    w.cam().localPosition = {5, 5, 5};
    GameObject& look = *w.find("Look");
    w.rig().MoveCamera(look);
    EXPECT_TRUE(near(w.cam().position(), {5, 5, 5}));
    EXPECT_TRUE(w.rig().allowFollow);
    w.frame();
    EXPECT_TRUE(near(w.cam().position(), {5, 5, 5}));
    look.transform.localPosition.z += 10.0f;
    w.frame();
    EXPECT_TRUE(near(w.cam().position(), {5, 5, 15}));
}

TEST(CameraShake, DisplacesTheCameraForItsBudgetAndLeavesItDisplaced) {
    RigWorld w;
    w.cam().localPosition = {1, 1, 1};
    w.rig().shakeDuration = 0.0f;
    w.rig().Shake();
    w.frames(3);
    EXPECT_EQ(w.cam().position(), glm::vec3(1, 1, 1)) << "no budget, no shake";

    w.rig().shakeDuration = 0.2f;  // the defaults: 0.2 s, amount 0.7, factor 1
    w.rig().Shake();
    int moves = 0;
    glm::vec3 last = w.cam().position();
    if (last != glm::vec3(1, 1, 1)) ++moves;
    for (int i = 0; i < 30; ++i) {
        w.frame();
        const glm::vec3 now = w.cam().position();
        EXPECT_LE(glm::length(now - glm::vec3(1, 1, 1)), 0.7f + 1e-4f);
        if (now != last) ++moves;
        last = now;
    }
    // One displacement a frame for about 0.2 s of 1/30 s frames (float rounding may add one).
    EXPECT_GE(moves, 6);
    EXPECT_LE(moves, 7);
    EXPECT_NE(last, glm::vec3(1, 1, 1)) << "the camera is not put back";
}

TEST(CameraStages, EachStageGlidesOntoItsObjectAndEndsItsOwnWay) {
    RunwayWorld w;
    CameraController& cam = w.camera();
    PlayerController& r = w.runner();
    cam.zoomInOffset = {9, 9, 9};  // the stages hand their own offset to the follow step

    // Zoom-in: the choice opens zoomingTime later, and follow goes on after it.
    cam.ZoomInCamera();
    EXPECT_EQ(cam.transform().parent(), &w.object("Runner/Stages/Zoom In").transform);
    EXPECT_EQ(cam.offset, glm::vec3(9, 9, 9));
    EXPECT_FALSE(cam.allowFollow);
    w.seconds(0.4);
    EXPECT_EQ(w.openPanel(), "");
    ASSERT_TRUE(w.runUntil([&] { return w.openPanel() != ""; }, 0.2));
    EXPECT_TRUE(cam.allowFollow);
    EXPECT_TRUE(near(cam.transform().localPosition, glm::vec3(0.0f)));
    w.runner().StopSlowMotion();
    w.runner().StopUITimer();

    // Zoom-out: follow first, then the runner's normal speed.
    cam.allowFollow = false;
    r.currentSpeed = 0.0f;
    cam.ZoomOutCamera();
    EXPECT_EQ(cam.transform().parent(), &w.object("Runner/Stages/Zoom Out").transform);
    w.seconds(0.4);
    EXPECT_FLOAT_EQ(r.currentSpeed, 0.0f);
    w.seconds(0.2);
    EXPECT_TRUE(cam.allowFollow);
    EXPECT_FLOAT_EQ(r.currentSpeed, 4.0f);

    // Final: holds the camera at once; the glide's end speeds the runner up.
    cam.FinalCam();
    EXPECT_FALSE(cam.allowFollow);
    EXPECT_EQ(cam.transform().parent(), &w.object("Runner/Stages/Final").transform);
    w.seconds(0.4);
    EXPECT_FLOAT_EQ(r.currentSpeed, 4.0f);
    w.seconds(0.2);
    EXPECT_FLOAT_EQ(r.currentSpeed, 6.0f);
    EXPECT_TRUE(near(cam.transform().localPosition, glm::vec3(0.0f)));
    EXPECT_TRUE(near(cam.transform().position(), w.object("Runner/Stages/Final").transform.position()));

    // Grade: holds the camera; the glide's end starts the grades sequence.
    cam.allowFollow = true;
    cam.GradeCamera();
    EXPECT_FALSE(cam.allowFollow);
    w.seconds(0.4);
    EXPECT_FALSE(w.active("Canvas/Grades/Card 1"));
    w.seconds(0.2);
    EXPECT_TRUE(w.active("Canvas/Grades/Card 1"));
    const glm::quat stage = w.object("Runner/Stages/Grade").transform.rotation();
    EXPECT_GT(std::abs(glm::dot(cam.transform().rotation(), stage)), 1.0f - 1e-5f)
        << "the camera takes the stage's orientation";
    w.expectNoFaults();
}

TEST(CameraStages, TheChoiceOpensBeforeFollowIsSwitchedOn) {
    RunwayWorld w;
    w.runner().TimerBar.reset();  // opening the choice now faults after the panel is shown
    w.camera().ZoomInCamera();
    w.seconds(0.6);
    EXPECT_NE(w.openPanel(), "");
    EXPECT_FALSE(w.camera().allowFollow) << "the fault ended the call before follow went on";
    EXPECT_EQ(era::log().errorCount(), 1u);
}

}  // namespace
}  // namespace game::testing
