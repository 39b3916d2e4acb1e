// Time: scaled delta from a capped real delta; fixed steps on the scaled clock.
#include "tests/engine/test_support.h"

namespace era::test {
namespace {

// Drives engine.frame with chosen real deltas and reads the outcome from engine.time, from a
// system that counts fixed steps, or from the journal. Scale and step size are set before the
// frames they should affect. The fixture adds nothing to EngineTest but serves as the base of the
// parameterized suite.
class TimeTest : public EngineTest {};

TEST_F(TimeTest, ScaledDeltaIsRealDeltaTimesScaleWithTheRealDeltaCapped) {
    engine.time.timeScale = 0.5f;
    engine.frame(0.1);
    EXPECT_FLOAT_EQ(engine.time.unscaledDeltaTime, 0.1f);
    EXPECT_FLOAT_EQ(engine.time.deltaTime, 0.05f);

    engine.frame(5.0);  // a stall
    EXPECT_FLOAT_EQ(engine.time.unscaledDeltaTime, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(engine.time.deltaTime, 1.0f / 6.0f);
    // Both clocks add up the capped delta, not the 5 seconds passed in: 0.1 + 0.3333 unscaled, and
    // half of that scaled.
    EXPECT_NEAR(engine.time.unscaledTime, 0.1 + 1.0 / 3.0, 1e-6);
    EXPECT_NEAR(engine.time.time, 0.05 + 1.0 / 6.0, 1e-6);
    EXPECT_EQ(engine.time.frameCount, 2u);
}

struct StepCounter : System {
    int steps = 0;
    float total = 0;
    void fixedStep(const Time& time) override {
        ++steps;
        total += time.fixedDeltaTime;
    }
};

struct FixedCase {
    float timeScale;
    float fixedStep;
    int expectedSteps;
};

class FixedSteps : public TimeTest, public ::testing::WithParamInterface<FixedCase> {};

TEST_P(FixedSteps, FollowTheFixedStepAndTheTimeScaleOverASecond) {
    const FixedCase& c = GetParam();
    auto& counter = static_cast<StepCounter&>(engine.addSystem(std::make_unique<StepCounter>()));
    engine.time.timeScale = c.timeScale;
    engine.time.fixedDeltaTime = c.fixedStep;
    // Thirty frames of 1/30 s make one real second. At scale 0.5 that is 0.5 scaled seconds, or 50
    // steps of 0.01; at scale 0 no step falls due.
    frames(30);
    EXPECT_EQ(counter.steps, c.expectedSteps);
    EXPECT_NEAR(counter.total, c.expectedSteps * c.fixedStep, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Cases, FixedSteps,
                         ::testing::Values(FixedCase{0.5f, 0.01f, 50}, FixedCase{1.0f, 0.01f, 100},
                                           FixedCase{1.0f, 0.02f, 50}, FixedCase{0.0f, 0.01f, 0}));

TEST_F(TimeTest, FixedStepsRunBeforeStartsAndUpdates) {
    struct Order : System {
        void fixedStep(const Time&) override { journal().push_back("fixed"); }
    };
    engine.addSystem(std::make_unique<Order>());
    probe("A");
    engine.time.fixedDeltaTime = 1.0f / 30.0f;
    // Drops the entry from A's Awake, which ran when the probe was added.
    journal().clear();
    // 1.0f / 30.0f rounds to slightly more than the double 1.0 / 30.0, so the small surplus lets
    // the frame cover one whole step, while staying far short of a second.
    frames(1, 1.0 / 30.0 + 1e-6);
    EXPECT_THAT(journal(), ::testing::ElementsAre("fixed", "A.start", "A.update"));
}

}  // namespace
}  // namespace era::test
