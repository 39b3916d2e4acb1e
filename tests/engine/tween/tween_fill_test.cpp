// tween_fill_test.cpp - image fill tweens, kept within 0..1 by the image.
#include "tween_test_support.h"

#include "engine/ui/ui.h"

namespace era_tween_test {
namespace {

using era::Ease;
using era::tweenFill;

// Drives an image's fill with tweens and compares the fill amount with the expected curve, the
// 0..1 range and the end value. The fixture's helper makes an object with an image at a given
// fill, and the tests start tweens on it, step the engine and read the fill back. A fill tween is
// keyed to the image and a transform tween to the game object, so a kill reaches just the kind it
// names.
class TweenFill : public TweenTest {
protected:
    era::Image& image(const char* name, float fill) {
        era::GameObject& o = engine.createObject(name);
        era::Image& i = o.AddComponent<era::Image>();
        i.SetFillAmount(fill);
        return i;
    }
};

TEST_F(TweenFill, aFillTweenMovesTheFillAmountAndLandsExactlyOnItsEnd) {
    era::Image& bar = image("EndingFill", 0.2f);
    int completed = 0;
    tweenFill(bar, 0.8f, 0.25f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    frames(3);  // 0.1 s of 0.25
    // 0.1 / 0.25 is 0.4 of the way, so linear easing gives 0.2 + 0.6 * 0.4 = 0.44.
    EXPECT_NEAR(bar.fillAmount(), 0.2f + 0.6f * 0.4f, 1e-5f);
    frames(5);
    EXPECT_EQ(bar.fillAmount(), 0.8f);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenFill, theImageKeepsATweenedFillWithinZeroToOne) {
    era::Image& heart = image("Heart", 0.5f);
    era::Image& bouncy = image("Bouncy", 0.9f);
    // Heads past the range: unbounded, the line gains 1/6 a frame from 0.5 and would pass 1 after
    // frame 3.
    tweenFill(heart, 1.5f, 0.2f).SetEase(Ease::Linear);
    tweenFill(bouncy, 1.0f, 0.3f).SetEase(Ease::OutBack);  // overshoots past 1
    for (int k = 0; k < 10; ++k) {
        frames(1);
        EXPECT_LE(heart.fillAmount(), 1.0f);
        EXPECT_LE(bouncy.fillAmount(), 1.0f);
    }
    EXPECT_EQ(heart.fillAmount(), 1.0f);
    EXPECT_EQ(bouncy.fillAmount(), 1.0f);
}

TEST_F(TweenFill, fillTweensAddUpWhenEachStartsFromTheFillOfItsFirstUpdate) {
    era::Image& bar = image("EndingFill", 0.0f);
    // The end is an absolute fill, so the amount to add is put on top of the present one: 0 +
    // 5/15, then 5/15 + 2/15 = 7/15.
    tweenFill(bar, bar.fillAmount() + 5.0f / 15.0f, 0.25f);
    frames(15);
    tweenFill(bar, bar.fillAmount() + 2.0f / 15.0f, 0.25f);
    frames(15);
    EXPECT_NEAR(bar.fillAmount(), 7.0f / 15.0f, 1e-6f);
}

TEST_F(TweenFill, killingAnImagesTweensLeavesItsTransformTweensAndViceVersa) {
    era::Image& bar = image("Bar", 0.0f);
    era::GameObject& o = bar.gameObject();
    int fillDone = 0;
    tweenFill(bar, 1.0f, 0.5f).OnComplete([&] { ++fillDone; });
    era::TweenHandle move = tweens().localMoveX(o, 10, 0.5f);
    EXPECT_EQ(tweens().kill(o), 1) << "the transform's tween only";
    EXPECT_FALSE(move.active());
    // Finding one tween here shows that the kill on the object left the fill tween alone.
    EXPECT_EQ(tweens().kill(bar, true), 1);
    EXPECT_EQ(bar.fillAmount(), 1.0f);
    EXPECT_EQ(fillDone, 1);
}

TEST_F(TweenFill, aFillTweenWhoseImageIsDestroyedEndsSilently) {
    era::Image& bar = image("Bar", 0.0f);
    int completed = 0;
    const uint64_t errors = era::log().errorCount();
    tweenFill(bar, 1.0f, 0.5f).OnComplete([&] { ++completed; });
    frames(2);
    engine.destroy(bar.gameObject());
    frames(30);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(tweens().activeCount(), 0u);
    EXPECT_EQ(era::log().errorCount(), errors);
}

}  // namespace
}  // namespace era_tween_test
