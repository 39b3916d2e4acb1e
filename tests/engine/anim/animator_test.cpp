// Animators: state choice, one-shot triggers, freezing, clip events and sampled poses.
#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/serialize/registry.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace era {
namespace {

// Drives an animator on a small figure, whose hips and leg are the targets of the track paths.
// Each test builds clips and states with the helpers below, moves time on with engine frames or
// direct calls to advance, and then reads the state name, the transforms or the counters of a
// receiver component. The fixture resets the log each time, because some tests expect exact
// numbers of warnings and errors. Key values and step lengths are picked so that the expected
// results can be worked out by hand.
constexpr double kStep = 0.125;  // exact in binary, so clip times land on keys

// The receiver of animation events on the animated object.
struct Dancer : Component {
    ERA_COMPONENT(Dancer)
    int steps = 0, claps = 0;
    bool throws = false;
    template <class V>
    void visit(V&) {}
    template <class M>
    static void methods(M& m) {
        m.method("Step", &Dancer::Step);
        m.method("Clap", &Dancer::Clap);
    }
    void Step() {
        // Counted before the throw, so a test can tell that a failing event was delivered.
        ++steps;
        if (throws) throw std::out_of_range("step outside the list");
    }
    void Clap() { ++claps; }
};

// A component without callable methods, ahead of the receiver.
struct Bystander : Component {
    ERA_COMPONENT(Bystander)
    template <class V>
    void visit(V&) {}
};

// Each key is a time followed by three values: {1, 10, 0, 0} on a position puts x at 10 after one
// second. The path is relative to the animator's object, and an empty one means that object
// itself. Rotation keys are angles in degrees.
AnimTrack track(const std::string& path, const std::string& property, std::initializer_list<glm::vec4> keys) {
    AnimTrack t;
    t.path = path;
    t.property = property;
    t.keys = List<glm::vec4>(keys);
    return t;
}

// Clips are silent and linear unless asked otherwise; smooth eases between keys with smoothstep.
// With loop off, the last pose is held once the length is reached.
AnimClip clip(const std::string& name, float length, bool loop, std::initializer_list<AnimTrack> tracks,
              std::initializer_list<AnimEvent> events = {}, bool smooth = false) {
    AnimClip c;
    c.name = name;
    c.length = length;
    c.loop = loop;
    c.smooth = smooth;
    c.tracks = List<AnimTrack>(tracks);
    c.events = List<AnimEvent>(events);
    return c;
}

// With neither conditions nor a trigger, a state is the fallback. A state with a trigger is
// entered only through it, and its conditions must hold as well. The blend is the cross-fade in
// seconds on entering this state.
AnimState state(const std::string& name, const std::string& clipName,
                std::initializer_list<AnimCondition> conditions = {}, const std::string& trigger = "",
                float blend = 0.0f) {
    AnimState s;
    s.name = name;
    s.clip = clipName;
    s.conditions = List<AnimCondition>(conditions);
    s.trigger = trigger;
    s.blend = blend;
    return s;
}

AnimEvent event(float time, const std::string& method) {
    AnimEvent e;
    e.time = time;
    e.method = method;
    return e;
}

class AnimatorTest : public ::testing::Test {
protected:
    // The log outlives a single test, so it is reset before anything can add to its counts. Quiet
    // mode keeps the warnings and errors that tests provoke out of the test output.
    AnimatorTest() {
        log().reset();
        log().setQuiet(true);
        engine.addSystem(std::make_unique<AnimationSystem>());
        girl = &engine.createObject("Girl");
        hips = &engine.createObject("Hips", girl);
        leg = &engine.createObject("Leg L", hips);
        animator = &girl->AddComponent<Animator>();
    }
    ~AnimatorTest() override { log().setQuiet(false); }

    // Eight frames of the default step make one second.
    void frames(int n, double dt = kStep) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }

