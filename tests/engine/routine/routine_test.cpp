// Routines and scheduled calls: started and stopped by name, resumed on the
// scaled clock, ended with their object, and guarded like every other step.
#include "tests/engine/test_support.h"

namespace era::test {
namespace {

using ::testing::ElementsAre;

// Counts how many routine frames were torn down, to see a routine really end.
struct FrameLocal {
    int* destroyed;
    ~FrameLocal() { ++*destroyed; }
};

struct Walker : Component {
    ERA_COMPONENT(Walker)
    int frames = 0, afterStop = 0, destroyedLocals = 0, calls = 0;
    template <class V>
    void visit(V&) {}
    template <class M>
    static void methods(M& m) {
        m.routine("Frames", &Walker::Frames);
        m.routine("StopSelf", &Walker::StopSelf);
        m.routine("StartsAStopper", &Walker::StartsAStopper);
        m.routine("StopsItsStarter", &Walker::StopsItsStarter);
        m.routine("Fails", &Walker::Fails);
        m.method("Boom", &Walker::Boom);
        m.method("Again", &Walker::Again);
    }
    Routine Frames() {
        FrameLocal local{&destroyedLocals};
        for (;;) {
            ++frames;
            co_await next_frame();
        }
    }
    Routine StopSelf() {
        ++frames;
        StopCoroutine("StopSelf");
        co_await next_frame();
        ++afterStop;
    }
    Routine StartsAStopper() {
        FrameLocal local{&destroyedLocals};
        StartCoroutine("StopsItsStarter");  // runs now, and stops this routine
        ++frames;
        co_await next_frame();
        ++afterStop;
    }
    Routine StopsItsStarter() {
        StopCoroutine("StartsAStopper");
        co_return;
    }
    Routine Fails() {
        co_await next_frame();
        throw std::out_of_range("no such checkpoint");
    }
    void Boom() { throw std::runtime_error("bad call"); }
    void Again() {
        ++calls;
        Invoke("Again", 0);
    }
};

class RoutineTest : public EngineTest {
protected:
    RoutineTest() { registry.add<Walker>(); }
    Walker& walker(const std::string& name = "Walker") {
        return engine.createObject(name).AddComponent<Walker>();
    }
};

struct TimerCase {
    float timeScale;
    int framesBefore;  // last frame count at which the first wait is not over
};

class RoutineTimer : public RoutineTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(RoutineTimer, RunsToItsFirstWaitAtOnceAndResumesOnTheScaledClock) {
    engine.time.timeScale = GetParam().timeScale;
    Probe& p = probe("Clock");
    p.interval = 0.25f;
    p.StartCoroutine("Timer");
    EXPECT_EQ(p.ticks, 1) << "runs to its first wait when started";
    frames(GetParam().framesBefore);
    EXPECT_EQ(p.ticks, 1);
    frames(2);
    EXPECT_EQ(p.ticks, 2);
}

// 0.25 s at 1/30 s frames: due after 7.5 frames at scale 1, after 15 at scale 0.5.
INSTANTIATE_TEST_SUITE_P(Scales, RoutineTimer,
                         ::testing::Values(TimerCase{1.0f, 7}, TimerCase{0.5f, 14}));

TEST_F(RoutineTest, NextFrameResumesEveryFrameFromTheFirst) {
    Walker& w = walker();
    w.StartCoroutine("Frames");
    EXPECT_EQ(w.frames, 1);
    frames(1);
    EXPECT_EQ(w.frames, 2) << "started before the first frame, resumed in it";
    frames(3);
    EXPECT_EQ(w.frames, 5);

    // Started from inside a frame step, it resumes in the next frame, not this one.
    Walker& late = walker("Late");
    late.frames = 0;
    Probe& starter = probe("Starter");
    starter.onUpdate = [&](Probe& self) {
        if (self.updates == 1) late.StartCoroutine("Frames");
    };
    frames(1);
    EXPECT_EQ(late.frames, 1);
    frames(1);
    EXPECT_EQ(late.frames, 2);
}

TEST_F(RoutineTest, StopCoroutineByNameEndsIt) {
    Walker& w = walker();
    w.StartCoroutine("Frames");
    frames(2);
    ASSERT_EQ(engine.scheduler.routineCount(), 1u);
    w.StopCoroutine("Frames");
    EXPECT_EQ(engine.scheduler.routineCount(), 0u);
    EXPECT_EQ(w.destroyedLocals, 1) << "the routine's frame is torn down";
    frames(2);
    EXPECT_EQ(w.frames, 3);
}

TEST_F(RoutineTest, ARoutineStoppingItselfOrItsStarterIsSafe) {
    Walker& w = walker();
    w.StartCoroutine("StopSelf");
    frames(2);
    EXPECT_EQ(w.frames, 1);
    EXPECT_EQ(w.afterStop, 0);
    EXPECT_EQ(engine.scheduler.routineCount(), 0u);

    // The stopped routine is still running its body when stopped.
    w.frames = 0;
    w.StartCoroutine("StartsAStopper");
    EXPECT_EQ(w.frames, 1) << "it goes on to its next wait";
    frames(2);
    EXPECT_EQ(w.afterStop, 0);
    EXPECT_EQ(w.destroyedLocals, 1);
    EXPECT_EQ(engine.scheduler.routineCount(), 0u);
}

TEST_F(RoutineTest, RoutinesAndCallsOfADestroyedObjectEnd) {
    Walker& w = walker();
    w.StartCoroutine("Frames");
    Probe& p = probe("Pinger");
    p.StartCoroutine("Timer");
    p.Invoke("Ping", 0.1f);
    engine.destroy(w.gameObject());
    engine.destroy(p.gameObject());
    frames(1);
    EXPECT_EQ(engine.scheduler.routineCount(), 0u);
    EXPECT_EQ(engine.scheduler.pendingCallCount(), 0u);
    frames(10);
    EXPECT_EQ(log().errorCount(), 0u);
}

TEST_F(RoutineTest, RoutinesOfAnInactiveObjectWaitUntilItIsActiveAgain) {
    Walker& w = walker();
    w.StartCoroutine("Frames");
    w.gameObject().SetActive(false);
    frames(3);
    EXPECT_EQ(w.frames, 1);
    w.gameObject().SetActive(true);
    frames(1);
    EXPECT_EQ(w.frames, 2);
}

TEST_F(RoutineTest, InvokeRunsAfterTheScaledDelayInDueOrder) {
    engine.time.timeScale = 0.5f;
    Probe& late = probe("Late");
    Probe& early = probe("Early");
    late.Invoke("Ping", 0.3f);   // due at 0.6 s of real time
    early.Invoke("Ping", 0.2f);  // due at 0.4 s
    frames(11);                  // 0.367 s real, 0.183 scaled
    EXPECT_EQ(early.pings + late.pings, 0);
    frames(2);                   // 0.433 s real
    EXPECT_EQ(early.pings, 1);
    EXPECT_EQ(late.pings, 0);
    frames(6);                   // 0.633 s real
    EXPECT_EQ(late.pings, 1);
    EXPECT_EQ(engine.scheduler.pendingCallCount(), 0u);

    // Falling due in the same frame, they still run in due order.
    journal().clear();
    late.Invoke("Ping", 0.01f);
    early.Invoke("Ping", 0.005f);
    frames(1);
    EXPECT_THAT(journal(), ElementsAre("Late.update", "Early.update", "Early.ping", "Late.ping"));
}

TEST_F(RoutineTest, ACallSchedulingItselfWithNoDelayRunsOncePerFrame) {
    Walker& w = walker();
    w.Invoke("Again", 0);
    frames(3);
    EXPECT_EQ(w.calls, 3);
}

TEST_F(RoutineTest, AnExceptionInARoutineOrAScheduledCallIsLoggedAndTheRestGoesOn) {
    Walker& w = walker("Faulty");
    w.StartCoroutine("Fails");
    w.StartCoroutine("Frames");
    w.Invoke("Boom", 0);
    Probe& p = probe("Bystander");
    p.Invoke("Ping", 0);
    frames(1);
    EXPECT_EQ(log().errorCount(), 2u);
    EXPECT_EQ(log().lastError(), "Faulty Walker.Boom: bad call");
    EXPECT_EQ(p.pings, 1) << "a call after the failing one still runs";
    EXPECT_EQ(w.frames, 2);

    EXPECT_EQ(engine.scheduler.routineCount(), 1u) << "the failed routine ended, the other goes on";
    frames(2);
    EXPECT_EQ(w.frames, 4);
    EXPECT_EQ(log().errorCount(), 2u);
    EXPECT_EQ(p.updates, 3);
}

TEST_F(RoutineTest, AFailingRoutineIsLoggedUnderItsName) {
    Walker& w = walker("Faulty");
    w.StartCoroutine("Fails");
    frames(1);
    EXPECT_EQ(log().lastError(), "Faulty Walker.Fails: no such checkpoint");
    EXPECT_EQ(engine.scheduler.routineCount(), 0u);
}

TEST_F(RoutineTest, UnknownNamesAreRefused) {
    Walker& w = walker();
    EXPECT_THROW(w.StartCoroutine("Nope"), std::invalid_argument);
    EXPECT_THROW(w.Invoke("Nope", 1), std::invalid_argument);
}

}  // namespace
}  // namespace era::test
