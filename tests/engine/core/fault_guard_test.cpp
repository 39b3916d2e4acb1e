// Fault guard: an exception in game code ends that step only, is logged with
// object, component and step, and is counted without flooding the output.
#include "tests/engine/test_support.h"

namespace era::test {
namespace {

// Makes probe components fail inside their own steps and checks that the engine carries on around
// them. A probe takes a function for a step, the test runs some frames, and the update counts and
// the log then show who kept running and what was recorded. The last test repeats this for awake,
// start and update from a table.
class FaultGuardTest : public EngineTest {};

TEST_F(FaultGuardTest, AThrowingUpdateKeepsTheFrameGoing) {
    probe("Before");
    Probe& faulty = probe("Runner");
    faulty.onUpdate = [](Probe& self) { (void)self.values.at(3); };  // authored index out of range
    Probe& after = probe("After");
    frames(3);
    EXPECT_EQ(after.updates, 3) << "components after the faulty one still update";
    EXPECT_EQ(probeAt("Before").updates, 3);
    EXPECT_EQ(faulty.updates, 3) << "the faulty component is retried every frame";
    EXPECT_EQ(log().errorCount(), 3u);
    EXPECT_THAT(log().lastError(), ::testing::HasSubstr("Runner Probe.update: index 3"));
}

TEST_F(FaultGuardTest, ARepeatedFaultIsCountedButPrintedOnce) {
    // Printing has to be on here, as the test counts what reaches stderr; it goes quiet again once
    // the output is captured.
    log().setQuiet(false);
    Probe& faulty = probe("Runner");
    faulty.onUpdate = [](Probe& self) { (void)self.other->name; };
    ::testing::internal::CaptureStderr();
    frames(5);
    std::string printed = ::testing::internal::GetCapturedStderr();
    log().setQuiet(true);

    EXPECT_EQ(log().errorCount(), 5u);
    EXPECT_THAT(log().lastError(), ::testing::HasSubstr("missing reference"));
    size_t lines = 0;
    // Every printed report carries this marker, so five counted faults must leave exactly one
    // match.
    for (size_t at = printed.find("error:"); at != std::string::npos; at = printed.find("error:", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u) << printed;
    EXPECT_THAT(printed, ::testing::HasSubstr("Runner Probe.update"));
}

// The step is the name expected in the log message and also names the test; arm puts the given
// fault into the matching hook of a probe.
struct StepCase {
    const char* step;
    void (*arm)(Probe&, std::function<void(Probe&)>);
};

class FaultInEveryStep : public FaultGuardTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FaultInEveryStep, IsLoggedWithTheStepAndTheRestGoesOn) {
    const StepCase& c = GetParam();
    GameObject& host = engine.createObject("Host");
    host.SetActive(false);  // armed before Awake can run
    Probe& faulty = host.AddComponent<Probe>();
    c.arm(faulty, [](Probe&) { throw std::out_of_range("boom"); });
    Probe& bystander = probe("Bystander");
    host.SetActive(true);
    frames(2);

    // Awake and Start are attempted once, while update fails again in each of the two frames.
    EXPECT_EQ(log().errorCount(), std::string(c.step) == "update" ? 2u : 1u);
    EXPECT_EQ(log().lastError(), std::string("Host Probe.") + c.step + ": boom");
    EXPECT_EQ(bystander.updates, 2);
    // A failed Awake or Start ends that step, not the component's life.
    EXPECT_EQ(faulty.updates, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FaultInEveryStep,
    ::testing::Values(StepCase{"awake", [](Probe& p, std::function<void(Probe&)> f) { p.onAwake = f; }},
                      StepCase{"start", [](Probe& p, std::function<void(Probe&)> f) { p.onStart = f; }},
                      StepCase{"update", [](Probe& p, std::function<void(Probe&)> f) { p.onUpdate = f; }}),
    [](const auto& info) { return std::string(info.param.step); });

}  // namespace
}  // namespace era::test