    ComponentRegistry registry;
    // Must stay below the registry: members are built in this order and destroyed in reverse, so
    // the registry outlives the engine that was given it.
    Engine engine{registry};
    GameObject* girl = nullptr;
    GameObject* hips = nullptr;
    GameObject* leg = nullptr;
    Animator* animator = nullptr;
};

// ---- States ---------------------------------------------------------------------

TEST_F(AnimatorTest, BoolsChooseTheFirstStateWhoseConditionsHoldElseTheFallback) {
    animator->clips = {clip("Any", 1, true, {})};
    // The fallback is listed first on purpose: it still loses to any state that holds.
    animator->states = {state("Idle", "Any"),
                        state("Dance", "Any", {{"dancing", true}, {"walking", false}}),
                        state("Walk", "Any", {{"walking", true}}),
                        state("Wave", "Any", {}, "Wave")};
    animator->parameters = {"walking", "dancing"};
    struct Case {
        bool walking, dancing, unknown;
        const char* expected;
    };
    // With both bools set, Dance fails because it requires walking to be false, so Walk wins
    // although it is listed later. Wave has no conditions but is absent from the table, since
    // bools alone do not enter a trigger state. The rows run on one animator, so each also checks
    // that the previous choice does not stick.
    const Case cases[] = {
        {false, false, false, "Idle"}, {true, false, false, "Walk"}, {false, true, false, "Dance"},
        {true, true, false, "Walk"},   {false, false, true, "Idle"}, {false, true, true, "Dance"},
    };
    for (const Case& c : cases) {
        animator->SetBool("walking", c.walking);
        animator->SetBool("dancing", c.dancing);
        // This name is not among the declared parameters; setting it must not disturb the choice.
        animator->SetBool("jumping", c.unknown);
        frames(1);
        EXPECT_EQ(animator->currentState(), c.expected)
            << "walking " << c.walking << ", dancing " << c.dancing << ", jumping " << c.unknown;
    }
    // These reads rely on the last row, which left dancing and jumping true.
    EXPECT_TRUE(animator->GetBool("dancing"));
    EXPECT_TRUE(animator->GetBool("jumping"));  // unknown parameters are simply stored
    EXPECT_TRUE(animator->HasParameter("jumping"));
    EXPECT_FALSE(animator->GetBool("never set"));
    EXPECT_FALSE(animator->HasParameter("never set"));
}

TEST_F(AnimatorTest, TriggerPlaysItsStateOnceThenTheBoolsChooseAgain) {
    // The wave clip loops, but as a trigger state it still plays only once.
    animator->clips = {clip("Walk", 1, true, {}), clip("Wave", 0.5f, true, {})};
    // Walking stays true throughout, so the wave has to win over a state whose conditions hold,
    // and Walk is what the bools return to.
    animator->states = {state("Walk", "Walk", {{"walking", true}}), state("Wave", "Wave", {}, "Wave")};
    animator->SetBool("walking", true);
    frames(1);
    ASSERT_EQ(animator->currentState(), "Walk");

    animator->SetTrigger("Wave");
    std::vector<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        frames(1);
        seen.push_back(animator->currentState());
    }
    // 4 frames of 0.125 s play the 0.5 s clip; then back to walking, and the
    // consumed trigger does not start the wave again.
    std::vector<std::string> expected = {"Wave", "Wave", "Wave", "Wave", "Walk", "Walk", "Walk", "Walk"};
    EXPECT_EQ(seen, expected);

    // Set and reset with no frame in between, so the animator never gets to act on it.
    animator->SetTrigger("Wave");
    animator->ResetTrigger("Wave");
    frames(3);
    EXPECT_EQ(animator->currentState(), "Walk");
}

TEST_F(AnimatorTest, TriggerWithoutAMatchingStateWaitsUntilOneAppliesOrItIsReset) {
    animator->clips = {clip("Any", 1, true, {})};
    animator->states = {state("Idle", "Any"), state("Jump", "Any", {{"grounded", true}}, "Jump")};
    animator->SetTrigger("Jump");
    // Two frames, so that a trigger dropped after one failed attempt would show up below.
    frames(2);
    EXPECT_EQ(animator->currentState(), "Idle");  // not grounded: the trigger stays set
    animator->SetBool("grounded", true);
    frames(1);
    EXPECT_EQ(animator->currentState(), "Jump");
}

