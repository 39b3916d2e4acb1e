// Lifecycle: Awake at creation, Start once before the first Update in execution
// order, waking at first activation, deferred destroys of whole hierarchies.
#include "tests/engine/test_support.h"

namespace era::test {
namespace {

using ::testing::ElementsAre;

class LifecycleTest : public EngineTest {};

// The counters give the totals and the journal gives the order: Start falls in the first of the
// three frames, ahead of that frame's update, and does not come back in the other two.
TEST_F(LifecycleTest, AwakeAtCreationStartOnceBeforeTheFirstUpdate) {
    Probe& p = probe("A");
    EXPECT_EQ(p.awakes, 1);
    EXPECT_EQ(p.starts, 0);
    frames(3);
    EXPECT_EQ(p.awakes, 1);
    EXPECT_EQ(p.starts, 1);
    EXPECT_EQ(p.updates, 3);
    EXPECT_THAT(journal(), ElementsAre("A.awake", "A.start", "A.update", "A.update", "A.update"));
}

TEST_F(LifecycleTest, StartsInExecutionOrderThenCreationOrder) {
    probe("First");
    probe("Second");
    // The order is set after the probe has been created and woken, so it can affect only the
    // starts and updates. Clearing the journal drops the three awake entries before the
    // comparison.
    probe("Manager").order = -100;  // created last, starts first
    journal().clear();
    frames(1);
    // First and Second share the default order, so creation order breaks their tie. All starts
    // come before any update, rather than each object starting and updating in turn.
    EXPECT_THAT(journal(), ElementsAre("Manager.start", "First.start", "Second.start",
                                       "Manager.update", "First.update", "Second.update"));
}

TEST_F(LifecycleTest, ObjectsInstantiatedDuringStartStartInTheSameFrameBeforeAnyUpdate) {
    GameObject& tpl = engine.createObject("Spawn");
    // Must be set before the component is added: on an ordinary active object AddComponent runs
    // Awake at once, and the count below would be 1.
    tpl.isTemplate = true;
    tpl.AddComponent<Probe>();
    EXPECT_EQ(tpl.GetComponent<Probe>()->awakes, 0) << "templates never run";

    Probe& spawner = probe("Spawner");
    // The copy is made while the frame is still handing out starts. It wakes inside the
    // instantiate call, and its Start joins the same round, so it also gets this frame's update.
    spawner.onStart = [&](Probe&) { engine.instantiate(tpl); };
    journal().clear();
    frames(1);
    EXPECT_THAT(journal(), ElementsAre("Spawner.start", "Spawn.awake", "Spawn.start",
                                       "Spawner.update", "Spawn.update"));
}

TEST_F(LifecycleTest, AnInactiveObjectWakesAndStartsAtItsFirstActivation) {
    GameObject& parent = engine.createObject("Parent");
    // Parent is inactive before Child and its Probe exist, so adding the component finds an object
    // that is inactive in the hierarchy and Awake is held back.
    parent.SetActive(false);
    GameObject& child = engine.createObject("Child", &parent);
    Probe& p = child.AddComponent<Probe>();

    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInHierarchy()) << "active in hierarchy follows the parent";
    frames(2);
    EXPECT_EQ(p.awakes, 0);
    EXPECT_EQ(p.starts, 0);
    EXPECT_EQ(p.updates, 0);

    // The wake happens inside SetActive, before any frame runs, while Start still waits for the
    // next frame.
    parent.SetActive(true);
    EXPECT_TRUE(child.activeInHierarchy());
    EXPECT_EQ(p.awakes, 1) << "Awake runs at the activation itself";
    frames(1);
    EXPECT_EQ(p.starts, 1);
    EXPECT_EQ(p.updates, 1);

    // Deactivating stops frame steps; reactivating does not wake or start again.
    parent.SetActive(false);
    // The two frames spent inactive add nothing, so the single frame after reactivation brings the
    // updates from 1 to 2.
    frames(2);
    EXPECT_EQ(p.updates, 1);
    parent.SetActive(true);
    frames(1);
    EXPECT_EQ(p.awakes, 1);
    EXPECT_EQ(p.starts, 1);
    EXPECT_EQ(p.updates, 2);
}

TEST_F(LifecycleTest, ASceneObjectCreatedInactiveWakesAtActivation) {
    engine.loadSceneFile(fixture("basic.scene.json"));
    Probe& hidden = probeAt("Level/Hidden");
    frames(1);
    EXPECT_EQ(hidden.awakes, 0);
    engine.find("Level/Hidden")->SetActive(true);
    EXPECT_EQ(hidden.awakes, 1);
    frames(1);
    EXPECT_EQ(hidden.starts, 1);
    EXPECT_EQ(hidden.updates, 1);
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrameAndTakesTheHierarchy) {
    GameObject& root = engine.createObject("Root");
    Probe& child = probe("Child", &root);
    Probe& grandchild = probe("Grandchild", &child.gameObject());
    Probe& killer = probe("Killer");
    // The three objects are gone after the frame, so the plain references to them must not be used
    // from then on; the handles can still be asked.
    Ref<GameObject> rootRef(root), childRef(child.gameObject());
    Ref<Probe> grandchildRef(grandchild);
    // Counted with all four objects alive. Root, Child and Grandchild leave, which gives before -
    // 3, and Killer stays as the only root.
    const size_t before = engine.objectCount();

    bool seenDuringFrame = false;
    killer.onUpdate = [&](Probe& self) {
        // The counter already reads 1 when the hook runs in the first update, so the destroy is
        // requested exactly once.
        if (self.updates != 1) return;
        engine.destroy(root);
        seenDuringFrame = rootRef && childRef && grandchildRef;
    };
    frames(1);
    EXPECT_TRUE(seenDuringFrame) << "objects live on until the frame ends";
    EXPECT_FALSE(rootRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(grandchildRef);
    EXPECT_EQ(engine.find("Root"), nullptr);
    EXPECT_EQ(engine.objectCount(), before - 3);
    EXPECT_EQ(engine.roots().size(), 1u);
}

// Child sits at index 0 ahead of Sibling. Once it has gone, Sibling must have moved down to index
// 0, with no empty entry left in the parent's list.
TEST_F(LifecycleTest, DestroyingAChildDetachesItFromItsLivingParent) {
    GameObject& parent = engine.createObject("Parent");
    GameObject& child = engine.createObject("Child", &parent);
    engine.createObject("Sibling", &parent);
    engine.destroy(child);
    frames(1);
    ASSERT_EQ(parent.transform.childCount(), 1);
    EXPECT_EQ(parent.transform.child(0).gameObject().name, "Sibling");
}

}  // namespace
}  // namespace era::test
