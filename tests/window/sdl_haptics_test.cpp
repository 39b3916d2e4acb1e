// Haptics on a machine without a vibration device still leave their trace.
#include "engine/window/sdl/sdl_haptics.h"
#include "engine/core/trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace era {
namespace {

TEST(SdlHaptics, EveryPatternIsTracedWithOrWithoutADevice) {
    std::string path = ::testing::TempDir() + "haptics_trace.jsonl";
    ASSERT_TRUE(trace().open(path));
    {
        SdlHaptics haptics;
        haptics.play(HapticPattern::Success);
        haptics.play(HapticPattern::Failure);
    }
    trace().close();

    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::remove(path.c_str());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"ev\": \"haptic\", \"pattern\": \"success\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"ev\": \"haptic\", \"pattern\": \"failure\""), std::string::npos) << lines[1];
}

}  // namespace
}  // namespace era