// ---- Playback ---------------------------------------------------------------------

TEST_F(AnimatorTest, DisabledAnimatorFreezesThePoseAndFiresNoEvents) {
    auto& dancer = girl->AddComponent<Dancer>();
    animator->clips = {clip("Slide", 1, false, {track("", "position", {{0, 0, 0, 0}, {1, 10, 0, 0}})},
                            {event(0.75f, "Step")})};
    animator->states = {state("Slide", "Slide")};
    // Half a second into the slide gives x = 5, with the event at 0.75 still ahead.
    frames(4);
    EXPECT_FLOAT_EQ(girl->transform.localPosition.x, 5.0f);

    animator->enabled = false;
    // These six frames are another 0.75 s. Had the clip kept running, it would have passed the
    // event and reached its end at x = 10.
    frames(6);
    EXPECT_FLOAT_EQ(girl->transform.localPosition.x, 5.0f);
    EXPECT_EQ(dancer.steps, 0);

    animator->enabled = true;
    frames(1);
    EXPECT_FLOAT_EQ(girl->transform.localPosition.x, 6.25f);  // resumes where it stopped
    // The clip time goes from 0.5 to 0.625 in the first frame after the pause and to exactly 0.75
    // in this one, which fires the step.
    frames(1);
    EXPECT_EQ(dancer.steps, 1);
}

TEST_F(AnimatorTest, AnimatorOnAnInactiveObjectDoesNotPlay) {
    animator->clips = {clip("Slide", 1, false, {track("", "position", {{0, 0, 0, 0}, {1, 10, 0, 0}})})};
    animator->states = {state("Slide", "Slide")};
    girl->SetActive(false);
    frames(4);
    // An empty name means that no state was ever entered, not even the fallback.
    EXPECT_EQ(animator->currentState(), "");
    EXPECT_FLOAT_EQ(girl->transform.localPosition.x, 0.0f);
}

TEST_F(AnimatorTest, RealTimeAnimatorPlaysWhileTheClockIsStopped) {
    GameObject& other = engine.createObject("Clock Bound");
    auto& scaled = other.AddComponent<Animator>();
    for (Animator* a : {animator, &scaled}) {
        a->clips = {clip("Slide", 1, false, {track("", "position", {{0, 0, 0, 0}, {1, 10, 0, 0}})})};
        a->states = {state("Slide", "Slide")};
    }
    animator->updateInRealTime = true;
    // Stops scaled time only. Two frames still bring 0.25 s of real time, which moves the first
    // animator to x = 2.5 and leaves the second at its start.
    engine.time.timeScale = 0.0f;
    frames(2);
    EXPECT_FLOAT_EQ(girl->transform.localPosition.x, 2.5f);
    EXPECT_FLOAT_EQ(other.transform.localPosition.x, 0.0f);
}

// The expected pose at one moment. The linear clip gives every value except smoothX, which is read
// from the twin's hips.
struct PoseCase {
    float time;
    glm::vec3 position;  // "" (the object itself), linear keys
    float smoothX;       // "Hips", smoothstep keys
    float legYaw;        // "Hips/Leg L" rotation about y, degrees
    float legScale;      // "Hips/Leg L" scale, first key at 0.5
};

