// tween_move_test.cpp - timing, easing, loops and update modes, on local moves.
#include "tween_test_support.h"

namespace era_tween_test {
namespace {

using era::Ease;
using era::LoopType;

// Checks tweened transforms against values worked out from the time that has passed: easing, start
// values, loops, and scaled against real time. The tests make a tween, step a known number of 1/30
// s frames and compare the transform, within a tolerance on the way and exactly where a move
// finishes. Making a tween moves nothing; its first update reads the start value and takes the
// first step, so what is set between the two still counts.
class TweenMove : public TweenTest {};
class TweenLoops : public TweenTest {};
class TweenUpdateMode : public TweenTest {};

TEST_F(TweenMove, aLocalMoveAdvancesEveryFrameAndLandsExactlyOnItsEndWhenItsTimeIsUp) {
    era::GameObject& panel = engine.createObject("Panel");
    era::TweenHandle h = tweens().localMove(panel, {0, 400, 0}, 0.5f).SetEase(Ease::Linear);
    EXPECT_EQ(panel.transform.localPosition, glm::vec3(0.0f)) << "nothing moves before an update";
    // 0.5 s at 30 frames a second: 15 frames.
    for (int k = 1; k < 15; ++k) {
        frames(1);
        // Each frame adds 400 / 15 = 26.67, so frame 3 stands at 80.
        EXPECT_NEAR(panel.transform.localPosition.y, 400.0f * k / 15.0f, 1e-3f) << "frame " << k;
        EXPECT_TRUE(h.active()) << "frame " << k;
    }
    frames(1);
    EXPECT_EQ(panel.transform.localPosition, glm::vec3(0, 400, 0));
    EXPECT_FALSE(h.active());
    EXPECT_EQ(tweens().activeCount(), 0u);
    // The tween is gone, so further frames must leave the panel on its end.
    frames(5);
    EXPECT_EQ(panel.transform.localPosition, glm::vec3(0, 400, 0));
}

TEST_F(TweenMove, withoutAnEasingATweenEasesOutQuadratically) {
    era::GameObject& panel = engine.createObject("Panel");
    tweens().localMove(panel, {0, 100, 0}, 0.2f);
    frames(3);  // 0.1 s: half the time
    // Easing out quadratically is 1 - (1 - t)^2: at t = 0.5 that is 0.75 of the way, where linear
    // easing would give 50.
    EXPECT_NEAR(panel.transform.localPosition.y, 75.0f, 1e-3f);
    frames(3);
    EXPECT_EQ(panel.transform.localPosition.y, 100.0f);
}

TEST_F(TweenMove, theStartValueIsTakenAtTheFirstUpdateNotWhenTheTweenIsMade) {
    era::GameObject& panel = engine.createObject("Panel");
    tweens().localMove(panel, {0, 0, 0}, 0.5f).SetEase(Ease::Linear);
    panel.transform.localPosition = {30, 0, 0};  // moved after the tween was made
    frames(1);
    // One step of 15 from 30 towards 0 leaves 30 * 14/15 = 28. Had the start been read when the
    // tween was made, it would be 0 and x would be 0 as well.
    EXPECT_NEAR(panel.transform.localPosition.x, 30.0f * 14.0f / 15.0f, 1e-3f);
}

TEST_F(TweenMove, aTweenMadeByACompletionCallbackTakesItsFirstStepTheNextFrame) {
    era::GameObject& card = engine.createObject("Card");
    bool secondMade = false;
    tweens().localMoveX(card, 10, 0.1f).OnComplete([&] {
        tweens().localMoveX(card, 20, 0.1f).SetEase(Ease::Linear);
        secondMade = true;
    });
    frames(3);
    ASSERT_TRUE(secondMade);
    EXPECT_EQ(card.transform.localPosition.x, 10.0f) << "the new tween has not moved it yet";
    frames(1);
    // The second tween reads its start in this frame, when the card stands at 10, and goes a third
    // of the way to 20: 13.33.
    EXPECT_NEAR(card.transform.localPosition.x, 10.0f + 10.0f / 3.0f, 1e-3f);
}

TEST_F(TweenMove, aLocalXMoveLeavesYAndZAlone) {
    era::GameObject& card = engine.createObject("Card");
    card.transform.localPosition = {0, 5, 7};
    tweens().localMoveX(card, 800, 0.1f);
    frames(1);
    card.transform.localPosition.y = 9;  // another writer of y is not overridden
    frames(2);
    EXPECT_EQ(card.transform.localPosition, glm::vec3(800, 9, 7));
}

TEST_F(TweenMove, aZeroDurationTweenJumpsToItsEndAndCompletesAtItsFirstUpdate) {
    era::GameObject& female = engine.createObject("Female");
    int completed = 0;
    // With a duration of zero there is no fraction of time to work out, so the first update has to
    // go straight to the end and complete.
    tweens().localMove(female, {-1.06f, -0.8f, 0}, 0.0f).OnComplete([&] { ++completed; });
    frames(1);
    EXPECT_EQ(female.transform.localPosition, glm::vec3(-1.06f, -0.8f, 0));
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenMove, tweensKeepRunningOnAnInactiveObject) {
    era::GameObject& card = engine.createObject("Card");
    card.SetActive(false);
    tweens().localMoveX(card, 800, 0.1f);
    frames(3);
    EXPECT_EQ(card.transform.localPosition.x, 800.0f);
}

TEST_F(TweenLoops, anEndlessYoyoSwingsToTheEndInOneDurationAndBackInTheNext) {
    era::GameObject& card = engine.createObject("Card");
    int completed = 0;
    tweens()
        .localMoveX(card, 10, 0.5f)
        .SetEase(Ease::Linear)
        .SetLoops(-1, LoopType::Yoyo)
        .OnComplete([&] { ++completed; });
    // 0.1 s of the 0.5 s is a fifth of the way out. The later checks follow the same line: 0.1 s
    // into the way back leaves four fifths, which is 8.
    frames(3);
    EXPECT_NEAR(card.transform.localPosition.x, 2.0f, 1e-3f);  // 0.1 s
    frames(12);
    EXPECT_NEAR(card.transform.localPosition.x, 10.0f, 1e-3f);  // 0.5 s
    frames(3);
    EXPECT_NEAR(card.transform.localPosition.x, 8.0f, 1e-3f);  // 0.6 s, on the way back
    frames(12);
    EXPECT_NEAR(card.transform.localPosition.x, 0.0f, 1e-3f);  // 1.0 s
    frames(15);
    EXPECT_NEAR(card.transform.localPosition.x, 10.0f, 1e-3f);  // 1.5 s
    // Another 10 s, or 20 plays, in which a completion or a lost tween would show.
    frames(300);
    EXPECT_EQ(completed, 0) << "an endless loop never completes by itself";
    EXPECT_EQ(tweens().activeCount(), 1u);
}

TEST_F(TweenLoops, aYoyoPlaysItsEasingBackwardsOnTheWayBack) {
    era::GameObject& card = engine.createObject("Card");
    tweens().localMoveX(card, 10, 0.5f).SetLoops(-1, LoopType::Yoyo);  // default ease
    frames(18);  // 0.6 s: the way back mirrors 0.4 s of the way out
    // 0.4 s of 0.5 s is t = 0.8, and the default ease gives 1 - 0.2^2 = 0.96, so x is 9.6. Easing
    // the way back afresh from the end would give 0.36 of it at t = 0.2, and x would be 6.4.
    EXPECT_NEAR(card.transform.localPosition.x, 10.0f * era::evaluate(Ease::OutQuad, 0.8f), 1e-3f);
}

TEST_F(TweenLoops, anEndlessWorldRotationYoyoSwingsBetweenItsStartAndItsEnd) {
    era::GameObject& card = engine.createObject("Card");
    const glm::quat start = card.transform.rotation();
    const glm::quat end = era::Transform::fromEuler({0, 30, 30});
    tweens().rotate(card, {0, 30, 30}, 0.5f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
    frames(15);
    // Compared by sameness and not by components, because a quaternion and its negative stand for
    // the same orientation.
    EXPECT_GT(sameness(card.transform.rotation(), end), 0.99999f);
    frames(15);
    EXPECT_GT(sameness(card.transform.rotation(), start), 0.99999f);
    frames(15);
    EXPECT_GT(sameness(card.transform.rotation(), end), 0.99999f);
}

TEST_F(TweenLoops, restartLoopsBeginEachPlayFromTheStartAndCompleteAfterTheLast) {
    era::GameObject& card = engine.createObject("Card");
    int completed = 0;
    // Without a loop type each play starts again from the start value. Two plays of 0.2 s are 6
    // frames each, 12 in all.
    tweens().localMoveX(card, 10, 0.2f).SetEase(Ease::Linear).SetLoops(2).OnComplete([&] {
        ++completed;
    });
    frames(4);
    EXPECT_NEAR(card.transform.localPosition.x, 10.0f * 2.0f / 3.0f, 1e-3f);
    frames(3);  // 0.233 s: a sixth into the second play
    EXPECT_NEAR(card.transform.localPosition.x, 10.0f / 6.0f, 1e-3f);
    // Brings the count to 11 frames, one short of the end, so the callback must still be waiting;
    // the next frame completes it.
    frames(4);
    EXPECT_EQ(completed, 0);
    frames(1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(card.transform.localPosition.x, 10.0f);
}

TEST_F(TweenLoops, aYoyoWithAnEvenNumberOfPlaysEndsExactlyWhereItStarted) {
    era::GameObject& card = engine.createObject("Card");
    card.transform.localPosition.x = 3;
    int completed = 0;
    tweens().localMoveX(card, 10, 0.2f).SetLoops(2, LoopType::Yoyo).OnComplete([&] {
        ++completed;
    });
    frames(12);
    EXPECT_EQ(completed, 1);
    // The second play of a yoyo runs backwards, so the final value is the start, 3, and not the 10
    // the tween was given. It has to match exactly, without rounding left over from the way back.
    EXPECT_EQ(card.transform.localPosition.x, 3.0f);
}

TEST_F(TweenUpdateMode, aRealTimeTweenLastsItsRealDurationUnderATimeScaleOfOneTenth) {
    era::GameObject& button = engine.createObject("Button");
    era::GameObject& runner = engine.createObject("Runner");
    engine.time.timeScale = 0.1f;
    era::TweenHandle real =
        tweens().localMoveX(button, 10, 0.5f).SetEase(Ease::Linear).SetUpdate(true);
    era::TweenHandle scaled = tweens().localMoveX(runner, 10, 0.5f).SetEase(Ease::Linear);
    frames(15);  // 0.5 s of real time, 0.05 s of scaled time
    EXPECT_EQ(button.transform.localPosition.x, 10.0f);
    EXPECT_FALSE(real.active());
    // 0.05 s of 0.5 s is a tenth of the way, so x is 1.
    EXPECT_NEAR(runner.transform.localPosition.x, 1.0f, 1e-3f);
    EXPECT_TRUE(scaled.active());
    // At a tenth of the speed 0.5 s takes 150 frames. 15 + 134 = 149 stops one short of that, and
    // the 2 frames after it leave one to spare for rounding in the summed time.
    frames(134);
    EXPECT_TRUE(scaled.active());
    frames(2);
    EXPECT_EQ(runner.transform.localPosition.x, 10.0f);
    EXPECT_FALSE(scaled.active());
}

TEST_F(TweenUpdateMode, aScaledTweenStandsStillWhileTheTimeScaleIsZero) {
    era::GameObject& runner = engine.createObject("Runner");
    tweens().localMoveX(runner, 10, 0.5f).SetEase(Ease::Linear);
    frames(3);
    engine.time.timeScale = 0.0f;
    frames(30);
    // 3 frames before the stop gave 0.1 s, a fifth of the way; the 30 frames at scale zero add no
    // time to it.
    EXPECT_NEAR(runner.transform.localPosition.x, 2.0f, 1e-3f);
}

TEST_F(TweenUpdateMode, tweensGivesTheRunningEnginesManager) {
    // Compares addresses, so tweens() has to give the engine's own manager and not a copy of it.
    EXPECT_EQ(&era::tweens(), &engine.system<era::TweenManager>());
}

}  // namespace
}  // namespace era_tween_test
