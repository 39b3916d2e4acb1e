// random.h - the one shared, seedable random generator.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <random>

namespace era {

class Random {
public:
    void seed(uint64_t s) { engine_.seed(s); }
    // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
        return d(engine_);
    }
    // Float in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive) {
        if (maxInclusive <= minInclusive) return minInclusive;
        std::uniform_real_distribution<float> d(minInclusive, maxInclusive);
        return d(engine_);
    }
    float value() { return Range(0.0f, 1.0f); }
    // Uniform point inside the unit sphere (rejection sampling).
    glm::vec3 insideUnitSphere() {
        for (;;) {
            glm::vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
            if (glm::dot(p, p) <= 1.0f) return p;
        }
    }

private:
    std::mt19937_64 engine_{0x5eed};
};

}  // namespace era
