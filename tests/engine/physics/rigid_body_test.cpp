// Rigid bodies: gravity, the ground, force modes, kinematic bodies, free children.
#include "physics_test_support.h"

#include <gtest/gtest.h>

#include <glm/gtx/quaternion.hpp>

using namespace era;
using era::test::PhysicsScene;

namespace {

// Checks Rigidbody motion against hand-computed physics: free fall, resting and sliding contact,
// force modes, off-centre kicks, and bodies that switch from kinematic to free. Each test builds
// its own PhysicsScene, whose body() sets both drags to zero, then advances whole frames and
// compares positions and velocities with the expected values. Where one effect has to be seen
// alone, gravity is off and there is no floor.
TEST(RigidbodyGravity, FallsHalfGTSquaredThenRestsOnTheGround) {
    PhysicsScene s;
    s.floor();
    GameObject& crate = s.box("Crate", {0, 10, 0});
    Rigidbody& b = s.body(crate);

    s.run(1.0);
    float fallen = 10.0f - crate.transform.position().y;
    // 0.5 * 9.81 * 1 s squared is 4.905, so the crate is near y = 5.1 and still clear of the
    // floor. The tolerance covers integrating in steps instead of continuously.
    EXPECT_NEAR(fallen, 0.5f * 9.81f, 0.15f);
    EXPECT_NEAR(b.velocity.y, -9.81f, 0.15f);

    // From y = 10 the bottom face has 9.5 to fall, about 1.4 s, which leaves some 2.6 s to settle.
    s.run(3.0);
    EXPECT_NEAR(crate.transform.position().y, 0.5f, 0.02f) << "its bottom face on the floor's top";
    EXPECT_LT(glm::length(b.velocity), 0.05f);
    EXPECT_LT(glm::length(b.angularVelocity), 0.05f);
}

TEST(RigidbodyGround, LandingTiltedSettlesFlatAndSlidingStops) {
    PhysicsScene s;
    s.floor();
    GameObject& crate = s.box("Crate", {0, 2, 0});
    crate.transform.setRotation(Transform::fromEuler({0, 0, 30}));
    Rigidbody& b = s.body(crate);
    b.velocity = {4, 0, 0};
    b.angularDrag = 0.5f;

    s.run(5.0);

    glm::vec3 up = crate.transform.up();
    // Resting on one of its faces: some local axis points straight up.
    float alignment = std::max({std::abs(up.y), std::abs(crate.transform.right().y),
                                std::abs(crate.transform.forward().y)});
    // 0.99 is the cosine of about 8 degrees. Taking the largest of the three axes allows the crate
    // to tip onto another face before it rests.
    EXPECT_GT(alignment, 0.99f);
    EXPECT_NEAR(crate.transform.position().y, 0.5f, 0.03f);
    EXPECT_LT(glm::length(b.velocity), 0.05f) << "friction stopped the slide";
    // Unslowed, 4 units/s for 5 s would carry it to x = 20.
    EXPECT_LT(crate.transform.position().x, 10.0f);
}

TEST(RigidbodyKinematic, IgnoresGravityAndImpulses) {
    PhysicsScene s;
    GameObject& o = s.box("Runner", {1, 2, 3}, glm::vec3(1), true);
    Rigidbody& b = s.body(o, true, true);
    b.AddForce({0, 100, 0}, ForceMode::Impulse);
    b.AddForce({0, 100, 0}, ForceMode::Force);

    s.run(0.5);

    EXPECT_EQ(o.transform.position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(b.velocity, glm::vec3(0));
    // A kick given while kinematic does not wait for the body to go free.
    b.isKinematic = false;
    // With gravity off, a velocity after the release could come only from a kick that had been
    // stored.
    b.useGravity = false;
    s.run(0.1);
    EXPECT_EQ(b.velocity, glm::vec3(0));
}

struct ForceCase {
    ForceMode mode;
    float expectedSpeed;  // after one 0.02 s step, for 4 N (or 4 m/s, 4 m/s^2) on 2 kg
};

class RigidbodyForceModes : public ::testing::TestWithParam<ForceCase> {};

TEST_P(RigidbodyForceModes, OneStepChangesVelocityByModeAndScalesWithTheForce) {
    PhysicsScene s;
    // Step and frame are equally long, so one frame runs one fixed step.
    s.engine.time.fixedDeltaTime = 0.02f;
    Rigidbody& once = s.body(s.box("Once", {0, 0, 0}), false, false);
    Rigidbody& twice = s.body(s.box("Twice", {0, 0, 10}), false, false);
    once.mass = twice.mass = 2.0f;
    once.AddForce({4, 0, 0}, GetParam().mode);
    twice.AddForce({8, 0, 0}, GetParam().mode);

    s.engine.frame(0.02);
    EXPECT_NEAR(once.velocity.x, GetParam().expectedSpeed, 1e-5f);
    EXPECT_NEAR(twice.velocity.x, 2.0f * GetParam().expectedSpeed, 1e-5f);
    // Forces act for one step only; kicks are not given again.
    s.engine.frame(0.02);
    EXPECT_NEAR(once.velocity.x, GetParam().expectedSpeed, 1e-5f);
}

// Worked out for 4 on 2 kg over 0.02 s: an impulse is divided by the mass, 4 / 2 = 2; a velocity
// change is taken as it is, 4; a force gives 4 / 2 * 0.02 = 0.04; an acceleration ignores the
// mass, 4 * 0.02 = 0.08.
INSTANTIATE_TEST_SUITE_P(Rigidbody, RigidbodyForceModes,
                         ::testing::Values(ForceCase{ForceMode::Impulse, 2.0f},
                                           ForceCase{ForceMode::VelocityChange, 4.0f},
                                           ForceCase{ForceMode::Force, 0.04f},
                                           ForceCase{ForceMode::Acceleration, 0.08f}));

TEST(RigidbodyImpulse, OffCentreKickSpinsACentredOneDoesNot) {
    PhysicsScene s;
    Rigidbody& centred = s.body(s.box("Centred", {0, 0, 0}), false, false);
    Rigidbody& offCentre = s.body(s.box("OffCentre", {5, 0, 0}), false, false);
    centred.AddForceAtPosition({0, 0, 3}, {0, 0, 0}, ForceMode::Impulse);
    // The point is in world space: 0.5 above this box's centre, while the other box is hit right
    // at its centre.
    offCentre.AddForceAtPosition({0, 0, 3}, {5, 0.5f, 0}, ForceMode::Impulse);

    s.engine.frame(1.0 / 30);

    EXPECT_EQ(centred.angularVelocity, glm::vec3(0));
    EXPECT_NEAR(centred.velocity.z, 3.0f, 1e-5f);
    EXPECT_NEAR(offCentre.velocity.z, 3.0f, 1e-5f);
    // A push forward above the centre turns it forward about +x: r x f = (0.5 y) x (3 z).
    EXPECT_GT(offCentre.angularVelocity.x, 1.0f);
    EXPECT_NEAR(offCentre.angularVelocity.y, 0.0f, 1e-5f);
    EXPECT_GT(glm::angle(offCentre.transform().rotation()), 0.01f);
}

TEST(RigidbodyHierarchy, FreeChildMovesInWorldSpaceWhateverItsParentDoes) {
    PhysicsScene s;
    GameObject& runner = s.engine.createObject("Runner");
    s.body(runner, true, false);
    GameObject& bone = s.box("Bone", {0, 5, 0}, glm::vec3(0.3f), false, &runner);
    Rigidbody& b = s.body(bone, true, false);

    // While kinematic it rides along.
    runner.transform.setPosition({0, 0, 2});
    s.run(0.1);
    EXPECT_NEAR(bone.transform.position().z, 2.0f, 1e-5f);

    b.isKinematic = false;
    b.velocity = {1, 0, 0};
    for (int frame = 0; frame < 30; ++frame) {
        // Moving the parent would drag the child's world pose along, so the simulation has to keep
        // the free bone where physics has it. By the last frame the runner is at z = 16.5, turned
        // by 290 degrees.
        runner.transform.setPosition({0, 0, 2.0f + 0.5f * static_cast<float>(frame)});
        runner.transform.setRotation(Transform::fromEuler({0, 10.0f * static_cast<float>(frame), 0}));
        s.engine.frame(1.0 / 30);
    }
    glm::vec3 p = bone.transform.position();
    EXPECT_NEAR(p.x, 1.0f, 0.02f);
    EXPECT_NEAR(p.y, 5.0f, 1e-3f);
    EXPECT_NEAR(p.z, 2.0f, 1e-3f);
    EXPECT_NEAR(glm::angle(bone.transform.rotation()), 0.0f, 1e-3f);

    // Game code placing it is a teleport, not something the simulation undoes.
    bone.transform.setPosition({7, 7, 7});
    // Left at 1 unit/s, the bone would drift 0.033 in the frame, past the tolerance.
    b.velocity = glm::vec3(0);
    s.engine.frame(1.0 / 30);
    EXPECT_NEAR(glm::distance(bone.transform.position(), glm::vec3(7)), 0.0f, 1e-3f);
}

}  // namespace
