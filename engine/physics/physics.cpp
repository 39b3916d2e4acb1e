// physics.cpp - colliders, rigid body forces, the fixed step and trigger contacts.
#include "engine/physics/physics.h"

#include "engine/core/guard.h"
#include "engine/physics/physics_internal.h"

#include <algorithm>
#include <cmath>

namespace era {

using physics_detail::takesPart;

namespace {

Physics* physicsOf(const Component& c) {
    Engine* world = c.owner() ? c.owner()->world : nullptr;
    return world ? world->findSystem<Physics>() : nullptr;
}

template <class T>
void addOnce(WalkedList<T*>& list, T* item) {
    if (!list.contains(item)) list.add(item);
}

// OnTriggerEnter on the enabled components of one object. Components added by
// these calls do not hear of this contact.
void callEnter(GameObject& object, Collider& other) {
    Engine& e = engine();
    const size_t count = object.components().size();
    for (size_t i = 0; i < count && i < object.components().size(); ++i) {
        Component* c = object.components()[i].get();
        if (!c->enabled || !object.activeInHierarchy()) continue;
        runAs(c, "trigger", [&] { c->OnTriggerEnter(other); }, &e);
    }
}

void deliver(Collider& self, Collider& other) {
    GameObject& object = self.gameObject();
    callEnter(object, other);
    Rigidbody* body = self.attachedRigidbody();
    if (body && body->owner() != &object) callEnter(body->gameObject(), other);
}

bool overlaps(const glm::vec3& aMin, const glm::vec3& aMax, const glm::vec3& bMin,
              const glm::vec3& bMax) {
    return aMin.x < bMax.x && bMin.x < aMax.x && aMin.y < bMax.y && bMin.y < aMax.y &&
           aMin.z < bMax.z && bMin.z < aMax.z;
}

}  // namespace

Physics& physics() { return engine().system<Physics>(); }

// ---- Colliders ----------------------------------------------------------------

void physics_detail::boundsOf(const Collider& collider, const glm::mat4& m, glm::vec3& min,
                              glm::vec3& max) {
    glm::vec3 c(m * glm::vec4(collider.center, 1.0f));
    glm::vec3 h = glm::abs(collider.size) * 0.5f;
    glm::vec3 extent = glm::abs(glm::vec3(m[0])) * h.x + glm::abs(glm::vec3(m[1])) * h.y +
                       glm::abs(glm::vec3(m[2])) * h.z;
    min = c - extent;
    max = c + extent;
}

void Collider::worldBounds(glm::vec3& min, glm::vec3& max) const {
    physics_detail::boundsOf(*this, transform().localToWorldMatrix(), min, max);
}

Rigidbody* Collider::attachedRigidbody() const {
    for (const Transform* t = &transform(); t; t = t->parent()) {
        if (auto* body = t->gameObject().GetComponent<Rigidbody>()) return body;
    }
    return nullptr;
}

void BoxCollider::onEnterScene() {
    if (Physics* p = physicsOf(*this)) addOnce(p->colliders, this);
}

void BoxCollider::onLeaveScene() {
    if (Physics* p = physicsOf(*this)) p->colliders.remove(this);
}

// ---- Rigid bodies -------------------------------------------------------------

void Rigidbody::onEnterScene() {
    if (Physics* p = physicsOf(*this)) addOnce(p->bodies, this);
}

void Rigidbody::onLeaveScene() {
    if (Physics* p = physicsOf(*this)) p->bodies.remove(this);
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
    if (isKinematic) return;
    switch (mode) {
        case ForceMode::Force: pendingForce += force; break;
        case ForceMode::Acceleration: pendingForce += force * mass; break;
        case ForceMode::Impulse: pendingImpulse += force; break;
        case ForceMode::VelocityChange: pendingImpulse += force * mass; break;
    }
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
    if (isKinematic) return;
    if (mode == ForceMode::Force) {
        pendingTorque += torque;
        return;
    }
    if (mode == ForceMode::Impulse) {
        pendingAngularImpulse += torque;
        return;
    }
    // Mass-independent modes: turn the wanted angular change into a torque on this inertia.
    glm::quat q = sim.simulated ? sim.rotation : transform().rotation();
    glm::vec3 inertia = 1.0f / physics_detail::inverseInertiaOf(*this);
    glm::vec3 scaled = q * (inertia * (glm::conjugate(q) * torque));
    if (mode == ForceMode::VelocityChange) {
        pendingAngularImpulse += scaled;
    } else {
        pendingTorque += scaled;
    }
}

void Rigidbody::AddForceAtPosition(const glm::vec3& force, const glm::vec3& position,
                                   ForceMode mode) {
    if (isKinematic) return;
    AddForce(force, mode);
    glm::vec3 origin = sim.simulated ? sim.position : transform().position();
    bool massFree = mode == ForceMode::VelocityChange || mode == ForceMode::Acceleration;
    glm::vec3 torque = glm::cross(position - origin, massFree ? force * mass : force);
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
        pendingTorque += torque;
    } else {
        pendingAngularImpulse += torque;
    }
}

