/*
 * Plays a success and then a failure pattern through the base-class reference and checks that the
 * trace holds one line for each, in call order, naming the pattern.
 */
#include "engine/platform/haptics.h"
#include "platform_test_support.h"

namespace era::test {
namespace {

using TraceHapticsTest = PlatformTest;

TEST_F(TraceHapticsTest, EachPatternLeavesATraceLine) {
    startTrace();
    TraceHaptics haptics;
    Haptics& device = haptics;
    device.play(HapticPattern::Success);
    device.play(HapticPattern::Failure);

    auto lines = traced("haptic");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["pattern"], "success");
    EXPECT_EQ(lines[1]["pattern"], "failure");
}

}  // namespace
}  // namespace era::test
