// Hierarchy queries that the engine remembers or shortcuts for speed: activeInHierarchy,
// GetComponent's type test and world matrices must answer as a fresh computation would.
#include "engine/physics/physics.h"
#include "tests/engine/test_support.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

namespace era::test {
namespace {

// Several tests here query, change something above the object, then query again, so a remembered
// answer that missed the change shows up as a wrong one.
class HierarchyTest : public EngineTest {};

// Builds Top > Middle > Leaf plus a separate root, and asks Leaf after each change. Leaf's own
// active flag is never touched, so every change in its answer has to come from an ancestor or from
// a new parent.
TEST_F(HierarchyTest, ActiveInHierarchyFollowsEveryChangeAboveTheObject) {
    GameObject& top = engine.createObject("Top");
    GameObject& middle = engine.createObject("Middle", &top);
    GameObject& leaf = engine.createObject("Leaf", &middle);
    GameObject& elsewhere = engine.createObject("Elsewhere");
    ASSERT_TRUE(leaf.activeInHierarchy());

    top.SetActive(false);
    EXPECT_FALSE(leaf.activeInHierarchy()) << "an ancestor two levels up went inactive";
    EXPECT_FALSE(middle.activeInHierarchy());
    top.SetActive(true);
    EXPECT_TRUE(leaf.activeInHierarchy());

    // Elsewhere goes inactive while Leaf is still under Middle, so this step must leave Leaf's
    // answer alone. The move that follows is then the only thing that can turn it false.
    elsewhere.SetActive(false);
    EXPECT_TRUE(leaf.activeInHierarchy()) << "an unrelated object changed";
    leaf.transform.SetParent(&elsewhere.transform);
    EXPECT_FALSE(leaf.activeInHierarchy()) << "moved under an inactive parent";
    leaf.transform.SetParent(nullptr);
    EXPECT_TRUE(leaf.activeInHierarchy()) << "moved to the root";

    // Top and Middle are both active again here, so the silent flag on Middle alone decides the
    // next two answers.
    leaf.transform.SetParent(&middle.transform);
    middle.setActiveSilently(false);
    EXPECT_FALSE(leaf.activeInHierarchy()) << "a silent change counts too";
    middle.setActiveSilently(true);
    EXPECT_TRUE(leaf.activeInHierarchy());
}

// A type that shares its base's ERA_COMPONENT name but is a type of its own.
struct LoudProbe : Probe {};

// Each object holds one probe, collider or body, so a type that is found on one object is asked
// for and missed on another. An answer remembered per type alone, or per object alone, would be
// wrong somewhere in the list.
TEST_F(HierarchyTest, GetComponentTellsTypesApartWhateverWasAskedBefore) {
    GameObject& box = engine.createObject("Box");
    BoxCollider& collider = box.AddComponent<BoxCollider>();
    GameObject& body = engine.createObject("Body");
    Rigidbody& rigidbody = body.AddComponent<Rigidbody>();
    GameObject& plain = engine.createObject("Plain");
    Probe& probe = plain.AddComponent<Probe>();
    GameObject& loud = engine.createObject("Loud");
    LoudProbe& loudProbe = loud.AddComponent<LoudProbe>();

    // Twice round, so the second answers come from what the first ones remembered.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(box.GetComponent<Collider>(), &collider) << "found through its base";
        EXPECT_EQ(box.GetComponent<BoxCollider>(), &collider);
        EXPECT_EQ(box.GetComponent<Rigidbody>(), nullptr);
        EXPECT_EQ(body.GetComponent<Collider>(), nullptr);
        EXPECT_EQ(body.GetComponent<Rigidbody>(), &rigidbody);
        // LoudProbe inherits Probe's ERA_COMPONENT name, so a test by name alone would return the
        // plain Probe here. Asking for the derived type first also checks that this miss does not
        // spoil the hit for Probe on the next line.
        EXPECT_EQ(plain.GetComponent<LoudProbe>(), nullptr) << "a base is not its derived type";
        EXPECT_EQ(plain.GetComponent<Probe>(), &probe);
        EXPECT_EQ(loud.GetComponent<Probe>(), &loudProbe);
        EXPECT_EQ(loud.GetComponent<LoudProbe>(), &loudProbe);
        // The const reference selects the const lookup, and the const-qualified type asked for
        // must still match the same BoxCollider through its base.
        const GameObject& constBox = box;
        EXPECT_EQ(constBox.GetComponent<const Collider>(), &collider);
    }
}

// The scales are uneven, one is negative, and rotated children sit below them, which gives shear.
// A shortcut that combined positions, rotations and scales separately would lose it; only the full
// matrix product matches.
TEST_F(HierarchyTest, WorldMatrixIsTheProductOfTheLocalTranslateRotateScaleMatrices) {
    GameObject& root = engine.createObject("Root");
    GameObject& arm = engine.createObject("Arm", &root);
    GameObject& hand = engine.createObject("Hand", &arm);
    root.transform.localPosition = {1.5f, -2.0f, 30.25f};
    root.transform.localRotation = Transform::fromEuler({10.0f, 200.0f, -35.0f});
    root.transform.localScale = {2.0f, 0.5f, -1.0f};
    arm.transform.localPosition = {0.3f, 0.7f, -0.1f};
    arm.transform.localRotation = Transform::fromEuler({-80.0f, 15.0f, 5.0f});
    arm.transform.localScale = {1.0f, 3.0f, 0.25f};
    hand.transform.localPosition = {-4.0f, 0.0f, 2.0f};
    hand.transform.localRotation = Transform::fromEuler({33.0f, -64.0f, 120.0f});

    // glm multiplies each new step on the right, so a point is scaled first, then rotated, then
    // translated.
    auto local = [](const Transform& t) {
        return glm::scale(glm::translate(glm::mat4(1.0f), t.localPosition) * glm::toMat4(t.localRotation),
                          t.localScale);
    };
    // With column vectors the rightmost matrix acts first: a point in Hand's space goes through
    // Hand, then Arm, then Root.
    const glm::mat4 expected = local(root.transform) * local(arm.transform) * local(hand.transform);
    const glm::mat4 world = hand.transform.localToWorldMatrix();
    // Compared with a tolerance because grouping the product differently, such as root * (arm *
    // hand), rounds differently in floats. glm indexes the column first, then the row.
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            EXPECT_NEAR(world[c][r], expected[c][r], 1e-5f) << "column " << c << " row " << r;
        }
    }
    // A single local matrix has no grouping to choose, so this one must match to the last bit.
    EXPECT_EQ(hand.transform.localMatrix(), local(hand.transform));
}