// ---- Joints -------------------------------------------------------------------

void Joint::onEnterScene() {
    if (Physics* p = physicsOf(*this)) addOnce(p->joints, this);
}

void Joint::onLeaveScene() {
    if (Physics* p = physicsOf(*this)) p->joints.remove(this);
}

// ---- The fixed step -------------------------------------------------------------

void Physics::fixedStep(const Time& time) {
    const float dt = time.fixedDeltaTime;
    if (dt <= 0.0f) return;
    // Poses are read many times over until writeBack changes them.
    poseStamp_ = Transform::newPoseStamp();
    prepareBodies();
    configureJoints();
    if (!order_.empty()) {
        integrate(dt);
        collectShapes();
        solvePositions();
        solveVelocities(dt);
        writeBack();
    }
    reportTriggers();
}

void Physics::sceneUnloading() {
    touching_.clear();
    now_.clear();
}

// ---- Trigger contacts -------------------------------------------------------------

void Physics::reportTriggers() {
    volumes_.clear();
    poseStamp_ = Transform::newPoseStamp();  // writeBack has moved the bodies
    for (BoxCollider* c : colliders) {
        if (!c->enabled || !takesPart(c->gameObject())) continue;
        Volume v{c, c->attachedRigidbody(), {}, {}};
        physics_detail::boundsOf(*c, c->transform().localToWorldMatrix(poseStamp_), v.min, v.max);
        volumes_.push_back(v);
    }
    // Sweep on x: only volumes whose x ranges overlap are compared.
    sweep_.clear();
    for (uint32_t i = 0; i < volumes_.size(); ++i) sweep_.push_back(i);
    std::sort(sweep_.begin(), sweep_.end(),
              [&](uint32_t a, uint32_t b) { return volumes_[a].min.x < volumes_[b].min.x; });
    now_.clear();
    for (size_t i = 0; i < sweep_.size(); ++i) {
        const Volume& a = volumes_[sweep_[i]];
        for (size_t j = i + 1; j < sweep_.size(); ++j) {
            const Volume& b = volumes_[sweep_[j]];
            if (b.min.x >= a.max.x) break;
            if (!a.body && !b.body) continue;  // static against static never meets
            if (!a.collider->isTrigger && !b.collider->isTrigger) continue;
            if (a.body == b.body) continue;  // parts of one body
            if (!overlaps(a.min, a.max, b.min, b.max)) continue;
            // One order per pair, so it is found again at the next step.
            bool aFirst = a.collider->slot() < b.collider->slot();
            now_.push_back({aFirst ? a.collider : b.collider, aFirst ? b.collider : a.collider});
        }
    }
    // The touching list is settled before any callback, which may create or
    // destroy objects; entries are handles, so the destroyed ones fall out.
    touching_.swap(now_);
    for (size_t i = 0; i < touching_.size(); ++i) {
        const Pair& pair = touching_[i];
        bool known = false;
        for (const Pair& before : now_) {
            if (before.a == pair.a && before.b == pair.b) {
                known = true;
                break;
            }
        }
        if (known) continue;
        Collider* a = pair.a.get();
        Collider* b = pair.b.get();
        // An earlier callback of this step may have switched one of them off.
        if (!a || !b || !a->enabled || !b->enabled) continue;
        if (!takesPart(a->gameObject()) || !takesPart(b->gameObject())) continue;
        deliver(*a, *b);
        deliver(*b, *a);
    }
}

}  // namespace era
