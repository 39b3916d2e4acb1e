// Joints: a chain holds together in flight and lands; a kinematic end holds, a free end swings.
#include "physics_test_support.h"

#include <gtest/gtest.h>

#include <glm/gtx/quaternion.hpp>

using namespace era;
using era::test::PhysicsScene;

namespace {

float anchorGap(const Joint& j) {
    glm::vec3 a = j.transform().TransformPoint(j.anchor);
    glm::vec3 b = j.connectedBody->transform().TransformPoint(j.connectedAnchor);
    return glm::distance(a, b);
}

// Three bones stacked below a kinematic runner, each hanging from the one above
// by its top face, as a ragdoll is built.
struct Chain : PhysicsScene {
    GameObject& runner = engine.createObject("Runner");
    std::vector<Rigidbody*> bones;
    std::vector<Joint*> joints;

    Chain() {
        floor();
        body(runner, true, false);
        runner.transform.setPosition({0, 0, 0});
        GameObject* parent = &runner;
        for (int i = 0; i < 3; ++i) {
            GameObject& bone = box("Bone " + std::to_string(i), {0, 3.0f - 0.6f * static_cast<float>(i), 0},
                                   {0.3f, 0.5f, 0.3f}, false, parent);
            Rigidbody& b = body(bone, true, true);
            b.drag = 0.05f;
            b.angularDrag = 0.5f;
            if (!bones.empty()) {
                Joint& j = bone.AddComponent<Joint>();
                j.connectedBody = bones.back();
                j.anchor = {0, 0.3f, 0};
                joints.push_back(&j);
            }
            bones.push_back(&b);
            parent = &bone;
        }
    }
    float worstGap() const {
        float worst = 0;
        for (const Joint* j : joints) worst = std::max(worst, anchorGap(*j));
        return worst;
    }
};

TEST(JointChain, StaysTogetherAfterABigImpulseAndLandsOnTheGround) {
    Chain s;
    s.run(0.2);
    ASSERT_TRUE((*s.joints.begin())->configured);
    EXPECT_LT(s.worstGap(), 1e-4f) << "auto-configured to hold the current placement";
    // Kinematic bones ride along with the runner.
    s.runner.transform.setPosition({0, 0, 3});
    s.run(0.1);
    EXPECT_NEAR(s.bones[2]->transform().position().z, 3.0f, 1e-4f);
    EXPECT_LT(s.worstGap(), 1e-4f);

    // The game's ragdoll kick: each bone pushed along its offset from a point behind.
    glm::vec3 from = s.runner.transform.position() + glm::vec3(0, 2.5f, -1);
    for (Rigidbody* b : s.bones) {
        b->isKinematic = false;
        b->AddForce(8.0f * (b->transform().position() - from), ForceMode::Impulse);
    }
    float worst = 0;
    float turned = 0;
    for (int frame = 0; frame < 150; ++frame) {
        s.engine.frame(1.0 / 30);
        s.runner.transform.setPosition({0, 0, 3});  // the runner stays put
        worst = std::max(worst, s.worstGap());
        turned = std::max(turned, glm::angle(s.bones[0]->transform().rotation()));
    }

    EXPECT_LT(worst, 0.05f);
    EXPECT_GT(turned, 0.3f) << "the figure tumbles";
    for (Rigidbody* b : s.bones) {
        glm::vec3 p = b->transform().position();
        EXPECT_GT(p.z, 10.0f) << "flew away from the runner";
        EXPECT_GT(p.y, 0.1f) << "above the floor";
        EXPECT_LT(p.y, 0.6f) << "lying on the floor";
        EXPECT_LT(glm::length(b->velocity), 0.3f);
    }
}

TEST(JointPendulum, KinematicEndHoldsAndTheFreeEndSwings) {
    PhysicsScene s;
    GameObject& pivot = s.box("Pivot", {0, 5, 0}, glm::vec3(0.2f));
    s.body(pivot, true, true);
    GameObject& bob = s.box("Bob", {1, 5, 0}, glm::vec3(0.2f));
    s.body(bob);
    Joint& j = bob.AddComponent<Joint>();
    j.connectedBody = pivot.GetComponent<Rigidbody>();
    j.anchor = {-1, 0, 0};  // the bob hangs from the pivot's centre on a 1 m arm

    float lowest = 5.0f;
    float fastest = 0.0f;
    for (int frame = 0; frame < 30; ++frame) {
        s.engine.frame(1.0 / 30);
        lowest = std::min(lowest, bob.transform.position().y);
        fastest = std::max(fastest, glm::length(bob.GetComponent<Rigidbody>()->velocity));
        EXPECT_NEAR(glm::distance(bob.transform.position(), glm::vec3(0, 5, 0)), 1.0f, 0.02f);
    }
    EXPECT_EQ(pivot.transform.position(), glm::vec3(0, 5, 0));
    EXPECT_LT(lowest, 4.2f) << "swung down most of the way";
    EXPECT_GT(fastest, 3.0f) << "the correction became velocity: about sqrt(2 g) at the bottom";
}

}  // namespace
