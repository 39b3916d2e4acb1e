// ease_test.cpp - Penner's easings against reference points.
//
// The reference values were computed independently from the formulas published
// at easings.net (a different algebraic form of the same equations; Elastic in
// its 2*pi/3 and 2*pi/4.5 form), at t = 0.1, 0.25, 0.5, 0.75, 0.9.
#include "engine/tween/ease.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using era::Ease;

// Pins era::evaluate to a table of reference values and to exact end points. Each row pairs an
// easing with five values, matched by index to the times in kTimes. The other tests walk the same
// table to reach every easing, so their coverage depends on the row count check in the first test.
struct Reference {
    Ease ease;
    std::array<float, 5> values;
};

constexpr std::array<float, 5> kTimes = {0.1f, 0.25f, 0.5f, 0.75f, 0.9f};

// The Back and Elastic rows leave the range 0..1, for example OutBack with 1.0876975 at 0.5, so
// evaluate may clamp the time but not its result. The InOut rows pass through 0.5 at the midpoint.
const std::vector<Reference>& references() {
    static const std::vector<Reference> table = {
        {Ease::Linear, {0.1000000f, 0.2500000f, 0.5000000f, 0.7500000f, 0.9000000f}},
        {Ease::InSine, {0.0123117f, 0.0761205f, 0.2928932f, 0.6173166f, 0.8435655f}},
        {Ease::OutSine, {0.1564345f, 0.3826834f, 0.7071068f, 0.9238795f, 0.9876883f}},
        {Ease::InOutSine, {0.0244717f, 0.1464466f, 0.5000000f, 0.8535534f, 0.9755283f}},
        {Ease::InQuad, {0.0100000f, 0.0625000f, 0.2500000f, 0.5625000f, 0.8100000f}},
        {Ease::OutQuad, {0.1900000f, 0.4375000f, 0.7500000f, 0.9375000f, 0.9900000f}},
        {Ease::InOutQuad, {0.0200000f, 0.1250000f, 0.5000000f, 0.8750000f, 0.9800000f}},
        {Ease::InCubic, {0.0010000f, 0.0156250f, 0.1250000f, 0.4218750f, 0.7290000f}},
        {Ease::OutCubic, {0.2710000f, 0.5781250f, 0.8750000f, 0.9843750f, 0.9990000f}},
        {Ease::InOutCubic, {0.0040000f, 0.0625000f, 0.5000000f, 0.9375000f, 0.9960000f}},
        {Ease::InQuart, {0.0001000f, 0.0039062f, 0.0625000f, 0.3164062f, 0.6561000f}},
        {Ease::OutQuart, {0.3439000f, 0.6835938f, 0.9375000f, 0.9960938f, 0.9999000f}},
        {Ease::InOutQuart, {0.0008000f, 0.0312500f, 0.5000000f, 0.9687500f, 0.9992000f}},
        {Ease::InQuint, {0.0000100f, 0.0009766f, 0.0312500f, 0.2373047f, 0.5904900f}},
        {Ease::OutQuint, {0.4095100f, 0.7626953f, 0.9687500f, 0.9990234f, 0.9999900f}},
        {Ease::InOutQuint, {0.0001600f, 0.0156250f, 0.5000000f, 0.9843750f, 0.9998400f}},
        {Ease::InExpo, {0.0019531f, 0.0055243f, 0.0312500f, 0.1767767f, 0.5000000f}},
        {Ease::OutExpo, {0.5000000f, 0.8232233f, 0.9687500f, 0.9944757f, 0.9980469f}},
        {Ease::InOutExpo, {0.0019531f, 0.0156250f, 0.5000000f, 0.9843750f, 0.9980469f}},
        {Ease::InCirc, {0.0050126f, 0.0317542f, 0.1339746f, 0.3385622f, 0.5641101f}},
        {Ease::OutCirc, {0.4358899f, 0.6614378f, 0.8660254f, 0.9682458f, 0.9949874f}},
        {Ease::InOutCirc, {0.0101021f, 0.0669873f, 0.5000000f, 0.9330127f, 0.9898979f}},
        {Ease::InBack, {-0.0143142f, -0.0641366f, -0.0876975f, 0.1825903f, 0.5911720f}},
        {Ease::OutBack, {0.4088280f, 0.8174097f, 1.0876975f, 1.0641366f, 1.0143142f}},
        {Ease::InOutBack, {-0.0375186f, -0.0996818f, 0.5000000f, 1.0996818f, 1.0375186f}},
        {Ease::InElastic, {0.0019531f, -0.0055243f, -0.0156250f, 0.0883883f, -0.2500000f}},
        {Ease::OutElastic, {1.2500000f, 0.9116117f, 1.0156250f, 1.0055243f, 0.9980469f}},
        {Ease::InOutElastic, {0.0003392f, 0.0119694f, 0.5000000f, 0.9880306f, 0.9996608f}},
        {Ease::InBounce, {0.0118750f, 0.0273438f, 0.2343750f, 0.5273438f, 0.9243750f}},
        {Ease::OutBounce, {0.0756250f, 0.4726562f, 0.7656250f, 0.9726562f, 0.9881250f}},
        {Ease::InOutBounce, {0.0300000f, 0.1171875f, 0.5000000f, 0.8828125f, 0.9700000f}},
    };
    return table;
}

