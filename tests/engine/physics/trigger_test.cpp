// Trigger contacts: who takes part, when an enter is reported, and faults in callbacks.
#include "physics_test_support.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

using namespace era;
using era::test::PhysicsScene;
using era::test::TriggerRecorder;

namespace {

// Checks when Physics reports OnTriggerEnter, using TriggerRecorder components that list the
// callbacks they get. A contact counts when two colliders overlap, at least one is a trigger, at
// least one belongs to a body, and both are enabled on active objects; both sides then hear of it
// once until it ends. Tests place boxes, step the engine and read the lists, some with a reaction
// that destroys an object or notes the time. Others cover fast movers that pass a trigger between
// two positions, and a callback that throws.
enum class Body { None, Kinematic, Free };

struct TriggerCase {
    const char* name;
    bool moverTrigger;
    Body moverBody;
    bool volumeTrigger;
    Body volumeBody;
    bool volumeActive;
    bool volumeColliderEnabled;
    bool contact;
};

class TriggerContacts : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(TriggerContacts, OverlapIsReportedToBothSidesOnlyWhenItCounts) {
    const TriggerCase& c = GetParam();
    PhysicsScene s;
    GameObject& mover = s.box("Mover", {0, 0, 0}, glm::vec3(1), c.moverTrigger);
    // Unit boxes with centres 0.5 apart overlap by half, so the outcome rests on the case's flags
    // and bodies.
    GameObject& volume = s.box("Volume", {0.5f, 0, 0}, glm::vec3(1), c.volumeTrigger);
    auto setBody = [&](GameObject& o, Body b) {
        if (b != Body::None) s.body(o, b == Body::Kinematic, false);
    };
    setBody(mover, c.moverBody);
    setBody(volume, c.volumeBody);
    auto& moverEars = mover.AddComponent<TriggerRecorder>();
    auto& volumeEars = volume.AddComponent<TriggerRecorder>();
    volume.GetComponent<BoxCollider>()->enabled = c.volumeColliderEnabled;
    volume.SetActive(c.volumeActive);

    s.run(0.3);

    if (c.contact) {
        // Comparing the whole list also shows there was no second report during the 0.3 s of
        // overlap.
        EXPECT_EQ(moverEars.hits, std::vector<std::string>{"Volume"});
        EXPECT_EQ(volumeEars.hits, std::vector<std::string>{"Mover"});
        EXPECT_TRUE(moverEars.currentWasMe);
    } else {
        EXPECT_TRUE(moverEars.hits.empty());
        EXPECT_TRUE(volumeEars.hits.empty());
    }
}

// The first five rows vary which side is the trigger and what kind of body is present; the last
// four each take away one condition. The row names become part of the test names, so they must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Trigger, TriggerContacts,
    ::testing::Values(
        TriggerCase{"TriggerVsTrigger", true, Body::Kinematic, true, Body::None, true, true, true},
        TriggerCase{"TriggerVsSolid", true, Body::Kinematic, false, Body::None, true, true, true},
        TriggerCase{"SolidBodyVsTrigger", false, Body::Kinematic, true, Body::None, true, true, true},
        TriggerCase{"TwoBodies", true, Body::Kinematic, true, Body::Kinematic, true, true, true},
        TriggerCase{"FreeBody", true, Body::Free, true, Body::None, true, true, true},
        TriggerCase{"NoRigidbody", true, Body::None, true, Body::None, true, true, false},
        TriggerCase{"NoTrigger", false, Body::Kinematic, false, Body::None, true, true, false},
        TriggerCase{"InactiveObject", true, Body::Kinematic, true, Body::None, false, true, false},
        TriggerCase{"DisabledCollider", true, Body::Kinematic, true, Body::None, true, false, false}),
    [](const ::testing::TestParamInfo<TriggerCase>& info) { return std::string(info.param.name); });

// A runner with its body on the root and its volume on a child, as the game builds it.
struct RunnerScene : PhysicsScene {
    // Members are initialised in this order: the volume needs the runner as its parent, and the
    // body and recorder are added to the runner.
    GameObject& runner = engine.createObject("Runner");
    GameObject& volume = box("RunnerVolume", {0, 0, 0}, glm::vec3(1), true, &runner);
    Rigidbody& runnerBody = body(runner, true, false);
    TriggerRecorder& runnerEars = runner.AddComponent<TriggerRecorder>();

    void moveTo(float z) { runner.transform.setPosition({0, 0, z}); }
};

