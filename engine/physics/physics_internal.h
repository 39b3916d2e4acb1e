// physics_internal.h - helpers shared by the physics sources (not for game code).
#pragma once

#include "engine/core/game_object.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace era {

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

// Inverse of the body's inertia in its own axes, from the box of its own collider.
glm::vec3 inverseInertiaOf(const Rigidbody& body);

// Applies an inverse inertia given in body axes to a world vector.
inline glm::vec3 applyInverseInertia(const glm::quat& rotation, const glm::vec3& inverseInertia,
                                     const glm::vec3& v) {
    return rotation * (inverseInertia * (glm::conjugate(rotation) * v));
}

}  // namespace physics_detail
}  // namespace era
