// Random: one seedable generator; integer ranges exclude the upper bound.
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace era {
namespace {

// Mixes integer, float and sphere draws, 60 values in all, so the sequences match only if every
// kind of draw follows from the seed. Integers below 1000 are exact as floats, so the conversion
// hides no difference.
std::vector<float> draws(uint64_t seed) {
    Random r;
    r.seed(seed);
    std::vector<float> out;
    for (int i = 0; i < 20; ++i) {
        out.push_back(static_cast<float>(r.Range(0, 1000)));
        out.push_back(r.Range(-5.0f, 5.0f));
        out.push_back(r.insideUnitSphere().x);
    }
    return out;
}

TEST(Random, TheSameSeedGivesTheSameSequence) {
    EXPECT_EQ(draws(42), draws(42));
    EXPECT_NE(draws(42), draws(43));
}

TEST(Random, IntegerRangeExcludesTheUpperBound) {
    Random r;
    r.seed(7);
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(r.Range(0, 1), 0);
        seen.insert(r.Range(0, 3));
    }
    // With 1000 draws over three values, missing one by chance is practically impossible, so the
    // set shows both that 3 is excluded and that 2 is reachable.
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(r.Range(5, 5), 5) << "an empty range gives its lower bound";
}

TEST(Random, PointsInsideTheUnitSphereStayWithinRadiusOne) {
    Random r;
    r.seed(11);
    float longest = 0;
    for (int i = 0; i < 2000; ++i) {
        glm::vec3 p = r.insideUnitSphere();
        longest = std::max(longest, glm::length(p));
    }
    EXPECT_LE(longest, 1.0f);
    // For evenly spread points the chance of lying within 0.9 is 0.9 cubed, about 0.73, so 2000
    // points all doing so would mean a smaller ball.
    EXPECT_GT(longest, 0.9f) << "the points fill the sphere, not a smaller ball";
}

// Unlike the integer range, the upper bound itself is accepted here.
TEST(Random, FloatRangeStaysWithinItsBounds) {
    Random r;
    for (int i = 0; i < 1000; ++i) {
        float v = r.Range(2.0f, 3.0f);
        EXPECT_GE(v, 2.0f);
        EXPECT_LE(v, 3.0f);
    }
}

}  // namespace
}  // namespace era
