/*
 * Places scene objects in a tree of local poses. World values are derived by walking the parent
 * links, and the world setters go the other way, converting through the parent and storing only
 * local values. SetParent keeps both sides of a link in step, the child's parent pointer and the
 * parent's child list, and then notifies the owner and its world. The stamped matrix is the one
 * remembered world value; the others are computed anew on each call.
 */
#include "engine/core/transform.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace era {

Transform& Transform::child(int index) const {
    if (index < 0 || index >= childCount()) {
        throw std::out_of_range("child " + std::to_string(index) + " of " + owner_->name +
                                ", which has " + std::to_string(childCount()));
    }
    return *children_[static_cast<size_t>(index)];
}

int Transform::siblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // The walk starts at the new parent itself, so parenting to oneself or to a descendant throws
    // before anything has changed. A loop would make the upward walks endless.
    for (Transform* p = parent; p; p = p->parent_) {
        if (p == this) throw std::logic_error("cannot parent " + owner_->name + " under itself");
    }
    // Read before the links change, as these depend on the old parent chain.
    glm::vec3 worldPos = position();
    glm::quat worldRot = rotation();
    glm::vec3 worldScale = lossyScale();
    if (parent_) {
        auto& s = parent_->children_;
        s.erase(std::remove(s.begin(), s.end(), this), s.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    // Both calls see the new links but still the old local pose, which is rewritten only below.
    if (owner_) owner_->hierarchyChanged();
    if (owner_ && owner_->world) owner_->world->parentChanged(*owner_);
    if (worldPositionStays) {
        setPosition(worldPos);
        setRotation(worldRot);
        glm::vec3 parentScale = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
        // Divides by the parent's scale, keeping its sign: world scale 3 under parent scale -2
        // gives 3 / 2 * -1 = -1.5. For a zero parent scale the 1e-6 floor avoids dividing by zero,
        // and the 1e-12 makes the sign 1 instead of 0.
        localScale = worldScale / glm::max(glm::abs(parentScale), glm::vec3(1e-6f)) *
                     glm::sign(parentScale + glm::vec3(1e-12f));
    }
}

namespace {
// Both matrices are affine (last row 0 0 0 1): the product skips the terms that
// are exactly zero, and sums the rest in glm's order, so the result is the same.
glm::mat4 affineProduct(const glm::mat4& a, const glm::mat4& b) {
    glm::mat4 r;
    for (int c = 0; c < 3; ++c) {
        r[c] = glm::vec4(glm::vec3(a[0]) * b[c][0] + glm::vec3(a[1]) * b[c][1] + glm::vec3(a[2]) * b[c][2],
                         0.0f);
    }
    r[3] = glm::vec4(glm::vec3(a[0]) * b[3][0] + glm::vec3(a[1]) * b[3][1] + glm::vec3(a[2]) * b[3][2] +
                         glm::vec3(a[3]),
                     1.0f);
    return r;
}
}  // namespace

// Translation x rotation x scale, built directly: the rotation's columns scaled,
// the position in the last column (what translate * toMat4 * scale gives).
glm::mat4 Transform::localMatrix() const {
    const glm::mat3 r = glm::mat3_cast(localRotation);
    return glm::mat4(glm::vec4(r[0] * localScale.x, 0.0f), glm::vec4(r[1] * localScale.y, 0.0f),
                     glm::vec4(r[2] * localScale.z, 0.0f), glm::vec4(localPosition, 1.0f));
}

glm::mat4 Transform::localToWorldMatrix() const {
    if (!parent_) return localMatrix();
    return affineProduct(parent_->localToWorldMatrix(), localMatrix());
}

const glm::mat4& Transform::localToWorldMatrix(uint64_t stamp) const {
    // The parent is asked with the same stamp, so siblings reuse its result instead of walking to
    // the root again.
    if (worldStamp_ != stamp) {
        stampedWorld_ = parent_ ? affineProduct(parent_->localToWorldMatrix(stamp), localMatrix()) : localMatrix();
        worldStamp_ = stamp;
    }
    return stampedWorld_;
}

uint64_t Transform::newPoseStamp() {
    static thread_local uint64_t last = 0;  // a transform is only read on its engine's thread
    // Counts from 1, so a fresh transform's stamp of 0 never matches.
    return ++last;
}

glm::vec3 Transform::position() const {
    if (!parent_) return localPosition;
    // The parent's matrix is enough: a transform's own rotation and scale do not move its origin.
    return glm::vec3(parent_->localToWorldMatrix() * glm::vec4(localPosition, 1.0f));
}

glm::quat Transform::rotation() const {
    glm::quat q = localRotation;
    for (const Transform* p = parent_; p; p = p->parent_) q = p->localRotation * q;
    return q;
}

glm::vec3 Transform::lossyScale() const {
    glm::vec3 s = localScale;
    // Multiplies per axis and ignores rotation: a child of scale 1 turned 90 degrees about z under
    // a parent scaled (2, 1, 1) still reports (2, 1, 1).
    for (const Transform* p = parent_; p; p = p->parent_) s *= p->localScale;
    return s;
}

void Transform::setPosition(const glm::vec3& world) {
    if (!parent_) {
        localPosition = world;
        return;
    }
    // Needs a parent matrix that can be inverted, so no ancestor may have a zero scale on an axis.
    localPosition = glm::vec3(parent_->worldToLocalMatrix() * glm::vec4(world, 1.0f));
}

void Transform::setRotation(const glm::quat& world) {
    localRotation = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world)
                            : glm::normalize(world);
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(world, 1.0f));
}

void Transform::TranslateLocal(const glm::vec3& delta) {
    setPosition(position() + rotation() * delta);
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& up) {
    glm::vec3 dir = target - position();
    // Closer than 1e-6 units there is no usable direction, and normalizing it could give NaN; the
    // rotation stays as it is.
    if (glm::dot(dir, dir) < 1e-12f) return;
    setRotation(lookRotation(dir, up));
}

glm::quat Transform::fromEuler(const glm::vec3& d) {
    glm::vec3 r = glm::radians(d);
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

glm::vec3 Transform::toEuler(const glm::quat& q) {
    // Inverse of fromEuler (y * x * z order).
    glm::mat3 m = glm::toMat3(q);
    float sx = -m[2][1];
    // Rounding can push the sine just past 1, where asin returns NaN.
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Near x = +-90 degrees, y and z turn about the same axis and cannot be told apart, so z
    // becomes 0 and y takes the whole turn: (90, 30, 10) comes back as (90, 20, 0).
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return glm::degrees(glm::vec3(x, y, z));
}

glm::quat Transform::lookRotation(const glm::vec3& forward, const glm::vec3& up) {
    glm::vec3 f = glm::normalize(forward);
    glm::vec3 r = glm::cross(up, f);
    if (glm::dot(r, r) < 1e-10f) {
        // Up parallel to forward: any right axis will do.
        r = glm::cross(glm::vec3(1, 0, 0), f);
        if (glm::dot(r, r) < 1e-10f) r = glm::cross(glm::vec3(0, 0, 1), f);
    }
    r = glm::normalize(r);
    // Recomputed from the other two axes, so `up` need be neither unit length nor perpendicular to
    // forward. `forward` itself must not be zero.
    glm::vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

}  // namespace era