TEST_F(AnimatorTest, SampledPoseAtKeyTimesBetweenThemAndPastTheEnd) {
    animator->clips = {
        clip("Pose", 2, false,
             {track("", "position", {{0, 0, 0, 0}, {1, 2, 4, 0}, {2, 2, 4, -6}}),
              track("Hips/Leg L", "rotation", {{0, 0, 0, 0}, {1, 0, 90, 0}}),
              track("Hips/Leg L", "scale", {{0.5f, 1, 1, 1}, {1.5f, 3, 3, 3}})}),
        clip("Smooth", 2, false, {track("Hips", "position", {{0, 0, 0, 0}, {1, 2, 0, 0}})}, {}, true),
    };
    // Two animators so that one clip is linear and the other smooth.
    GameObject& twin = engine.createObject("Twin");
    // The twin needs a child of this name because track paths are looked up below the animator's
    // own object.
    GameObject& twinHips = engine.createObject("Hips", &twin);
    auto& smooth = twin.AddComponent<Animator>();
    smooth.clips = animator->clips;
    smooth.states = {state("Smooth", "Smooth")};
    animator->states = {state("Pose", "Pose")};

    // At 0.25 s smoothstep gives 3 * 0.0625 - 2 * 0.015625 = 0.15625, times the key value 2. At
    // 1.0 s the scale is halfway between its keys at 0.5 and 1.5, hence 2. At 1.5 s z is halfway
    // from 0 to -6, hence -3.
    const PoseCase cases[] = {
        {0.0f, {0, 0, 0}, 0.0f, 0.0f, 1.0f},
        {0.25f, {0.5f, 1, 0}, 2 * 0.15625f, 22.5f, 1.0f},  // before the first scale key: held
        {0.5f, {1, 2, 0}, 1.0f, 45.0f, 1.0f},
        {1.0f, {2, 4, 0}, 2.0f, 90.0f, 2.0f},
        {1.5f, {2, 4, -3}, 2.0f, 90.0f, 3.0f},
        {3.0f, {2, 4, -6}, 2.0f, 90.0f, 3.0f},  // a clamped clip holds its last pose
    };
    float now = 0.0f;
    for (const PoseCase& c : cases) {
        // The argument is elapsed time, not a position in the clip, so the rows must stay in
        // rising order of time. The first row advances by zero and checks the starting pose.
        animator->advance(c.time - now);
        smooth.advance(c.time - now);
        now = c.time;
        SCOPED_TRACE("t = " + std::to_string(c.time));
        glm::vec3 p = girl->transform.localPosition;
        EXPECT_NEAR(p.x, c.position.x, 1e-5f);
        EXPECT_NEAR(p.y, c.position.y, 1e-5f);
        EXPECT_NEAR(p.z, c.position.z, 1e-5f);
        EXPECT_NEAR(twinHips.transform.localPosition.x, c.smoothX, 1e-5f);
        glm::quat expected = glm::angleAxis(glm::radians(c.legYaw), glm::vec3(0, 1, 0));
        // A quaternion and its negative are the same rotation, so the absolute dot product is
        // compared with 1 instead of the components.
        EXPECT_NEAR(std::abs(glm::dot(leg->transform.localRotation, expected)), 1.0f, 1e-5f);
        EXPECT_NEAR(leg->transform.localScale.y, c.legScale, 1e-5f);
    }
}

TEST_F(AnimatorTest, LoopingClipWrapsItsTime) {
    animator->clips = {clip("Swing", 1, true, {track("", "position", {{0, 0, 0, 0}, {1, 8, 0, 0}})})};
    animator->states = {state("Swing", "Swing")};
    animator->advance(0.0f);
    // One step covers two whole passes and leaves 0.25 s of the third, so x = 0.25 * 8 = 2.
    animator->advance(2.25f);
    EXPECT_NEAR(girl->transform.localPosition.x, 2.0f, 1e-5f);
}

TEST_F(AnimatorTest, StateChangeCrossFadesFromTheOutgoingPose) {
    animator->clips = {clip("Idle", 1, true, {track("", "position", {{0, 0, 0, 0}})}),
                       clip("Walk", 1, true, {track("", "position", {{0, 10, 0, 0}})})};
    // The half second of blending belongs to Walk, the state being entered. Both clips hold x
    // still, at 0 and at 10, so the x read below is ten times the weight of the new pose.
    animator->states = {state("Walk", "Walk", {{"walking", true}}, "", 0.5f), state("Idle", "Idle")};
    frames(1);
    ASSERT_EQ(animator->currentState(), "Idle");
    EXPECT_FLOAT_EQ(girl->transform.localPosition.x, 0.0f);

    animator->SetBool("walking", true);
    // The fade takes four frames and moves on already in the frame that changes state: weights
    // 0.25, 0.5, 0.75 and 1, then the plain Walk pose.
    std::vector<float> xs;
    for (int i = 0; i < 5; ++i) {
        frames(1);
        xs.push_back(girl->transform.localPosition.x);
    }
    EXPECT_EQ(xs, (std::vector<float>{2.5f, 5.0f, 7.5f, 10.0f, 10.0f}));
}