TEST(Ease, everyEasingMatchesPennersReferencePoints) {
    // Takes the last enumerator as the count, here 30 + 1 = 31 rows. This holds while InOutBounce
    // stays last and the values run from 0 without gaps; a new easing needs a row in the table as
    // well.
    ASSERT_EQ(references().size(), static_cast<size_t>(Ease::InOutBounce) + 1)
        << "every easing has a row";
    for (const Reference& r : references()) {
        for (size_t i = 0; i < kTimes.size(); ++i) {
            // The table is rounded to seven decimals, an error of at most 5e-8, so nearly all of
            // the tolerance is left for float arithmetic in evaluate.
            EXPECT_NEAR(era::evaluate(r.ease, kTimes[i]), r.values[i], 2e-6f)
                << era::easeName(r.ease) << " at t = " << kTimes[i];
        }
    }
}

TEST(Ease, everyEasingStartsAtExactlyZeroAndEndsAtExactlyOne) {
    for (const Reference& r : references()) {
        // Compared without tolerance, because a tween must begin and finish exactly on its end
        // values. Some formulas miss them by themselves: the plain InExpo term 2^(10t - 10) gives
        // about 0.00098 at t = 0.
        EXPECT_EQ(era::evaluate(r.ease, 0.0f), 0.0f) << era::easeName(r.ease);
        EXPECT_EQ(era::evaluate(r.ease, 1.0f), 1.0f) << era::easeName(r.ease);
        // Outside 0..1 the time is clamped.
        EXPECT_EQ(era::evaluate(r.ease, -0.5f), 0.0f) << era::easeName(r.ease);
        EXPECT_EQ(era::evaluate(r.ease, 1.5f), 1.0f) << era::easeName(r.ease);
    }
}

TEST(Ease, theDefaultIsEaseOutQuadratic) {
    EXPECT_EQ(era::kDefaultEase, Ease::OutQuad);
    // 1 - (1 - 0.5)^2 = 0.75, the same value as in the OutQuad row.
    EXPECT_FLOAT_EQ(era::evaluate(era::kDefaultEase, 0.5f), 0.75f);
}

TEST(Ease, everyEasingHasAName) {
    // "?" stands for an easing without a name, so none in the table may return it.
    for (const Reference& r : references()) EXPECT_STRNE(era::easeName(r.ease), "?");
    EXPECT_STREQ(era::easeName(Ease::OutQuad), "OutQuad");
}

}  // namespace
