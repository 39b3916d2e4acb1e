// tween_test_support.h - an engine with a tween manager, stepped at 30 frames a second.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/core/log.h"
#include "engine/serialize/fields.h"
#include "engine/serialize/registry.h"
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <functional>
#include <memory>

namespace era_tween_test {

class TweenTest : public ::testing::Test {
protected:
    TweenTest() {
        engine.addSystem(std::make_unique<era::TweenManager>());
        era::log().setQuiet(true);
    }

    // Whole frames of 1/30 s (real time; scaled by the engine's time scale).
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(1.0 / 30.0);
    }
    era::TweenManager& tweens() { return era::tweens(); }

    era::ComponentRegistry registry;
    era::Engine engine{registry};
};

// A component whose steps run a function: how a test makes tweens "under" a component.
class Scripted : public era::Component {
public:
    ERA_COMPONENT(Scripted)
    template <class V>
    void visit(V&) {}
    std::function<void(Scripted&)> onStart;
    std::function<void(Scripted&)> onUpdate;
    void Start() override {
        if (onStart) onStart(*this);
    }
    void Update() override {
        if (onUpdate) onUpdate(*this);
    }
};

// 1 when two orientations are the same (either sign of the quaternion).
inline float sameness(const glm::quat& a, const glm::quat& b) {
    return std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
}

// Yaw in degrees, in -180..180.
inline float yawOf(const glm::quat& q) {
    float y = era::Transform::toEuler(q).y;
    while (y > 180.0f) y -= 360.0f;
    while (y <= -180.0f) y += 360.0f;
    return y;
}

}  // namespace era_tween_test