TEST_F(AnimatorTest, StateSpeedScalesPlayback) {
    animator->clips = {clip("Slide", 4, false, {track("", "position", {{0, 0, 0, 0}, {4, 4, 0, 0}})})};
    animator->states = {state("Slide", "Slide")};
    animator->states[0].speed = 2.0f;
    // Half a second at double speed is one second of clip time, and the slide covers one unit per
    // second.
    frames(4);
    EXPECT_FLOAT_EQ(girl->transform.localPosition.x, 1.0f);
}

// ---- Track paths ------------------------------------------------------------------

TEST_F(AnimatorTest, TracksFollowAReplacedObjectAndACopyDrivesItsOwnHierarchy) {
    // Both clips drive the same path to different fixed values, so the x of a leg shows which clip
    // reached it.
    animator->clips = {clip("Left", 1, true, {track("Hips/Leg L", "position", {{0, 3, 0, 0}})}),
                       clip("Right", 1, true, {track("Hips/Leg L", "position", {{0, 7, 0, 0}})})};
    animator->states = {state("Right", "Right", {{"right", true}}), state("Left", "Left")};
    frames(1);
    EXPECT_FLOAT_EQ(leg->transform.localPosition.x, 3.0f);

    // The cached leg goes; a new one with the same name takes its place.
    engine.destroy(*leg);
    // Gives the removal a frame of its own before the replacement exists, so the animator has to
    // let go of the old leg and find the path again later.
    frames(1);
    GameObject& newLeg = engine.createObject("Leg L", hips);
    frames(1);
    EXPECT_FLOAT_EQ(newLeg.transform.localPosition.x, 3.0f);

    // The copy keeps playing the clip the original has resolved; the original moves on.
    GameObject& copy = engine.instantiate(*girl);
    GameObject* copyLeg = &copy.transform.child(0).child(0).gameObject();
    // The copied leg starts with the original's x of 3. Clearing it means that a 3 after the next
    // frame can only have been written by the copy's own animator.
    copyLeg->transform.localPosition.x = 0.0f;
    // Set on the original only. The copy has its own parameters and stays on Left.
    animator->SetBool("right", true);
    frames(1);
    EXPECT_FLOAT_EQ(copyLeg->transform.localPosition.x, 3.0f);
    EXPECT_FLOAT_EQ(newLeg.transform.localPosition.x, 7.0f);
}

TEST_F(AnimatorTest, MissingTrackPathOrClipIsWarnedOnceAndTheRestPlays) {
    animator->clips = {clip("Slide", 1, false,
                            {track("Hips/Tail", "position", {{0, 1, 0, 0}}),
                             track("", "position", {{0, 0, 0, 0}, {1, 8, 0, 0}})})};
    animator->states = {state("Broken", "Nowhere", {{"broken", true}}), state("Slide", "Slide")};
    // The unresolved track is met in four frames but warned about once, and the track after it
    // still moves the figure to x = 4.
    frames(4);
    EXPECT_FLOAT_EQ(girl->transform.localPosition.x, 4.0f);
    EXPECT_EQ(log().warningCount(), 1u);
    animator->SetBool("broken", true);
    // A state whose clip name matches nothing is still entered. Its three frames add a single
    // warning to the earlier one.
    frames(3);
    EXPECT_EQ(animator->currentState(), "Broken");
    EXPECT_EQ(log().warningCount(), 2u);
    EXPECT_EQ(log().errorCount(), 0u);
}

// ---- Events -------------------------------------------------------------------------

