// transform.h - placement of a scene object: local pose, parent and children.
//
// Local position, rotation and scale are relative to the parent. World values
// are computed from the parent chain on demand. Rotations are quaternions; the
// forward axis is +z, up is +y, right is +x (left-handed like the scene files:
// x right, y up, z along the level).
//
// For interface objects under a canvas the same numbers are canvas units.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <vector>

namespace era {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject* owner) : owner_(owner) {}

    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};

    GameObject& gameObject() const { return *owner_; }
    Transform* parent() const { return parent_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    // Throws std::out_of_range outside 0..childCount()-1.
    Transform& child(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    void reserveChildren(size_t n) { children_.reserve(n); }  // a loader that knows how many
    int siblingIndex() const;

    // Re-parents; with worldPositionStays the world pose is kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);

    glm::mat4 localMatrix() const;
    // Built from the root down (parent's world x local), so it equals the
    // remembered matrix below bit for bit.
    glm::mat4 localToWorldMatrix() const;
    // The same, remembered under `stamp` (from newPoseStamp()): an engine step
    // that reads many transforms while none of them changes (a physics step's
    // colliders, the render extract) multiplies each shared ancestor once. A
    // stamp is good only while no pose or parent changes; take a new one after.
    const glm::mat4& localToWorldMatrix(uint64_t stamp) const;
    static uint64_t newPoseStamp();
    glm::mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossyScale() const;
    void setPosition(const glm::vec3& world);
    void setRotation(const glm::quat& world);

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }

    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    // Moves by `delta` expressed in this transform's own axes (rotation only).
    void TranslateLocal(const glm::vec3& delta);
    // Turns so that forward points at `target`, with `up` as the up hint.
    void LookAt(const glm::vec3& target, const glm::vec3& up = glm::vec3(0, 1, 0));

    // Euler angles in degrees, applied z, then x, then y (yaw last).
    static glm::quat fromEuler(const glm::vec3& degrees);
    static glm::vec3 toEuler(const glm::quat& q);
    // Rotation whose forward is `forward` and whose up is as close to `up` as possible.
    static glm::quat lookRotation(const glm::vec3& forward, const glm::vec3& up);

private:
    friend class GameObject;
    friend class Scene;
    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable glm::mat4 stampedWorld_{1.0f};
    mutable uint64_t worldStamp_ = 0;
};

}  // namespace era
