// physics.h - trigger volumes and contacts, rigid bodies, joints and a ground.
//
// Colliders are boxes in their object's local space. On each fixed step (scaled
// time) the engine integrates the free rigid bodies (gravity, impulses, drag),
// keeps joints together, rests bodies on static colliders (the ground), and
// reports trigger contacts: when a trigger volume and another volume, at least
// one of them on a rigid body (kinematic or not), start to overlap,
// OnTriggerEnter(other) is called on the components of both objects (and of
// the body's object, when the collider sits below its body). Inactive objects
// take no part.
#pragma once

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"

#include <glm/glm.hpp>

#include <vector>

namespace era {

class Rigidbody;

class Collider : public Component {
public:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    bool isTrigger = false;

    // World-space axis-aligned bounds of the box.
    void worldBounds(glm::vec3& min, glm::vec3& max) const;
    // The rigid body this collider moves with (its own object's, or an ancestor's).
    Rigidbody* attachedRigidbody() const;
};

class BoxCollider : public Collider {
public:
    ERA_COMPONENT(BoxCollider)
    template <class V>
    void visit(V& v) {
        v("center", center);
        v("size", size);
        v("isTrigger", isTrigger);
    }
    void onEnterScene() override;
    void onLeaveScene() override;
};

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

class Rigidbody : public Component {
public:
    ERA_COMPONENT(Rigidbody)
    float mass = 1.0f;
    bool isKinematic = false;  // moved by its transform, not by the simulation
    bool useGravity = true;
    float drag = 0.05f;
    float angularDrag = 0.5f;
    float restitution = 0.3f;
    float friction = 0.6f;
    glm::vec3 velocity{0.0f};
    glm::vec3 angularVelocity{0.0f};  // radians per second, world axes

    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);

    template <class V>
    void visit(V& v) {
        v("mass", mass);
        v("isKinematic", isKinematic);
        v("useGravity", useGravity);
        v("drag", drag);
        v("angularDrag", angularDrag);
        v("restitution", restitution);
        v("friction", friction);
    }
    void onEnterScene() override;
    void onLeaveScene() override;

    // Accumulated this step (forces), applied and cleared by the simulation.
    glm::vec3 pendingForce{0.0f};
    glm::vec3 pendingTorque{0.0f};
};

// Holds this body's anchor point to a point on the connected body (a ball joint
// with a little give), so a ragdoll's parts stay together when it flies.
class Joint : public Component {
public:
    ERA_COMPONENT(Joint)
    Ref<Rigidbody> connectedBody;
    glm::vec3 anchor{0.0f};           // in this object's local space
    glm::vec3 connectedAnchor{0.0f};  // in the connected object's local space (computed at
                                      // the first step when autoConfigure is on)
    bool autoConfigure = true;

    template <class V>
    void visit(V& v) {
        v("connectedBody", connectedBody);
        v("anchor", anchor);
        v("connectedAnchor", connectedAnchor);
        v("autoConfigure", autoConfigure);
    }
    void onEnterScene() override;
    void onLeaveScene() override;

    bool configured = false;
};

class Physics : public System {
public:
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    int jointIterations = 8;

    void fixedStep(float dt) override;
    void sceneUnloading() override;

    std::vector<BoxCollider*> colliders;
    std::vector<Rigidbody*> bodies;
    std::vector<Joint*> joints;

private:
    void integrate(float dt);
    void solveJoints(float dt);
    void collideStatic(float dt);
    void reportTriggers();
    struct Pair {
        Ref<Collider> a, b;
    };
    std::vector<Pair> touching_;  // pairs overlapping at the previous step
    std::vector<Pair> now_;
};

Physics& physics();

}  // namespace era