TEST_F(AnimatorTest, EventFiresOncePerPassIncludingAtTheLoopWrap) {
    // Added first, so the search for the method has to go past a component that offers none.
    auto& bystander = girl->AddComponent<Bystander>();
    (void)bystander;
    auto& dancer = girl->AddComponent<Dancer>();
    auto& second = girl->AddComponent<Dancer>();     // only the first receiver is called
    auto& below = hips->AddComponent<Dancer>();      // nor components of other objects
    animator->clips = {clip("Loop", 1, true, {}, {event(0.0f, "Step"), event(0.5f, "Clap")})};
    animator->states = {state("Loop", "Loop")};

    frames(1);  // [0, 0.125]: the event at 0 fires as the state starts
    EXPECT_EQ(dancer.steps, 1);
    frames(7);  // up to 1.0 exactly: the wrap passes 0 again
    EXPECT_EQ(dancer.steps, 2);
    EXPECT_EQ(dancer.claps, 1);
    // From 1.0 to 2.375 the clip passes the clap at 1.5 and the step at 2.0, and stops just short
    // of the clap at 2.5.
    frames(11);  // up to 2.375
    EXPECT_EQ(dancer.steps, 3);
    EXPECT_EQ(dancer.claps, 2);
    frames(1);  // landing exactly on 2.5 passes it
    EXPECT_EQ(dancer.claps, 3);
    frames(1);  // and sitting on it does not pass it again
    EXPECT_EQ(dancer.claps, 3);
    EXPECT_EQ(second.steps + second.claps + below.steps + below.claps, 0);

}

TEST_F(AnimatorTest, FrameLongerThanTheClipPassesTheEventOncePerLoopItCovers) {
    auto& dancer = girl->AddComponent<Dancer>();
    animator->clips = {clip("Spin", 0.125f, true, {}, {event(0.0f, "Step")})};
    animator->states = {state("Spin", "Spin")};
    frames(1, 0.3);  // [0, 0.3]: 0, 0.125, 0.25
    EXPECT_EQ(dancer.steps, 3);
    // Only the frame that enters the state includes its own starting time. Later ones cover the
    // time after the previous frame up to and including the new one, so neighbouring frames never
    // share an event.
    frames(1, 0.3);  // (0.3, 0.6]: 0.375, 0.5
    EXPECT_EQ(dancer.steps, 5);
}

TEST_F(AnimatorTest, EventAtTheEndOfAClampedClipFiresOnce) {
    auto& dancer = girl->AddComponent<Dancer>();
    animator->clips = {clip("Bow", 0.5f, false, {}, {event(0.5f, "Clap")})};
    animator->states = {state("Bow", "Bow")};
    // The clip ends after four frames. In the other six its time stays at the end, right on the
    // event, which must not fire again.
    frames(10);
    EXPECT_EQ(dancer.claps, 1);
}

TEST_F(AnimatorTest, ThrowingEventIsLoggedAndTheAnimatorGoesOn) {
    auto& dancer = girl->AddComponent<Dancer>();
    dancer.throws = true;
    animator->clips = {clip("Loop", 1, true, {track("", "position", {{0, 0, 0, 0}, {1, 8, 0, 0}})},
                            {event(0.25f, "Step"), event(0.5f, "Clap")})};
    animator->states = {state("Loop", "Loop")};
    // The steps fall at 0.25 and 1.25 and the claps at 0.5 and 1.5, the last one exactly on the
    // final frame. The pose is checked too: half a second into the second pass gives x = 4.
    frames(12);  // 1.5 s: two steps, both throwing
    EXPECT_EQ(dancer.steps, 2);
    EXPECT_EQ(dancer.claps, 2);  // the event after the throwing one still fires
    EXPECT_EQ(log().errorCount(), 2u);
    EXPECT_NE(log().lastError().find("animation event"), std::string::npos) << log().lastError();
    EXPECT_NEAR(girl->transform.localPosition.x, 4.0f, 1e-5f);
}

}  // namespace
}  // namespace era
