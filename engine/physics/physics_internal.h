// physics_internal.h - helpers shared by the physics sources (not for game code).
#pragma once

#include "engine/core/game_object.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace era {

class Collider;
class Rigidbody;

namespace physics_detail {

// Active, not a template, and neither it nor an ancestor waiting to be destroyed.
inline bool takesPart(const GameObject& o) {
    if (o.isTemplate) return false;
    for (const GameObject* p = &o; p;
         p = p->transform.parent() ? &p->transform.parent()->gameObject() : nullptr) {
        if (!p->activeSelf() || p->pendingDestroy) return false;
    }
    return true;
}

// Transform::position() through the pose memo of the step (see Transform::localToWorldMatrix(stamp)).
inline glm::vec3 worldPosition(const Transform& t, uint64_t stamp) {
    const Transform* parent = t.parent();
    if (!parent) return t.localPosition;
    return glm::vec3(parent->localToWorldMatrix(stamp) * glm::vec4(t.localPosition, 1.0f));
}

// World-space axis-aligned bounds of a collider's box under its world matrix.
void boundsOf(const Collider& collider, const glm::mat4& world, glm::vec3& min, glm::vec3& max);

// Inverse of the body's inertia in its own axes, from the box of its own collider.
glm::vec3 inverseInertiaOf(const Rigidbody& body);

// Applies an inverse inertia given in body axes to a world vector.
inline glm::vec3 applyInverseInertia(const glm::quat& rotation, const glm::vec3& inverseInertia,
                                     const glm::vec3& v) {
    return rotation * (inverseInertia * (glm::conjugate(rotation) * v));
}

}  // namespace physics_detail
}  // namespace era
