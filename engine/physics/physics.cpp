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

void Physics::reserve() {
    // A step's lists hold at most one entry per collider, body or joint; the
    // pairs in contact are bounded by the colliders in practice (the runner
    // touches a few triggers at a time), and grow once if ever more.
    const size_t colliderCount = colliders.size();
    const size_t shapes = colliderCount + bodies.size() + joints.size();
    volumes_.reserve(colliderCount);
    sweep_.reserve(colliderCount);
    moved_.reserve(colliderCount);
    touching_.reserve(colliderCount);
    now_.reserve(colliderCount);
    entries_.reserve(colliderCount);
    order_.reserve(bodies.size());
    shapes_.reserve(shapes);
    statics_.reserve(colliderCount);
    links_.reserve(joints.size());
}

// ---- Trigger contacts -------------------------------------------------------------

void Physics::reportTriggers() {
    volumes_.clear();
    moved_.clear();
    poseStamp_ = Transform::newPoseStamp();  // writeBack has moved the bodies
    const uint64_t report = ++reports_;
    bool allMeasured = true;
    for (BoxCollider* c : colliders) {
        if (!c->enabled || !takesPart(c->gameObject())) continue;
        Volume v{c, c->attachedRigidbody(), {}, {}, {}, {}, {}, {}, false};
        physics_detail::boundsOf(*c, c->transform().localToWorldMatrix(poseStamp_), v.min, v.max);
        // The path starts where the previous report saw it; one that did not
        // (new, or switched off meanwhile) has no path yet.
        Collider::Reported& seen = c->reported;
        const bool measured = seen.report != 0 && seen.report + 1 == report;
        allMeasured = allMeasured && measured && seen.body == v.body && seen.trigger == c->isTrigger;
        v.fromMin = measured ? seen.min : v.min;
        v.fromMax = measured ? seen.max : v.max;
        v.moved = v.fromMin != v.min || v.fromMax != v.max;
        v.pathMin = v.moved ? glm::min(v.fromMin, v.min) : v.min;
        v.pathMax = v.moved ? glm::max(v.fromMax, v.max) : v.max;
        seen.report = report;
        seen.min = v.min;
        seen.max = v.max;
        seen.body = v.body;
        seen.trigger = c->isTrigger;
        if (v.moved) moved_.push_back(static_cast<uint32_t>(volumes_.size()));
        volumes_.push_back(v);
    }
    // The same volumes as at the previous report, alike and none of them moved
    // (the later steps of a frame, before game code moves anything): the same
    // pairs touch, and nothing is new.
    const bool unchanged = allMeasured && moved_.empty() && volumes_.size() == reportedVolumes_;
    reportedVolumes_ = volumes_.size();
    if (unchanged) return;
    auto counts = [](const Volume& a, const Volume& b) {
        if (!a.body && !b.body) return false;  // static against static never meets
        if (!a.collider->isTrigger && !b.collider->isTrigger) return false;
        return a.body != b.body;  // parts of one body do not meet
    };
    // One order per pair, so it is found again at the next step.
    auto pairOf = [](const Volume& a, const Volume& b) {
        bool aFirst = a.collider->slot() < b.collider->slot();
        return Pair{aFirst ? a.collider : b.collider, aFirst ? b.collider : a.collider};
    };
    auto touchingBefore = [&](const Pair& pair) {
        for (const Pair& before : touching_) {
            if (before.a == pair.a && before.b == pair.b) return true;
        }
        return false;
    };
    // Sweep on x: only volumes whose x ranges overlap now are compared.
    sweep_.clear();
    for (uint32_t i = 0; i < volumes_.size(); ++i) sweep_.push_back(i);
    std::sort(sweep_.begin(), sweep_.end(),
              [&](uint32_t a, uint32_t b) { return volumes_[a].min.x < volumes_[b].min.x; });
    now_.clear();
    entries_.clear();
    for (size_t i = 0; i < sweep_.size(); ++i) {
        const Volume& a = volumes_[sweep_[i]];
        for (size_t j = i + 1; j < sweep_.size(); ++j) {
            const Volume& b = volumes_[sweep_[j]];
            if (b.min.x >= a.max.x) break;
            if (!counts(a, b) || !overlaps(a.min, a.max, b.min, b.max)) continue;
            Pair pair = pairOf(a, b);
            now_.push_back(pair);
            if (touchingBefore(pair)) continue;
            float at = 1.0f;
            pathsMeet(a, b, at);
            entries_.push_back({pair, at});
        }
    }
    // Volumes passed right through during the step: only a moved volume can have.
    for (uint32_t m : moved_) {
        const Volume& a = volumes_[m];
        for (uint32_t k = 0; k < volumes_.size(); ++k) {
            const Volume& b = volumes_[k];
            if (k == m || (b.moved && k < m)) continue;  // two moved volumes: once
            // Boxes around each whole path first: most pairs are far apart.
            if (!overlaps(a.pathMin, a.pathMax, b.pathMin, b.pathMax)) continue;
            if (!counts(a, b) || overlaps(a.min, a.max, b.min, b.max)) continue;
            float at = 1.0f;
            if (!pathsMeet(a, b, at)) continue;
            Pair pair = pairOf(a, b);
            if (touchingBefore(pair)) continue;  // it left during the step
            entries_.push_back({pair, at});
        }
    }
    // The touching list is settled before any callback, which may create or
    // destroy objects; entries are handles, so the destroyed ones fall out.
    touching_.swap(now_);
    // In the order they met, ties as found: an insertion sort, stable and with
    // no buffer to allocate (a step has a handful of new contacts).
    for (size_t i = 1; i < entries_.size(); ++i) {
        for (size_t j = i; j > 0 && entries_[j].at < entries_[j - 1].at; --j) std::swap(entries_[j], entries_[j - 1]);
    }
    for (const Entry& entry : entries_) {
        Collider* a = entry.pair.a.get();
        Collider* b = entry.pair.b.get();
        // An earlier callback of this step may have switched one of them off.
        if (!a || !b || !a->enabled || !b->enabled) continue;
        if (!takesPart(a->gameObject()) || !takesPart(b->gameObject())) continue;
        deliver(*a, *b);
        deliver(*b, *a);
    }
}

// Both volumes move in straight lines from their previous bounds to their bounds now over
// the step (s from 0 to 1). Per axis they overlap while a.min - b.max < 0 and
// b.min - a.max < 0, each linear in s; the step's overlap is where all six hold.
bool Physics::pathsMeet(const Volume& a, const Volume& b, float& at) {
    float from = 0.0f, to = 1.0f;
    auto whileNegative = [&](float start, float end) {
        if (start < 0.0f && end < 0.0f) return;
        if (start >= 0.0f && end >= 0.0f) {
            from = 2.0f;  // never
            return;
        }
        float cross = start / (start - end);
        if (start < 0.0f) {
            to = std::min(to, cross);
        } else {
            from = std::max(from, cross);
        }
    };
    for (int k = 0; k < 3; ++k) {
        whileNegative(a.fromMin[k] - b.fromMax[k], a.min[k] - b.max[k]);
        whileNegative(b.fromMin[k] - a.fromMax[k], b.min[k] - a.max[k]);
    }
    if (!(from < to)) return false;
    at = from;
    return true;
}

}  // namespace era