TEST(TriggerEnter, FiresOnceWhileOverlappingAndAgainAfterLeavingOrReactivating) {
    RunnerScene s;
    // Spans z 4 to 6. The runner's volume reaches 0.5 either way: clear of it at z = 0, inside at
    // 5, and covering 4 to 5 when placed at 4.5.
    GameObject& checkpoint = s.box("CheckPoint 1", {0, 0, 5}, glm::vec3(2), true);
    auto& volumeEars = s.volume.AddComponent<TriggerRecorder>();

    s.run(0.2);
    EXPECT_TRUE(s.runnerEars.hits.empty());
    s.moveTo(5);
    s.run(0.5);
    EXPECT_EQ(s.runnerEars.hits.size(), 1u) << "the body's object hears of its child's contact";
    EXPECT_EQ(volumeEars.hits.size(), 1u);
    // Staying away for a few frames ends the contact, so the next overlap counts as new.
    s.moveTo(0);
    s.run(0.1);
    s.moveTo(4.5f);
    s.run(0.1);
    EXPECT_EQ(s.runnerEars.hits.size(), 2u);
    checkpoint.SetActive(false);
    s.run(0.1);
    checkpoint.SetActive(true);
    s.run(0.1);
    EXPECT_EQ(s.runnerEars.hits.size(), 3u);
    EXPECT_EQ(s.runnerEars.hits.back(), "CheckPoint 1");
}

TEST(TriggerEnter, HappensOnTheFixedStepInScaledTime) {
    PhysicsScene s;
    s.engine.time.timeScale = 0.5f;
    s.engine.time.fixedDeltaTime = 0.01f;
    GameObject& mover = s.box("Mover", {0, 0, 0}, glm::vec3(1), true);
    Rigidbody& b = s.body(mover, false, false);
    b.velocity = {2, 0, 0};
    auto& ears = mover.AddComponent<TriggerRecorder>();
    // Overlap starts once the mover's front passes x = 2.505: x > 2.005, the 101st step.
    s.box("Volume", {3.005f, 0, 0}, glm::vec3(1), true);
    // Each step moves 2 * 0.01 = 0.02, and 2.005 / 0.02 is 100.25, hence step 101 at scaled 1.01
    // s. That is 2.02 s of real time, between the ends of frame 60 (2.0 s) and frame 61 (2.0333
    // s).
    double realAtHit = -1;
    ears.react = [&](Collider&) { realAtHit = s.engine.time.unscaledTime; };

    s.run(3.0);

    ASSERT_EQ(ears.hits.size(), 1u);
    EXPECT_NEAR(ears.fixedTimes[0], 1.01, 1e-4);
    // Half speed: scaled 1.01 s is reached in the frame that ends at real 2.0333 s.
    EXPECT_NEAR(realAtHit, 61.0 / 30.0, 1e-6);
}

TEST(TriggerEnter, CheckpointDestroyedInTheCallbackIsReportedOnce) {
    RunnerScene s;
    s.engine.time.fixedDeltaTime = 0.004f;  // several steps in each frame
    GameObject& checkpoint = s.box("CheckPoint", {0, 0, 0}, glm::vec3(2), true);
    checkpoint.tag = "CheckPoint";
    int checkpointHeard = 0;
    // Counted in a local, because this recorder is destroyed along with the checkpoint.
    checkpoint.AddComponent<TriggerRecorder>().react = [&](Collider&) { ++checkpointHeard; };
    s.runnerEars.react = [&](Collider& other) {
        if (other.gameObject().CompareTag("CheckPoint")) engine().destroy(other.gameObject());
    };

    // At 0.004 s a step this frame holds eight steps, and the destroyed checkpoint must not be met
    // again in the later ones.
    s.engine.frame(1.0 / 30);
    EXPECT_EQ(s.runnerEars.hits.size(), 1u);
    EXPECT_EQ(checkpointHeard, 1) << "the contact happened for both sides";
    EXPECT_EQ(s.engine.find("CheckPoint"), nullptr);
    s.run(0.2);
    EXPECT_EQ(s.runnerEars.hits.size(), 1u);
}

// A frame of 1/3 s carries a runner at 5.1 units/s 1.7 units in one go, past
// triggers thinner than that. Every trigger on the path is met once, in path order.
struct PathCase {
    const char* name;
    float x, fromZ, toZ;
    std::vector<std::string> met;
};

class TriggerPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(TriggerPath, EveryTriggerOnTheWayIsMetOnceInPathOrder) {
    const PathCase& c = GetParam();
    PhysicsScene s;
    // Made far side first, so neither creation nor slot order is path order.
    s.box("Far", {0, 0, 1.6f}, {1, 2, 0.2f}, true);
    s.box("Near", {0, 0, 1.0f}, {1, 2, 0.2f}, true);
    GameObject& runner = s.box("Runner", {c.x, 0, c.fromZ}, glm::vec3(0.6f), true);
    s.body(runner, true, false);
    auto& ears = runner.AddComponent<TriggerRecorder>();
    // Lets physics see the start position first, so the jump below has a path to begin from.
    s.run(0.1);
    ASSERT_TRUE(ears.hits.empty());

