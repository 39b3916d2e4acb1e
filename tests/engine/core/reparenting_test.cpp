// Moving objects between parents at run time: the engine's roots follow the
// hierarchy, so finding, walking and unloading see it as it now is.
#include "tests/engine/test_support.h"

#include <algorithm>

namespace era::test {
namespace {

class ReparentingTest : public EngineTest {
protected:
    bool isRoot(const GameObject& o) const {
        const auto& roots = engine.roots();
        return std::count(roots.begin(), roots.end(), &o) == 1;
    }
};

TEST_F(ReparentingTest, ARootGivenAParentIsFoundOnlyUnderIt) {
    GameObject& stage = engine.createObject("Stage");
    GameObject& rig = engine.createObject("Rig");
    rig.transform.SetParent(&stage.transform, true);

    EXPECT_FALSE(isRoot(rig));
    EXPECT_EQ(engine.find("Rig"), nullptr);
    EXPECT_EQ(engine.find("Stage/Rig"), &rig);

    // A copy placed at the top and then parented, as a level's gate is.
    GameObject& gate = engine.instantiate(rig, nullptr);
    gate.transform.SetParent(&rig.transform, true);
    EXPECT_FALSE(isRoot(gate));
    EXPECT_EQ(engine.roots().size(), 1u);
}

TEST_F(ReparentingTest, AChildSetFreeIsARootAndGoesWithItsScene) {
    engine.loadSceneFile(fixture("basic.scene.json"));
    GameObject& holder = engine.createObject("Holder");
    GameObject& loose = engine.createObject("Loose", &holder);
    Ref<GameObject> kept = &engine.createObject("Kept", &holder);
    loose.transform.SetParent(nullptr, true);
    engine.dontDestroyOnLoad(*kept);

    EXPECT_TRUE(isRoot(loose));
    EXPECT_TRUE(isRoot(*kept)) << "listed once";
    Ref<GameObject> freed = &loose;
    engine.loadSceneFile(fixture("basic.scene.json"));
    EXPECT_FALSE(freed) << "a root of the old scene must not outlive it";
    EXPECT_TRUE(kept);
}

}  // namespace
}  // namespace era::test
