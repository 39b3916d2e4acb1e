// tween_lifecycle_test.cpp - killing, completing, targets that go, callbacks that
// fail, the pool of recycled tweens, and steady frames that allocate nothing.
#include "tween_test_support.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace era_tween_test {
namespace {

using era::Ease;
using era::LoopType;

// Checks how tweens end and what that does to their callbacks, handles and recycled records. The
// tests make tweens, advance them by frames and then look at positions, completion counts, the
// active and cached counts and the error log. Running out of time or being killed with complete
// runs the completion callback, while a plain kill, a lost target or an engine shutdown does not.
// Completion callbacks can run inside the update walk, so several tests make and kill tweens from
// there. The last test counts heap allocations through address sanitizer hooks and is skipped
// without them.
class TweenKill : public TweenTest {};
class TweenTarget : public TweenTest {};
class TweenCallback : public TweenTest {};
class TweenCache : public TweenTest {};

TEST_F(TweenKill, killingWithoutCompletingLeavesTheTargetWhereItIsAndRunsNoCallback) {
    era::GameObject& card = engine.createObject("Card");
    int completed = 0;
    era::TweenHandle h =
        tweens().localMoveX(card, 10, 0.5f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    frames(5);
    EXPECT_EQ(tweens().kill(card), 1);
    EXPECT_FALSE(h.active());
    const float x = card.transform.localPosition.x;
    // 5 of the 15 frames that 0.5 s takes are a third of the way: 10 / 3 = 3.33.
    EXPECT_NEAR(x, 10.0f / 3.0f, 1e-3f);
    frames(30);
    EXPECT_EQ(card.transform.localPosition.x, x);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(tweens().activeCount(), 0u);
}

TEST_F(TweenKill, killingWithCompleteJumpsToTheEndAndRunsTheCallbackOnce) {
    era::GameObject& card = engine.createObject("Card");
    int completed = 0;
    tweens().localMoveX(card, 10, 0.5f).OnComplete([&] { ++completed; });
    frames(5);
    EXPECT_EQ(tweens().kill(card, true), 1);
    EXPECT_EQ(card.transform.localPosition.x, 10.0f);
    EXPECT_EQ(completed, 1);
    // Runs past the 0.5 s the tween had, to show that it does not complete a second time when its
    // own time would have been up.
    frames(30);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenKill, anEndlessLoopKilledWithCompleteEndsOnItsEndPointAndCompletes) {
    era::GameObject& card = engine.createObject("Card");
    int completed = 0;
    tweens().localMoveX(card, 10, 0.5f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] {
        ++completed;
    });
    frames(20);  // on the way back
    // An endless yoyo has no last play to take its final value from, so complete settles on the
    // end point, even though frame 20 is 5 frames into the way back to 0.
    tweens().kill(card, true);
    EXPECT_EQ(card.transform.localPosition.x, 10.0f);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenKill, killingReachesEveryTweenOfThatTransformAndNoOther) {
    era::GameObject& a = engine.createObject("A");
    era::GameObject& b = engine.createObject("B");
    tweens().localMoveX(a, 800, 0.5f);
    tweens().rotate(a, {0, 30, 30}, 0.5f).SetLoops(-1, LoopType::Yoyo);
    era::TweenHandle other = tweens().localMoveX(b, 800, 0.5f).SetEase(Ease::Linear);
    frames(3);
    // Both kinds count, the move and the endless rotation; the second call finds nothing left and
    // returns 0.
    EXPECT_EQ(tweens().kill(a), 2);
    EXPECT_EQ(tweens().kill(a), 0);
    EXPECT_TRUE(other.active());
    frames(12);
    EXPECT_EQ(b.transform.localPosition.x, 800.0f);
}

TEST_F(TweenKill, callbacksCanKillCompleteAndMakeTweensWhileTweensUpdate) {
    era::GameObject& first = engine.createObject("First");
    era::GameObject& second = engine.createObject("Second");
    era::GameObject& third = engine.createObject("Third");
    int secondDone = 0, thirdDone = 0, firstDone = 0;
    era::TweenHandle made;
    // Made first, so it completes in frame 3 while the tweens of second and third are still ahead
    // in the walk. Its callback thus changes entries that the walk has yet to reach.
    tweens().localMoveX(first, 1, 0.1f).OnComplete([&] {
        ++firstDone;
        EXPECT_EQ(tweens().kill(first, true), 0) << "the finished tween is no longer there";
        EXPECT_EQ(tweens().kill(second, true), 1);
        EXPECT_EQ(tweens().kill(third, false), 1);
        // Made during frame 3, this tween first steps in frame 4 and ends in frame 6, which is why
        // it is active at the first check and done at the second.
        made = tweens().localMoveX(third, 5, 0.1f);
    });
    tweens().localMoveX(second, 2, 1.0f).OnComplete([&] { ++secondDone; });
    tweens().localMoveX(third, 3, 1.0f).OnComplete([&] { ++thirdDone; });
    frames(3);
    EXPECT_EQ(firstDone, 1);
    EXPECT_EQ(secondDone, 1);
    EXPECT_EQ(thirdDone, 0);
    EXPECT_EQ(second.transform.localPosition.x, 2.0f);
    EXPECT_TRUE(made.active());
    frames(3);
    EXPECT_EQ(third.transform.localPosition.x, 5.0f);
    EXPECT_FALSE(made.active());
}

TEST_F(TweenKill, aKillInsideACallbackNeitherSkipsNorHurriesTheOtherTweens) {
    era::GameObject& a = engine.createObject("A");
    era::GameObject& doomed = engine.createObject("Doomed");
    era::GameObject& b = engine.createObject("B");
    era::GameObject& late = engine.createObject("Late");
    tweens().localMoveX(a, 1, 0.1f).OnComplete([&] {
        // Takes out the tween that stands between a's and b's while the walk is under way. The
        // walk must neither lose its place nor visit b twice.
        tweens().kill(doomed);
        tweens().localMoveX(late, 10, 0.1f);  // may reuse a record finished this frame
    });
    tweens().localMoveX(doomed, 1, 1.0f);
    tweens().localMoveX(b, 3, 0.2f).SetEase(Ease::Linear);
    frames(3);
    // b covers 3 in 6 frames, 0.5 a frame, so 3 steps give 1.5. One skipped step would leave 1.0
    // and one step too many would give 2.0.
    EXPECT_NEAR(b.transform.localPosition.x, 1.5f, 1e-4f) << "stepped every frame";
    EXPECT_EQ(late.transform.localPosition.x, 0.0f) << "its first step is next frame";
    frames(3);
    EXPECT_EQ(late.transform.localPosition.x, 10.0f);
}

TEST_F(TweenKill, aCallbackThatKillsTheTweensOfItsOwnTargetAgainDoesNotRunTwice) {
    era::GameObject& card = engine.createObject("Card");
    int completed = 0;
    tweens().localMoveX(card, 1, 0.5f).OnComplete([&] {
        ++completed;
        // The finishing tween must already be out of reach when its callback runs. If this nested
        // kill still found it, it would complete it again and the callback would keep calling
        // itself.
        tweens().kill(card, true);
    });
    tweens().kill(card, true);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTarget, aTweenWhoseTargetIsDestroyedEndsSilently) {
    era::GameObject& card = engine.createObject("Card");
    const uint64_t errors = era::log().errorCount();
    int completed = 0;
    era::TweenHandle h = tweens().localMoveX(card, 10, 0.5f).OnComplete([&] { ++completed; });
    frames(3);
    // Goes with 12 of its tween's 15 frames still to run, so the updates that follow meet a tween
    // without a target.
    engine.destroy(card);
    frames(30);
    EXPECT_FALSE(h.active());
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(tweens().activeCount(), 0u);
    EXPECT_EQ(era::log().errorCount(), errors);
}

TEST_F(TweenTarget, theCallbackOfAComponentThatIsGoneIsDropped) {
    era::GameObject& maker = engine.createObject("Maker");
    era::GameObject& card = engine.createObject("Card");
    int completed = 0;
    auto& script = maker.AddComponent<Scripted>();
    // A tween belongs to the component that was running when it was made, here the script on
    // maker, while its target is card. The two can go at different times, and each case has its
    // own outcome.
    script.onStart = [&](Scripted&) {
        tweens().localMoveX(card, 10, 0.5f).OnComplete([&] { ++completed; });
    };
    // One frame lets onStart run and make the tween before its maker is destroyed.
    frames(1);
    engine.destroy(maker);
    const uint64_t errors = era::log().errorCount();
    frames(30);
    EXPECT_EQ(card.transform.localPosition.x, 10.0f) << "the target is alive, so the tween ran";
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(era::log().errorCount(), errors);
}

TEST_F(TweenCallback, aCallbackRunsUnderTheComponentThatMadeTheTween) {
    era::GameObject& maker = engine.createObject("Maker");
    era::GameObject& card = engine.createObject("Card");
    auto& script = maker.AddComponent<Scripted>();
    const era::Component* during = nullptr;
    script.onStart = [&](Scripted&) {
        tweens().localMoveX(card, 10, 0.1f).OnComplete([&] {
            // onStart returned frames ago, so the engine has to make the script current again
            // around this call. The pointer is kept so that it can be compared after the callback
            // has thrown.
            during = engine.currentComponent();
            throw std::out_of_range("index 3 of 3 grade cards");
        });
    };
    const uint64_t errors = era::log().errorCount();
    frames(4);
    EXPECT_EQ(during, &script);
    // The exception must be caught and logged once. Its entry names the object, the component
    // type, the kind of call and the exception's own text, so that a failing callback can be
    // traced to its maker.
    EXPECT_EQ(era::log().errorCount(), errors + 1);
    const std::string& what = era::log().lastError();
    EXPECT_NE(what.find("Maker"), std::string::npos) << what;
    EXPECT_NE(what.find("Scripted"), std::string::npos) << what;
    EXPECT_NE(what.find("tween callback"), std::string::npos) << what;
    EXPECT_NE(what.find("index 3 of 3 grade cards"), std::string::npos) << what;
    EXPECT_EQ(engine.currentComponent(), nullptr) << "restored after the callback";
}

TEST_F(TweenCallback, anExceptionInACallbackIsLoggedAndTheOtherTweensGoOn) {
    era::GameObject& a = engine.createObject("A");
    era::GameObject& b = engine.createObject("B");
    int bDone = 0, laterDone = 0;
    const uint64_t errors = era::log().errorCount();
    // a's tween is made before b's and ends in the same frame, so this throws in the middle of the
    // walk. It has to be caught around the single callback, or b would miss its completion.
    tweens().localMoveX(a, 1, 0.1f).OnComplete([] { throw era::MissingReference("TimerBar"); });
    tweens().localMoveX(b, 1, 0.1f).OnComplete([&] { ++bDone; });
    frames(3);
    EXPECT_EQ(era::log().errorCount(), errors + 1);
    EXPECT_NE(era::log().lastError().find("missing reference TimerBar"), std::string::npos);
    EXPECT_EQ(bDone, 1) << "a tween completing in the same frame";
    tweens().localMoveX(a, 2, 0.1f).OnComplete([&] { ++laterDone; });
    frames(3);
    EXPECT_EQ(a.transform.localPosition.x, 2.0f);
    EXPECT_EQ(laterDone, 1) << "the next tween";
}

TEST_F(TweenCallback, aCallbackThatKillsWithCompleteAnotherTweenRunsThatCallbackToo) {
    era::GameObject& a = engine.createObject("A");
    era::GameObject& b = engine.createObject("B");
    std::string order;
    tweens().localMoveX(b, 1, 5.0f).OnComplete([&] { order += "b"; });
    tweens().localMoveX(a, 1, 0.1f).OnComplete([&] {
        order += "a";
        tweens().kill(b, true);
        order += "!";
    });
    frames(3);
    // The b lands between the two appends of a's callback: a kill with complete runs the other
    // callback at once, nested, and does not put it off to the next frame.
    EXPECT_EQ(order, "ab!");
}

TEST_F(TweenTarget, aSceneLoadEndsTheTweensOfWhatItDestroysAndKeepsTheSurvivors) {
    const std::string scene = ::testing::TempDir() + "tween_tiny.scene.json";
    {
        // The inner block closes the stream, so the text is on disk before the engine opens the
        // file.
        std::ofstream out(scene);
        out << R"({"scene": "Tiny", "objects": [{"name": "Box"}]})";
    }
    engine.loadSceneFile(scene);
    era::GameObject* box = engine.find("Box");
    ASSERT_NE(box, nullptr);
    era::GameObject& keeper = engine.createObject("Keeper");
    engine.dontDestroyOnLoad(keeper);
    int boxDone = 0, keeperDone = 0;
    tweens().localMoveX(*box, 1, 0.5f).OnComplete([&] { ++boxDone; });
    tweens().localMoveX(keeper, 1, 0.5f).OnComplete([&] { ++keeperDone; });
    frames(3);
    // The second load destroys the Box of the first one, while Keeper was marked to stay. The box
    // pointer dangles from here on, so just its counter is read below.
    engine.loadSceneFile(scene);
    EXPECT_EQ(tweens().activeCount(), 1u);
    frames(15);
    EXPECT_EQ(boxDone, 0);
    EXPECT_EQ(keeperDone, 1);
    EXPECT_EQ(keeper.transform.localPosition.x, 1.0f);
    std::remove(scene.c_str());
}

TEST_F(TweenCallback, anEngineShutDownWithRunningTweensRunsNoneOfTheirCallbacks) {
    int completed = 0;
    {
        era::ComponentRegistry reg;
        era::Engine e(reg);
        e.addSystem(std::make_unique<era::TweenManager>());
        era::GameObject& card = e.createObject("Card");
        era::tweens().localMoveX(card, 1, 1.0f).OnComplete([&] { ++completed; });
        // One frame of the tween's 30, so it is still running when the block ends and e is
        // destroyed. Destruction in itself must not count as completion.
        e.frame(1.0 / 30);
    }
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(&era::tweens(), &engine.system<era::TweenManager>()) << "the outer engine is back";
}

TEST_F(TweenCache, finishedTweensAreKeptForReuseUntilTheCacheIsCleared) {
    era::GameObject& card = engine.createObject("Card");
    // Three tweens of one property on one target live side by side; a new one does not replace
    // those before it.
    for (int i = 0; i < 3; ++i) tweens().localMoveX(card, float(i), 0.1f);
    EXPECT_EQ(tweens().activeCount(), 3u);
    EXPECT_EQ(tweens().cachedCount(), 0u);
    frames(3);
    EXPECT_EQ(tweens().activeCount(), 0u);
    EXPECT_EQ(tweens().cachedCount(), 3u);
    tweens().localMoveX(card, 5, 0.1f);
    EXPECT_EQ(tweens().cachedCount(), 2u) << "a new tween reuses a finished one";
    tweens().clearCache();
    EXPECT_EQ(tweens().cachedCount(), 0u);
    EXPECT_EQ(tweens().activeCount(), 1u) << "running tweens are not the cache";
    frames(3);
    EXPECT_EQ(card.transform.localPosition.x, 5.0f);
    tweens().clearCache();
    EXPECT_EQ(tweens().cachedCount(), 0u);
    tweens().localMoveX(card, 7, 0.1f);
    frames(3);
    EXPECT_EQ(card.transform.localPosition.x, 7.0f) << "tweens work after the cache is emptied";
}

TEST_F(TweenCache, aStaleHandleIsIgnoredEvenWhenItsRecordIsReused) {
    era::GameObject& card = engine.createObject("Card");
    era::TweenHandle old = tweens().localMoveX(card, 1, 0.1f);
    frames(3);
    EXPECT_FALSE(old.active());
    int completed = 0;
    era::TweenHandle fresh = tweens().localMoveX(card, 2, 0.1f).SetEase(Ease::Linear);
    // The new tween took over the record that old pointed to. Each call here would show if it got
    // through: endless loops would stop fresh from completing, and the callback would add 100, so
    // completed == 1 rules both out.
    old.SetEase(Ease::InBack).SetLoops(-1).OnComplete([&] { completed += 100; });
    fresh.OnComplete([&] { ++completed; });
    frames(3);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(card.transform.localPosition.x, 2.0f);
    // A default-made handle belongs to no tween, yet its setters can be chained and it stays
    // inactive.
    era::TweenHandle none;
    EXPECT_FALSE(none.SetEase(Ease::Linear).active());
}

// Finished tweens make room while others run: what runs keeps its handle, its
// order among the tweens and its place in a walk.
TEST_F(TweenCache, aHandleStillReachesItsTweenAfterFinishedOnesMakeRoomAndTheCacheIsCleared) {
    era::GameObject& card = engine.createObject("Card");
    era::GameObject& other = engine.createObject("Other");
    era::TweenHandle quick = tweens().localMoveX(other, 1, 0.1f);
    tweens().localMoveX(other, 2, 0.1f);
    era::TweenHandle slow = tweens().localMoveX(card, 10, 1.0f).SetEase(Ease::Linear);
    // The two short tweens, made before slow, end in frame 3, so the fourth frame steps slow after
    // they have finished and become free for reuse.
    frames(4);
    EXPECT_FALSE(quick.active());
    EXPECT_NEAR(card.transform.localPosition.x, 10.0f * 4 / 30, 1e-4f)
        << "1 s, linear: 4 frames in";
    tweens().clearCache();
    ASSERT_TRUE(slow.active());
    int completed = 0;
    // Changes a tween that is already 4 frames in. The new loop count and callback must take
    // effect on the running play, without starting it again.
    slow.SetLoops(2, LoopType::Yoyo).OnComplete([&] { ++completed; });
    frames(30);
    // 4 + 30 frames are 34, which is 4 frames into the second play of 30, so the way back has
    // 26/30 of the distance left.
    EXPECT_NEAR(card.transform.localPosition.x, 10.0f * 26 / 30, 1e-4f) << "on the way back";
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(tweens().kill(card, true), 1);
    EXPECT_EQ(card.transform.localPosition.x, 0.0f) << "two yoyo plays end where they began";
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(quick.SetEase(Ease::InBack).active()) << "still stale";
}

TEST_F(TweenCache, aTweenMadeLaterStillStepsLaterWhenItReusesAFinishedRecord) {
    era::GameObject& card = engine.createObject("Card");
    era::GameObject& other = engine.createObject("Other");
    tweens().localMoveX(other, 1, 0.1f);
    tweens().localMoveX(card, 10, 1.0f).SetEase(Ease::Linear);
    frames(4);
    ASSERT_EQ(tweens().cachedCount(), 1u);
    // Reuses the one cached record, which belonged to the tween made first. Were records walked by
    // their old place, this tween would step before the one on card and lose to it.
    tweens().localMoveX(card, -10, 1.0f).SetEase(Ease::Linear);
    frames(3);
    // Each frame the first puts x on its line and the later one then overrides it:
    // the later one started from the first's 5-frame value and went 3/30 of the way.
    const float start = 10.0f * 5 / 30;
    // With start = 1.67 this gives 1.67 - 11.67 * 0.1 = 0.5. In the other order the first tween
    // would have the last word and x would be 10 * 7/30 = 2.33.
    EXPECT_NEAR(card.transform.localPosition.x, start + (-10.0f - start) * 3 / 30, 1e-4f);
}

TEST_F(TweenKill, aCallbackThatMakesManyTweensLeavesTheRestOfTheWalkIntact) {
    era::GameObject& first = engine.createObject("First");
    era::GameObject& later = engine.createObject("Later");
    std::vector<era::GameObject*> targets;
    // The targets are made beforehand, so the callback adds nothing but tweens.
    for (int i = 0; i < 64; ++i) targets.push_back(&engine.createObject("Target"));
    int laterDone = 0;
    tweens().localMoveX(first, 1, 0.1f).OnComplete([&] {
        // Adds 64 tweens in the middle of the walk. If the storage moves as it grows, a reference
        // or iterator the walk held across the callback would dangle, and later's tween, still to
        // come, would suffer.
        for (era::GameObject* t : targets) tweens().localMoveX(*t, 5, 0.1f).OnComplete([] {});
    });
    tweens().localMoveX(later, 3, 0.2f).SetEase(Ease::Linear).OnComplete([&] { ++laterDone; });
    frames(3);
    EXPECT_NEAR(later.transform.localPosition.x, 1.5f, 1e-4f)
        << "stepped in the frame the pool grew";
    EXPECT_EQ(targets.back()->transform.localPosition.x, 0.0f) << "their first step is next frame";
    frames(3);
    EXPECT_EQ(laterDone, 1);
    for (era::GameObject* t : targets) EXPECT_EQ(t->transform.localPosition.x, 5.0f);
    EXPECT_EQ(tweens().activeCount(), 0u);
}

// ---- Steady frames ---------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
#define ERA_TWEEN_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC sets __SANITIZE_ADDRESS__, while Clang can be asked through __has_feature. The test is
// nested because a preprocessor without __has_feature could not parse the call, even behind a
// defined() on the same line.
#define ERA_TWEEN_TEST_ASAN 1
#endif
#endif

#ifdef ERA_TWEEN_TEST_ASAN
// Provided by the sanitizer runtime, which then calls the hooks on each malloc and free of the
// process. It returns 0 when it could not install them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*));

// The hooks stay in place once installed, so this flag limits the count to the work being
// measured.
bool gCounting = false;
size_t gAllocations = 0;
// Runs as part of an allocation, so it must not allocate itself; a flag test and an increment are
// all it does.
void onMalloc(const volatile void*, size_t) {
    if (gCounting) ++gAllocations;
}
// Does nothing, as frees are not counted, but hooks are installed in pairs.
void onFree(const volatile void*) {}

size_t allocationsDuring(const std::function<void()>& work) {
    // The static local installs the hooks on the first call only. Installing again would add a
    // second pair, and each allocation would then be counted twice.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    (void)installed;
    gAllocations = 0;
    gCounting = true;
    work();
    gCounting = false;
    return gAllocations;
}
#endif

// What the game does every frame and every click: an endless yoyo, slides that
// complete into a callback on a `this`, wiggles killed with complete and restarted.
TEST_F(TweenCache, aSteadyFrameOfTweensAllocatesNothing) {
#ifndef ERA_TWEEN_TEST_ASAN
    GTEST_SKIP() << "counting allocations needs the address sanitizer's hooks (the asan preset)";
#else
    // Measures a known allocation first. Without it, a zero further down could just mean that the
    // hook never ran.
    ASSERT_GT(allocationsDuring([] { std::make_unique<int>(1).reset(); }), 0u)
        << "the allocation hook counts";
    era::GameObject& card = engine.createObject("Card");
    era::GameObject& button = engine.createObject("Button");
    era::GameObject& marker = engine.createObject("Marker");
    tweens().rotate(card, {0, 30, 30}, 0.5f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
    struct Owner {
        int arrivals = 0;
        void Arrived() { ++arrivals; }
    } owner;
    // The callback captures this one pointer, the same size as a captured this.
    Owner* self = &owner;
    int frame = 0;
    auto oneFrame = [&] {
        // A punch of 0.15 s lasts longer than the 3 frames, 0.1 s, between restarts, so from the
        // second round on the kill finds one still running and completes it.
        if (frame % 3 == 0) {
            tweens().kill(button, true);
            tweens().punchScale(button, glm::vec3(0.15f), 0.15f).SetUpdate(true);
        }
        // A slide takes 3 frames and starts every 6, so each is over before the next begins and
        // can give it its record.
        if (frame % 6 == 0) {
            tweens().localMoveX(marker, float(frame % 400), 0.1f).OnComplete([self] {
                self->Arrived();
            });
        }
        engine.frame(1.0 / 30.0);
        ++frame;
    };
    for (int i = 0; i < 60; ++i) oneFrame();  // the pool and the lists reach their size
    size_t allocations = allocationsDuring([&] {
        for (int i = 0; i < 120; ++i) oneFrame();
    });
    EXPECT_EQ(allocations, 0u);
    // The warm-up starts 10 slides and the measured part 20. More than 20 arrivals therefore
    // cannot come from the warm-up alone and show that callbacks ran while allocations were
    // counted.
    EXPECT_GT(owner.arrivals, 20);
#endif
}

}  // namespace
}  // namespace era_tween_test
