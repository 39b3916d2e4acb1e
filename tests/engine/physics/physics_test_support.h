// physics_test_support.h - a small engine with physics, and a component that listens.
#pragma once

#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/serialize/registry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace era::test {

// Records every OnTriggerEnter by the other collider's object name; an optional
// reaction runs inside the callback.
class TriggerRecorder : public Component {
public:
    ERA_COMPONENT(TriggerRecorder)
    template <class V>
    void visit(V&) {}
    void OnTriggerEnter(Collider& other) override {
        hits.push_back(other.gameObject().name);
        fixedTimes.push_back(engine().time.fixedTime);
        currentWasMe = engine().currentComponent() == this;
        if (react) react(other);
    }
    std::vector<std::string> hits;
    std::vector<double> fixedTimes;
    bool currentWasMe = false;
    std::function<void(Collider&)> react;
};

struct PhysicsScene {
    ComponentRegistry registry;
    Engine engine{registry};
    Physics& physics;

    PhysicsScene() : physics(static_cast<Physics&>(engine.addSystem(std::make_unique<Physics>()))) {}

    GameObject& box(const std::string& name, glm::vec3 position, glm::vec3 size = glm::vec3(1.0f),
                    bool trigger = false, GameObject* parent = nullptr) {
        GameObject& o = engine.createObject(name, parent);
        o.transform.setPosition(position);
        auto& c = o.AddComponent<BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        return o;
    }
    // A free body without drag, so its motion can be predicted exactly.
    Rigidbody& body(GameObject& o, bool kinematic = false, bool gravity = true) {
        auto& b = o.AddComponent<Rigidbody>();
        b.isKinematic = kinematic;
        b.useGravity = gravity;
        b.drag = 0.0f;
        b.angularDrag = 0.0f;
        return b;
    }
    // The ground: a wide slab whose top is at y = 0.
    GameObject& floor() { return box("Floor", {0, -0.5f, 0}, {200, 1, 200}); }

    void run(double seconds, double frame = 1.0 / 30.0) {
        for (double t = 0; t < seconds - 1e-9; t += frame) engine.frame(frame);
    }
};

}  // namespace era::test