// A stamp marks a span in which poses are taken as fixed, so matrices worked out under it can be
// shared. The direct call without a stamp serves as the reference answer both before and after the
// move.
TEST_F(HierarchyTest, StampedWorldMatrixEqualsTheDirectOneAndANewStampSeesAMove) {
    GameObject& root = engine.createObject("Root");
    GameObject& left = engine.createObject("Left", &root);
    GameObject& right = engine.createObject("Right", &root);
    root.transform.localPosition = {0.1f, 0.2f, 0.3f};
    root.transform.localRotation = Transform::fromEuler({17.0f, -43.0f, 71.0f});
    root.transform.localScale = {1.5f, 0.75f, 2.0f};
    left.transform.localPosition = {-1.0f, 2.0f, 0.5f};
    right.transform.localRotation = Transform::fromEuler({90.0f, 0.0f, 12.0f});

    // Left is asked first, which works out Root's matrix under this stamp; Right then asks under
    // the same stamp.
    uint64_t stamp = Transform::newPoseStamp();
    EXPECT_EQ(left.transform.localToWorldMatrix(stamp), left.transform.localToWorldMatrix());
    EXPECT_EQ(right.transform.localToWorldMatrix(stamp), right.transform.localToWorldMatrix())
        << "the second child reuses the root's remembered matrix";

    // The position is written straight into the field, so the new stamp has to be taken after the
    // write. Asking with the earlier stamp could return the matrix from before the move.
    root.transform.localPosition.x += 10.0f;
    stamp = Transform::newPoseStamp();
    EXPECT_EQ(right.transform.localToWorldMatrix(stamp), right.transform.localToWorldMatrix());
    // Right sets only a rotation, so its world translation, column 3, is Root's own: 0.1 + 10 =
    // 10.1.
    EXPECT_FLOAT_EQ(right.transform.localToWorldMatrix(stamp)[3].x, 10.1f);
}

}  // namespace
}  // namespace era::test
