// tween_rotate_test.cpp - orientations the shortest way, look-at, and punch scale.
#include "tween_test_support.h"

#include <algorithm>

namespace era_tween_test {
namespace {

using era::Ease;
using era::Transform;

// Checks rotation, look-at and scale-punch tweens by stepping frames and measuring the orientation
// or scale that results. Turns are judged by yaw, by the sameness of two quaternions or by the
// direction faced, as quaternions of opposite sign stand for one orientation. The punch tests
// follow the scale's distance from its start through whole runs, restarts and early kills, and
// expect the scale to be exactly on its start once a punch has ended.
class TweenRotate : public TweenTest {};
class TweenLookAt : public TweenTest {};
class TweenPunch : public TweenTest {};

TEST_F(TweenRotate, aLocalRotationFrom350To10DegreesOfYawPassesThroughZeroNot180) {
    era::GameObject& camera = engine.createObject("Camera");
    // 350 degrees is the same yaw as -10, so the short way to 10 is 20 degrees through 0, while
    // the long way is 340 degrees through 180.
    camera.transform.localRotation = Transform::fromEuler({0, 350, 0});
    tweens().localRotate(camera, {0, 10, 0}, 0.5f).SetEase(Ease::Linear);
    // The yaw before the first step, so that the very first frame must already turn upwards.
    float previous = -10.0f;
    for (int k = 1; k <= 15; ++k) {
        frames(1);
        float yaw = yawOf(camera.transform.localRotation);
        EXPECT_GT(yaw, previous) << "turns one way only, frame " << k;
        EXPECT_LE(yaw, 10.001f) << "frame " << k;
        // 20 / 15 is 1.33 degrees a frame, so frame 3 stands at -6.
        EXPECT_NEAR(yaw, -10.0f + 20.0f * k / 15.0f, 1e-2f) << "frame " << k;
        previous = yaw;
    }
    EXPECT_GT(sameness(camera.transform.localRotation, Transform::fromEuler({0, 10, 0})),
              0.999999f);
}

TEST_F(TweenRotate, aLocalRotationToZeroNeverTakesMoreThanHalfATurn) {
    era::GameObject& camera = engine.createObject("Camera");
    camera.transform.localRotation = Transform::fromEuler({20, 270, 10});
    const glm::quat start = camera.transform.localRotation;
    tweens().localRotate(camera, {0, 0, 0}, 0.3f);
    // The angle of the turn that leads from start to the identity, which glm writes with w first.
    // It can come out above half a turn, so the limit below takes the smaller of it and a full
    // turn minus it.
    const float total = glm::angle(glm::normalize(glm::inverse(start) * glm::quat(1, 0, 0, 0)));
    float turned = 0.0f;
    for (int k = 0; k < 9; ++k) {
        glm::quat before = camera.transform.localRotation;
        frames(1);
        glm::quat step = glm::inverse(before) * camera.transform.localRotation;
        // w is the cosine of half the step's angle. fabs picks the short reading of a quaternion
        // and its negative, and min stops a w rounded to just above 1 from making acos return NaN.
        float a = 2.0f * std::acos(std::min(std::fabs(step.w), 1.0f));
        // Adds up the size of each step, so a detour or a swing back would show even if the end
        // were right.
        turned += a;
    }
    EXPECT_LE(turned, std::min(total, 2.0f * 3.14159265f - total) + 1e-3f);
    EXPECT_GT(sameness(camera.transform.localRotation, glm::quat(1, 0, 0, 0)), 0.999999f);
}

TEST_F(TweenRotate, aWorldRotationEndsOnTheWorldOrientationUnderATurnedParent) {
    era::GameObject& parent = engine.createObject("Parent");
    parent.transform.localRotation = Transform::fromEuler({0, 90, 0});
    era::GameObject& card = engine.createObject("Card", &parent);
    tweens().rotate(card, {0, 45, 0}, 0.5f).SetEase(Ease::Linear);
    frames(8);
    // The card starts at its parent's world yaw of 90. 8/15 of the 45 degrees to go is 24, which
    // leaves 66.
    EXPECT_NEAR(yawOf(card.transform.rotation()), 90.0f - 45.0f * 8.0f / 15.0f, 1e-2f);
    frames(7);
    EXPECT_GT(sameness(card.transform.rotation(), Transform::fromEuler({0, 45, 0})), 0.999999f);
    // The parent's 90 has to be made up for locally: 90 - 45 = 45 in the world.
    EXPECT_GT(sameness(card.transform.localRotation, Transform::fromEuler({0, -45, 0})), 0.999999f);
}

TEST_F(TweenLookAt, aLookAtEndsFacingThePointGivenWhenItWasMade) {
    era::GameObject& male = engine.createObject("Male");
    male.transform.localPosition = {1, 0, 1};
    const glm::vec3 point{6, 0, -4};
    tweens().lookAt(male, point, 0.5f);
    frames(7);
    // (6, 0, -4) - (1, 0, 1) is (5, 0, -5), which normalizes to about (0.707, 0, -0.707).
    const glm::vec3 wanted = glm::normalize(point - glm::vec3(1, 0, 1));
    // The dot product of two unit vectors is the cosine of the angle between them, so below 0.999
    // the object is more than about 2.5 degrees off.
    EXPECT_LT(glm::dot(male.transform.forward(), wanted), 0.999f) << "still turning";
    frames(8);
    EXPECT_GT(glm::dot(male.transform.forward(), wanted), 0.99999f);
    EXPECT_NEAR(male.transform.up().y, 1.0f, 1e-5f) << "stays upright";
}

TEST_F(TweenLookAt, aLookAtAtItsOwnPositionKeepsTheOrientation) {
    era::GameObject& male = engine.createObject("Male");
    male.transform.localRotation = Transform::fromEuler({0, 30, 0});
    const glm::quat start = male.transform.localRotation;
    // The object stands at the origin, so the way to the point has zero length and gives no
    // direction to face. The tween must then hold the present orientation.
    tweens().lookAt(male, {0, 0, 0}, 0.2f);
    frames(7);
    EXPECT_GT(sameness(male.transform.localRotation, start), 0.999999f);
}

TEST_F(TweenPunch, aPunchSpringsAroundTheStartAndEndsExactlyOnIt) {
    era::GameObject& button = engine.createObject("Button");
    // A start other than 1 shows that the punch returns to the scale it found and not to a fixed
    // one.
    button.transform.localScale = {2, 2, 2};
    tweens().punchScale(button, glm::vec3(0.15f), 0.15f, 10, 1.0f).SetUpdate(true);
    frames(1);
    EXPECT_NE(button.transform.localScale, glm::vec3(2, 2, 2));
    frames(4);  // 0.167 s > 0.15 s
    EXPECT_EQ(button.transform.localScale, glm::vec3(2, 2, 2));
    EXPECT_EQ(tweens().activeCount(), 0u);
}

// Fine steps over one second, linear easing: the curve itself.
struct PunchTrace {
    float highest = 0.0f, lowest = 0.0f;
    int peaks = 0;  // local maxima above the start
};

TEST_F(TweenPunch, vibratoCountsTheOscillationsAndElasticityScalesTheSwingBack) {
    era::GameObject& full = engine.createObject("Full");
    era::GameObject& half = engine.createObject("Half");
    era::GameObject& none = engine.createObject("None");
    const glm::vec3 punch{0.15f, 0.0f, 0.0f};
    // The three punches differ in elasticity alone, so differences between their traces come from
    // it. Linear easing keeps time even along the curve.
    tweens().punchScale(full, punch, 1.0f, 3, 1.0f).SetEase(Ease::Linear);
    tweens().punchScale(half, punch, 1.0f, 3, 0.5f).SetEase(Ease::Linear);
    tweens().punchScale(none, punch, 1.0f, 3, 0.0f).SetEase(Ease::Linear);
    PunchTrace traces[3];
    float last[3] = {0, 0, 0}, beforeLast[3] = {0, 0, 0};
    era::GameObject* objects[3] = {&full, &half, &none};
    for (int i = 0; i < 1000; ++i) {
        engine.frame(1.0 / 1000.0);
        for (int j = 0; j < 3; ++j) {
            // The scale starts at 1, so d is the distance from the start, negative on the swing
            // back.
            float d = objects[j]->transform.localScale.x - 1.0f;
            EXPECT_EQ(objects[j]->transform.localScale.y, 1.0f) << "only the punched axis moves";
            traces[j].highest = std::max(traces[j].highest, d);
            traces[j].lowest = std::min(traces[j].lowest, d);
            // A peak is noticed one step late, when the sample before this one is above its
            // predecessor and not below the present one: 0.10, 0.15, 0.14 counts one. i >= 2 makes
            // sure both older samples were measured, and the 1e-4 floor leaves out ripples at the
            // start value.
            if (i >= 2 && last[j] > 1e-4f && last[j] > beforeLast[j] && last[j] >= d)
                ++traces[j].peaks;
            // Has to come before last is overwritten, or both would hold the newest sample.
            beforeLast[j] = last[j];
            last[j] = d;
        }
    }
    EXPECT_NEAR(traces[0].highest, 0.15f, 1e-3f) << "the first swing reaches start + punch";
    EXPECT_NEAR(traces[0].lowest, -0.15f, 1e-3f) << "elasticity 1: as far past the start";
    EXPECT_NEAR(traces[1].lowest, -0.075f, 1e-3f) << "elasticity 0.5: half as far";
    EXPECT_NEAR(traces[2].lowest, 0.0f, 1e-6f) << "elasticity 0: never past the start";
    for (const PunchTrace& t : traces) EXPECT_EQ(t.peaks, 3) << "vibrato 3";
    for (era::GameObject* o : objects) EXPECT_EQ(o->transform.localScale, glm::vec3(1.0f));
}

TEST_F(TweenPunch, repeatedPunchesKilledWithCompleteNeverGrowTheButton) {
    era::GameObject& button = engine.createObject("Button");
    float largest = 1.0f;
    for (int click = 0; click < 20; ++click) {
        tweens().kill(button, true);  // a wiggle still running jumps to its end: the start
        EXPECT_EQ(button.transform.localScale, glm::vec3(1.0f)) << "click " << click;
        tweens().punchScale(button, glm::vec3(0.15f), 0.15f, 10, 1.0f).SetUpdate(true);
        // 1 to 3 frames are at most 0.1 s of the 0.15 s, so the next click finds the punch
        // unfinished and somewhere off the start.
        frames(1 + click % 3);
        largest = std::max(largest, button.transform.localScale.x);
    }
    // Without the kill a punch could take an already enlarged scale as its start, and the peaks
    // would climb past 1.15 click by click.
    EXPECT_LE(largest, 1.15f + 1e-5f);
    EXPECT_EQ(tweens().kill(button, true), 1);
    EXPECT_EQ(button.transform.localScale, glm::vec3(1.0f));
}

TEST_F(TweenPunch, aPunchKilledWithCompleteBeforeItsFirstUpdateChangesNothing) {
    era::GameObject& button = engine.createObject("Button");
    button.transform.localScale = {1.5f, 1.5f, 1.5f};
    int completed = 0;
    tweens().punchScale(button, glm::vec3(0.15f), 0.15f).OnComplete([&] { ++completed; });
    // No update has come, so no start value has been read yet. Completing now must settle on the
    // scale the button has, 1.5, and still run the callback.
    EXPECT_EQ(tweens().kill(button, true), 1);
    EXPECT_EQ(button.transform.localScale, glm::vec3(1.5f));
    EXPECT_EQ(completed, 1);
}

}  // namespace
}  // namespace era_tween_test
