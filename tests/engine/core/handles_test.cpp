// Handles: Ref<T> reads empty once its object is gone, whatever reuses the slot.
#include "tests/engine/test_support.h"

namespace era::test {
namespace {

class HandlesTest : public EngineTest {};

TEST_F(HandlesTest, RefReadsEmptyAfterTheEndOfFrameDestroyAndAfterTheSlotIsReused) {
    GameObject& doomed = engine.createObject("Doomed");
    Ref<GameObject> ref(doomed);
    const uint32_t slot = doomed.slot();

    engine.destroy(doomed);
    EXPECT_TRUE(ref) << "destroy is deferred to the end of the frame";
    EXPECT_EQ(ref->name, "Doomed");
    frames(1);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(ref == nullptr);
    EXPECT_EQ(ref.get(), nullptr);

    // The freed slot goes to a later object; the old handle must not see it.
    GameObject* reuser = nullptr;
    for (int i = 0; i < 64 && !reuser; ++i) {
        GameObject& o = engine.createObject("New " + std::to_string(i));
        if (o.slot() == slot) reuser = &o;
    }
    ASSERT_NE(reuser, nullptr) << "the slot table never reused the freed slot";
    EXPECT_FALSE(ref);
    EXPECT_NE(ref, Ref<GameObject>(reuser));
}

TEST_F(HandlesTest, RefsToComponentsEmptyWithTheirObject) {
    Probe& p = probe("Holder");
    Ref<Probe> ref(p);
    Ref<Component> base(ref);
    engine.destroy(p.gameObject());
    frames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(base);
    EXPECT_EQ(ref, base) << "two empty handles compare equal";
}

std::string missingMessage(const Ref<GameObject>& ref) {
    try {
        (void)ref->name;
    } catch (const MissingReference& e) {
        return e.what();
    }
    return "(no exception)";
}

TEST_F(HandlesTest, DereferencingAnEmptyRefThrowsMissingReferenceNamingTheField) {
    BuiltScene built = buildSceneText(R"({"scene": "Refs", "objects": [
        {"name": "Holder", "components": [{"type": "Probe", "other": "Target"}]},
        {"name": "Unset", "components": [{"type": "Probe"}]},
        {"name": "Target"}]})",
                                      "refs.scene.json", registry);
    Probe& holder = built.roots[0]->RequireComponent<Probe>();
    Probe& unset = built.roots[1]->RequireComponent<Probe>();
    ASSERT_TRUE(holder.other);
    EXPECT_EQ(holder.other->name, "Target");

    // The target goes away: the handle names the field it was loaded into.
    built.objects.pop_back();
    EXPECT_EQ(missingMessage(holder.other), "missing reference other");
    // A field the file left out is still labelled.
    EXPECT_EQ(missingMessage(unset.other), "missing reference other");
    // Game code clearing the field keeps the label.
    holder.other = nullptr;
    EXPECT_EQ(missingMessage(holder.other), "missing reference other");
    Ref<GameObject> unlabelled;
    EXPECT_THROW((void)*unlabelled, MissingReference);
}

// The singleton idiom of the game's managers.
struct Manager : Component {
    ERA_COMPONENT(Manager)
    static inline Ref<Manager> instance;
    int state = 0;
    template <class V>
    void visit(V& v) {
        v("state", state);
    }
    void Awake() override { instance = this; }
};

TEST_F(HandlesTest, StaticInstanceReadsEmptyAfterASceneReload) {
    registry.add<Manager>();
    Manager::instance.reset();
    engine.loadSceneFile(fixture("manager.scene.json"));
    ASSERT_TRUE(Manager::instance);
    Ref<Manager> first = Manager::instance;
    first->state = 7;

    // Reloading the same scene: the old manager is gone, the new one took over.
    engine.LoadScene("Managed");
    frames(1);
    EXPECT_FALSE(first);
    ASSERT_TRUE(Manager::instance);
    EXPECT_EQ(Manager::instance->state, 0);

    // A scene without a manager leaves nothing to dangle.
    engine.loadSceneFile(fixture("basic.scene.json"));
    EXPECT_FALSE(Manager::instance);
    EXPECT_THROW(Manager::instance->state = 1, MissingReference);
}

}  // namespace
}  // namespace era::test
