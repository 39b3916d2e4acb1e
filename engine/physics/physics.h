// physics.h - trigger volumes and contacts, rigid bodies, joints and a ground.
//
// Colliders are boxes in their object's local space. On each fixed step (scaled
// time, Physics::fixedStep) the engine, in this order:
//   1. integrates the free rigid bodies (gravity, forces, impulses, drag);
//   2. keeps joints together and rests bodies on static colliders (the ground),
//      a few position iterations per step, then derives velocities from the
//      corrections and applies restitution and friction;
//   3. writes the bodies' world poses back to their transforms;
//   4. reports trigger contacts: when two volumes start to overlap, at least one
//      of them a trigger and at least one moving with a rigid body (kinematic or
//      not), OnTriggerEnter(other) is called on the enabled components of both
//      objects (and of the body's object, when the collider sits below its body).
//      Each call runs inside the fault guard. Only the start of a contact is
//      reported; leaving and coming back reports it again.
//      Contacts do not depend on how far a volume moved since the last step (a
//      long frame moves a kinematic runner far in one go): each volume is swept
//      in a straight line from its bounds at the previous step to its bounds now,
//      so a volume it passed right through is reported as well, once. The new
//      contacts of a step are reported in the order the paths met. A volume
//      that game code sets far away is swept the same way; one just enabled or
//      created is not swept.
//
// Inactive objects, disabled colliders and objects waiting to be destroyed take
// no part. A static collider is a non-trigger collider with no rigid body: free
// bodies' non-trigger colliders rest on it; it never moves. Free bodies do not
// collide with each other.
//
// A free body owns its world pose: it moves independently of its parent (a
// ragdoll bone below a moving runner flies on its own). A kinematic body follows
// its transform and is never moved by the simulation, forces or joints. Setting
// the transform of a free body from game code teleports it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/field_visit.h"
#include "engine/core/list.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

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

    // Contact bookkeeping: the bounds at the last contact report, where the next
    // step's sweep starts. A copy starts unmeasured, so it does not sweep.
    struct Reported {
        Reported() = default;
        Reported(const Reported&) {}
        Reported& operator=(const Reported&) { return *this; }

        uint64_t report = 0;  // the report that measured it; 0 for none
        glm::vec3 min{0.0f}, max{0.0f};
        const Rigidbody* body = nullptr;  // what it moved with then
        bool trigger = false;
    };
    Reported reported;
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

// How AddForce and AddTorque read their argument:
//   Force           mass x acceleration, applied over the next step
//   Acceleration    applied over the next step, whatever the mass
//   Impulse         a kick: velocity changes by force / mass
//   VelocityChange  a kick, whatever the mass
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

    // Forces and kicks take effect at the next fixed step; a kinematic body ignores them.
    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    // A force applied at a world point off the body's origin also turns the body.
    void AddForceAtPosition(const glm::vec3& force, const glm::vec3& position,
                            ForceMode mode = ForceMode::Force);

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

    // Accumulated until the next step (forces in newtons, kicks in newton-seconds,
    // world axes), applied and cleared by the simulation.
    glm::vec3 pendingForce{0.0f};
    glm::vec3 pendingTorque{0.0f};
    glm::vec3 pendingImpulse{0.0f};
    glm::vec3 pendingAngularImpulse{0.0f};

    // Simulation bookkeeping. A copy starts unsimulated, so it takes its pose
    // from its own transform.
    struct SimState {
        SimState() = default;
        SimState(const SimState&) {}
        SimState& operator=(const SimState&) { return *this; }

        bool simulated = false;  // owns its world pose (free and active)
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 previousPosition{0.0f};
        glm::quat previousRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 velocityBefore{0.0f};  // before the position solve (restitution)
        glm::vec3 angularVelocityBefore{0.0f};
        glm::vec3 inverseInertia{0.0f};  // body axes
        float inverseMass = 0.0f;        // 0 when the body is not moved by the solve
        glm::vec3 scale{1.0f};           // of the object, for anchors in local space
        bool corrected = false;          // moved by the solve this step
        // The local pose last written, to tell a teleport from a moving parent.
        glm::vec3 writtenLocalPosition{0.0f};
        glm::quat writtenLocalRotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    SimState sim;
};

// Holds this body's anchor point to a point on the connected body (a ball
// joint), so a ragdoll's parts stay together when it flies. The joint's object
// must have a Rigidbody; a joint with no connected body does nothing.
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
    int jointIterations = 8;  // position iterations per step (joints and ground)

    void fixedStep(const Time& time) override;
    // Free bodies keep their world pose when a parent moved during the frame steps.
    void lateStep(const Time& time) override;
    void sceneUnloading() override;
    void reserve() override;

    WalkedList<BoxCollider*> colliders;
    WalkedList<Rigidbody*> bodies;
    WalkedList<Joint*> joints;

private:
    void prepareBodies();
    void configureJoints();
    void integrate(float dt);
    void collectShapes();
    void solvePositions();
    void solveVelocities(float dt);
    void writeBack();
    void reportTriggers();
    void sortOrder();

    // A free body's solid box, as corner offsets from the body's origin in body axes.
    struct Shape {
        Rigidbody* body;
        glm::vec3 corners[8];
    };
    struct StaticBox {
        glm::vec3 min, max;
    };
    struct Volume {
        Collider* collider;
        Rigidbody* body;
        glm::vec3 min, max;          // now
        glm::vec3 fromMin, fromMax;  // at the previous report (now, if not measured then)
        glm::vec3 pathMin, pathMax;  // around both
        bool moved;
    };
    struct Pair {
        Ref<Collider> a, b;
    };
    struct Entry {
        Pair pair;
        float at;  // when the paths met, 0..1 over the step
    };
    // Whether the two volumes' paths over the step overlap, and from when (0..1).
    static bool pathsMeet(const Volume& a, const Volume& b, float& at);
    struct Link {
        Rigidbody* a;
        Rigidbody* b;
        glm::vec3 anchorA, anchorB;  // scaled, in each body's axes
    };
    std::vector<Rigidbody*> order_;  // simulated bodies, parents first
    std::vector<Shape> shapes_;
    std::vector<StaticBox> statics_;
    std::vector<Link> links_;
    std::vector<Volume> volumes_;
    std::vector<uint32_t> sweep_;
    std::vector<Pair> touching_;  // pairs overlapping at the previous step
    std::vector<Pair> now_;
    std::vector<uint32_t> moved_;  // volumes whose bounds changed since the previous report
    std::vector<Entry> entries_;
    uint64_t reports_ = 0;
    size_t reportedVolumes_ = 0;  // how many volumes the previous report measured
    uint64_t poseStamp_ = 0;  // Transform::localToWorldMatrix(stamp) while no pose changes
};

Physics& physics();

}  // namespace era