    runner.transform.setPosition({c.x, 0, c.toZ});
    s.engine.frame(1.0 / 3.0);
    s.run(0.5);  // standing still afterwards meets nothing more

    EXPECT_EQ(ears.hits, c.met);
}

INSTANTIATE_TEST_SUITE_P(
    Trigger, TriggerPath,
    ::testing::Values(PathCase{"ThroughBoth", 0, 0.0f, 1.7f + 0.6f, {"Near", "Far"}},
                      PathCase{"ThroughBothBackwards", 0, 2.3f, 0.0f, {"Far", "Near"}},
                      PathCase{"ThroughOneIntoTheOther", 0, 0.0f, 1.45f, {"Near", "Far"}},
                      PathCase{"IntoOneStoppingShortOfTheOther", 0, 0.0f, 1.15f, {"Near"}},
                      PathCase{"StoppingShort", 0, -1.0f, 0.55f, {}},
                      PathCase{"Beside", 1.0f, 0.0f, 2.3f, {}}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST(TriggerPath, AFastFreeBodyMeetsAThinTriggerItCrossesWithinOneStep) {
    PhysicsScene s;
    GameObject& mover = s.box("Mover", {0, 0, 0}, glm::vec3(0.2f), true);
    s.body(mover, false, false).velocity = {0, 0, 150};  // 3 units a 0.02 s step
    auto& ears = mover.AddComponent<TriggerRecorder>();
    // Covers z 3.95 to 4.05. The mover is at 3 after one step and at 6 after the next, reaching
    // 0.1 either way, so it overlaps the gate at neither; the path between them has to be tested.
    s.box("Gate", {0, 0, 4.0f}, {1, 1, 0.1f}, true);

    s.run(0.2);

    EXPECT_EQ(ears.hits, std::vector<std::string>{"Gate"});
}

// Nothing moves, but a resting overlap starts to count: it is a new contact.
TEST(TriggerEnter, AnOverlapThatStartsToCountWithoutAnyMoveIsReported) {
    using Step = std::function<void(PhysicsScene&, GameObject& a, GameObject& b)>;
    // The first step supplies one of the two conditions, a trigger or a body, and the second
    // supplies the other while both boxes stay put.
    struct Change {
        const char* name;
        Step before, after;
    };
    const Step aTrigger = [](PhysicsScene&, GameObject& a, GameObject&) {
        a.GetComponent<BoxCollider>()->isTrigger = true;
    };
    const Step bBody = [](PhysicsScene& s, GameObject&, GameObject& b) { s.body(b, true, false); };
    for (const Change& change : {Change{"becomes a trigger", bBody, aTrigger},
                                 Change{"gets a body", aTrigger, bBody}}) {
        PhysicsScene s;
        // Both start solid and without a body, already overlapping, so nothing counts until both
        // steps have run.
        GameObject& a = s.box("A", {0, 0, 0}, glm::vec3(1), false);
        GameObject& b = s.box("B", {0.5f, 0, 0}, glm::vec3(1), false);
        auto& ears = a.AddComponent<TriggerRecorder>();
        change.before(s, a, b);
        s.run(0.2);
        ASSERT_TRUE(ears.hits.empty()) << change.name;
        change.after(s, a, b);
        s.run(0.2);
        EXPECT_EQ(ears.hits, std::vector<std::string>{"B"}) << change.name;
    }
}

// Fails in its trigger callback and counts Update calls, so a test can tell whether the frame went
// on after the exception.
class Thrower : public Component {
public:
    ERA_COMPONENT(Thrower)
    template <class V>
    void visit(V&) {}
    void OnTriggerEnter(Collider&) override { throw std::out_of_range("no checkpoint 7"); }
    void Update() override { ++updates; }
    int updates = 0;
};

TEST(TriggerEnter, ExceptionInCallbackIsLoggedAndTheFrameGoesOn) {
    log().setQuiet(true);
    uint64_t errorsBefore = log().errorCount();
    RunnerScene s;
    // Added before the recorder, so the recorder shows whether delivery goes on past a component
    // that throws.
    auto& thrower = s.runner.AddComponent<Thrower>();
    auto& after = s.runner.AddComponent<TriggerRecorder>();
    s.box("Finish", {0, 0, 0}, glm::vec3(2), true);

    s.engine.frame(1.0 / 30);

    EXPECT_EQ(log().errorCount(), errorsBefore + 1);
    EXPECT_NE(log().lastError().find("Thrower.trigger: no checkpoint 7"), std::string::npos)
        << log().lastError();
    EXPECT_EQ(after.hits.size(), 1u) << "the next component still hears of the contact";
    EXPECT_EQ(thrower.updates, 1) << "the frame went on to the frame steps";
    // The current component must be cleared even when its callback is left by an exception.
    EXPECT_EQ(s.engine.currentComponent(), nullptr);
    log().setQuiet(false);
}

}  // namespace
