// Copying a template: a deep copy whose inside references point at the copy,
// whose outside references stay, and which owns its lists and records.
#include "tests/engine/test_support.h"

namespace era::test {
namespace {

// Instantiates objects from a scene fixture and compares the copy with its source, with a second
// copy and with Player, an object outside the copied hierarchy. The constructor loads the scene
// into the fresh engine that EngineTest gives each test, so a test can change counters, lists and
// references without affecting the next. Probe carries the state under comparison: references, a
// list, a record and a count of Awake calls.
class TemplateCopyTest : public EngineTest {
protected:
    TemplateCopyTest() { engine.loadSceneFile(fixture("basic.scene.json")); }
    // Found before any copy: a scene object of the same name would be found first.
    GameObject& tpl() { return *engine.templateRoots().at(0); }
};

TEST_F(TemplateCopyTest, CopiesTheHierarchyAndComponentsDeeply) {
    GameObject& copy = engine.instantiate(tpl(), glm::vec3(7, 0, 0), glm::quat(1, 0, 0, 0));
    EXPECT_NE(&copy, &tpl());
    EXPECT_FALSE(copy.isTemplate);
    EXPECT_EQ(copy.name, "Enemy");
    EXPECT_EQ(copy.transform.position(), glm::vec3(7, 0, 0));
    ASSERT_EQ(copy.transform.childCount(), 1);
    GameObject& gun = copy.transform.child(0).gameObject();
    EXPECT_EQ(gun.name, "Gun");
    EXPECT_NE(&gun, &tpl().transform.child(0).gameObject());
    // The root's 7 on x plus the gun's offset of 1 on y: placing the root carries the child along.
    EXPECT_EQ(gun.transform.position(), glm::vec3(7, 1, 0));

    Probe& p = copy.RequireComponent<Probe>();
    EXPECT_NE(&p, &tpl().RequireComponent<Probe>());
    EXPECT_FLOAT_EQ(p.speed, 2.0f);
    EXPECT_EQ(p.stats->hits, 3);
    // Counters are copied with the component, so 1 means the template's 0 plus one Awake. The
    // template must still read 0 below, because copying must not wake it.
    EXPECT_EQ(p.awakes, 1) << "a copy wakes at once";
    EXPECT_EQ(gun.RequireComponent<Probe>().awakes, 1);
    EXPECT_EQ(tpl().RequireComponent<Probe>().awakes, 0);
}

TEST_F(TemplateCopyTest, ReferencesInsideTheCopyPointAtTheCopyAndOutsideOnesStay) {
    GameObject& copy = engine.instantiate(tpl());
    GameObject& gun = copy.transform.child(0).gameObject();
    GameObject* player = engine.find("Player");
    Probe& p = copy.RequireComponent<Probe>();

    EXPECT_EQ(p.other, Ref<GameObject>(gun)) << "inside the hierarchy: the copy's own child";
    EXPECT_EQ(p.peer, Ref<Probe>(player->GetComponent<Probe>())) << "outside: unchanged";
    ASSERT_EQ(p.targets.Count(), 2);
    EXPECT_EQ(p.targets[0], Ref<GameObject>(gun));
    EXPECT_EQ(p.targets[1], Ref<GameObject>(player));
    // References run both ways, root to gun through other and gun to root through peer, so the
    // remap must find targets above the holder as well as below it.
    EXPECT_EQ(gun.RequireComponent<Probe>().peer, Ref<Probe>(p)) << "a child's reference to its root";
    EXPECT_STREQ(p.other.label(), "other");

    // The template itself is untouched.
    Probe& t = tpl().RequireComponent<Probe>();
    GameObject& templateGun = tpl().transform.child(0).gameObject();
    EXPECT_EQ(t.other, Ref<GameObject>(templateGun));
    EXPECT_EQ(t.targets[0], Ref<GameObject>(templateGun));
}

TEST_F(TemplateCopyTest, ACopyOwnsItsListsAndRecordsWhileHandingOnShares) {
    Probe& t = tpl().RequireComponent<Probe>();
    Probe& a = engine.instantiate(tpl()).RequireComponent<Probe>();
    // A second copy catches sharing between copies, which a comparison with the template alone
    // would miss.
    Probe& b = engine.instantiate(tpl()).RequireComponent<Probe>();

    a.values.Add(99);
    a.stats->hits = 10;
    EXPECT_EQ(t.values.vector(), (std::vector<int>{1, 2}));
    EXPECT_EQ(b.values.vector(), (std::vector<int>{1, 2}));
    EXPECT_EQ(t.stats->hits, 3);
    EXPECT_EQ(b.stats->hits, 3);
    EXPECT_FALSE(a.values.sameAs(t.values));
    EXPECT_FALSE(a.values.sameAs(b.values));
    EXPECT_FALSE(a.stats.sameAs(b.stats));

    // Within the scene, handing a list or a record on shares it.
    Probe& player = probeAt("Player");
    player.values = a.values;
    player.stats = a.stats;
    // These changes come after the assignment, so they reach the player only if it shares the
    // storage. Had the assignment copied, the player would still hold 1, 2, 99 and 10 hits.
    a.values.Add(100);
    a.stats->hits = 11;
    EXPECT_TRUE(player.values.sameAs(a.values));
    EXPECT_EQ(player.values.vector(), (std::vector<int>{1, 2, 99, 100}));
    EXPECT_EQ(player.stats->hits, 11);
}

TEST_F(TemplateCopyTest, CopyingALiveSceneObjectRemapsTheSameWay) {
    GameObject& level = *engine.find("Level");
    Probe& original = probeAt("Level/Goal");
    // Set before the copy, so that the child holds a reference up to the root being copied.
    original.other = Ref<GameObject>(level);
    GameObject& copy = engine.instantiate(level);
    Probe& goal = copy.transform.child(0).gameObject().RequireComponent<Probe>();
    EXPECT_EQ(goal.other, Ref<GameObject>(copy));
    EXPECT_EQ(original.other, Ref<GameObject>(level));
    EXPECT_EQ(goal.awakes, original.awakes + 1) << "copied state, then its own Awake";
    // As counters are copied, 0 also shows that the original child had not been woken.
    EXPECT_EQ(copy.transform.child(1).gameObject().RequireComponent<Probe>().awakes, 0)
        << "an inactive child of the copy waits for its activation";
}

}  // namespace
}  // namespace era::test
