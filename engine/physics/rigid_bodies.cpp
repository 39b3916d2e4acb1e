// rigid_bodies.cpp - the simulation of free bodies: integration, joints, ground.
//
// Position-based: bodies move by their velocities, then joints and ground
// contacts correct positions and rotations directly (each correction split by
// generalized inverse mass, so an off-centre pull also turns a body), and the
// velocities are taken from how far the corrections moved each body. That keeps
// a ragdoll together whatever impulse it gets, and makes it swing and tumble.
#include "engine/physics/physics.h"
#include "engine/physics/physics_internal.h"

#include <algorithm>
#include <cmath>

namespace era {

using physics_detail::applyInverseInertia;
using physics_detail::takesPart;

namespace {

constexpr float kContactSlop = 0.01f;  // how near the ground counts as touching it

int depthOf(const Transform& t) {
    int depth = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++depth;
    return depth;
}

glm::vec3 worldInverseInertia(const Rigidbody& b, const glm::vec3& v) {
    return applyInverseInertia(b.sim.rotation, b.sim.inverseInertia, v);
}

// How easily the body moves along `n` when pushed at offset `r` from its origin.
float inverseMassAt(const Rigidbody& b, const glm::vec3& r, const glm::vec3& n) {
    if (b.sim.inverseMass == 0.0f) return 0.0f;
    glm::vec3 rn = glm::cross(r, n);
    return b.sim.inverseMass + glm::dot(rn, worldInverseInertia(b, rn));
}

// How a point at offset `r` moves per unit impulse there (a 3x3 inverse mass).
glm::mat3 pointResponse(const Rigidbody& b, const glm::vec3& r) {
    const Rigidbody::SimState& s = b.sim;
    if (s.inverseMass == 0.0f) return glm::mat3(0.0f);
    glm::mat3 turn = glm::mat3_cast(s.rotation);
    glm::mat3 inverseInertia = turn * glm::mat3(glm::vec3(s.inverseInertia.x, 0, 0),
                                                glm::vec3(0, s.inverseInertia.y, 0),
                                                glm::vec3(0, 0, s.inverseInertia.z)) *
                               glm::transpose(turn);
    glm::mat3 cross(glm::vec3(0, r.z, -r.y), glm::vec3(-r.z, 0, r.x), glm::vec3(r.y, -r.x, 0));
    return glm::mat3(s.inverseMass) - cross * inverseInertia * cross;
}

// Moves and turns a body by a positional impulse `p` at offset `r`.
void correct(Rigidbody& b, const glm::vec3& p, const glm::vec3& r) {
    Rigidbody::SimState& s = b.sim;
    if (s.inverseMass == 0.0f) return;
    s.position += p * s.inverseMass;
    glm::vec3 turn = worldInverseInertia(b, glm::cross(r, p));
    s.rotation = glm::normalize(s.rotation + 0.5f * glm::quat(0.0f, turn.x, turn.y, turn.z) * s.rotation);
    s.corrected = true;
}

void push(Rigidbody& b, const glm::vec3& impulse, const glm::vec3& r) {
    b.velocity += impulse * b.sim.inverseMass;
    b.angularVelocity += worldInverseInertia(b, glm::cross(r, impulse));
}

// Which face of a static box a shape is pushed out through: the axis of least
// overlap, towards the shape's side.
struct Face {
    int axis;
    float sign;
    float plane;
};

Face faceBetween(const glm::vec3& sMin, const glm::vec3& sMax, const glm::vec3& bMin,
                 const glm::vec3& bMax) {
    Face best{1, 1.0f, bMax.y};
    float least = INFINITY;
    for (int k = 0; k < 3; ++k) {
        float overlap = std::min(sMax[k], bMax[k]) - std::max(sMin[k], bMin[k]);
        if (overlap < least) {
            least = overlap;
            bool above = sMin[k] + sMax[k] > bMin[k] + bMax[k];
            best = {k, above ? 1.0f : -1.0f, above ? bMax[k] : bMin[k]};
        }
    }
    return best;
}

// Penetration of a corner through the face, or a negative number when it is out
// or beside the box.
float depthThrough(const Face& f, const glm::vec3& corner, const glm::vec3& bMin,
                   const glm::vec3& bMax, float margin) {
    for (int k = 0; k < 3; ++k) {
        if (k == f.axis) continue;
        if (corner[k] < bMin[k] - margin || corner[k] > bMax[k] + margin) return -1.0f;
    }
    return (f.plane - corner[f.axis]) * f.sign;
}

glm::vec3 axisVector(const Face& f) {
    glm::vec3 n(0.0f);
    n[f.axis] = f.sign;
    return n;
}

}  // namespace

glm::vec3 physics_detail::inverseInertiaOf(const Rigidbody& body) {
    const GameObject& o = body.gameObject();
    glm::vec3 dims(0.5f);
    const BoxCollider* box = nullptr;
    for (const auto& c : o.components()) {
        if (auto* b = componentCast<const BoxCollider>(c.get())) {
            if (!box || (box->isTrigger && !b->isTrigger)) box = b;
        }
    }
    if (box) dims = glm::abs(box->size * o.transform.lossyScale());
    dims = glm::max(dims, glm::vec3(0.05f));
    float m = std::max(body.mass, 1e-4f);
    glm::vec3 sq = dims * dims;
    glm::vec3 inertia = m / 12.0f * glm::vec3(sq.y + sq.z, sq.x + sq.z, sq.x + sq.y);
    return 1.0f / inertia;
}

// ---- Which bodies move, and where they are ------------------------------------------

void Physics::sortOrder() {
    std::sort(order_.begin(), order_.end(), [](const Rigidbody* a, const Rigidbody* b) {
        int da = depthOf(a->transform()), db = depthOf(b->transform());
        if (da != db) return da < db;
        return a->creationIndex < b->creationIndex;
    });
}

void Physics::prepareBodies() {
    order_.clear();
    for (Rigidbody* b : bodies) {
        Rigidbody::SimState& s = b->sim;
        Transform& t = b->transform();
        bool active = takesPart(b->gameObject());
        s.corrected = false;
        if (!active || b->isKinematic) {
            // Not simulated: joints see it where its transform is, and it never moves.
            s.simulated = false;
            s.inverseMass = 0.0f;
            s.inverseInertia = glm::vec3(0.0f);
            b->pendingForce = b->pendingTorque = glm::vec3(0.0f);
            b->pendingImpulse = b->pendingAngularImpulse = glm::vec3(0.0f);
            if (active) {
                s.position = physics_detail::worldPosition(t, poseStamp_);
                s.rotation = t.rotation();
                s.scale = t.lossyScale();
            }
            continue;
        }
        // A free body keeps its own world pose unless game code moved it.
        if (!s.simulated || t.localPosition != s.writtenLocalPosition ||
            t.localRotation != s.writtenLocalRotation) {
            s.position = physics_detail::worldPosition(t, poseStamp_);
            s.rotation = t.rotation();
            s.writtenLocalPosition = t.localPosition;
            s.writtenLocalRotation = t.localRotation;
            s.simulated = true;
        }
        s.scale = t.lossyScale();
        s.inverseMass = 1.0f / std::max(b->mass, 1e-4f);
        s.inverseInertia = physics_detail::inverseInertiaOf(*b);
        order_.push_back(b);
    }
    sortOrder();
}

void Physics::configureJoints() {
    links_.clear();
    for (Joint* j : joints) {
        if (!j->enabled || !takesPart(j->gameObject())) continue;
        Rigidbody* a = j->gameObject().GetComponent<Rigidbody>();
        Rigidbody* b = j->connectedBody.get();
        if (!a || !b || a == b || !takesPart(b->gameObject())) continue;
        if (j->autoConfigure && !j->configured) {
            glm::vec3 world = j->transform().TransformPoint(j->anchor);
            j->connectedAnchor = b->transform().InverseTransformPoint(world);
            j->configured = true;
        }
        if (a->sim.inverseMass == 0.0f && b->sim.inverseMass == 0.0f) continue;
        links_.push_back({a, b, a->sim.scale * j->anchor, b->sim.scale * j->connectedAnchor});
    }
}

// ---- Integration -------------------------------------------------------------------------

void Physics::integrate(float dt) {
    for (Rigidbody* b : order_) {
        Rigidbody::SimState& s = b->sim;
        glm::vec3 v = b->velocity + b->pendingImpulse * s.inverseMass;
        glm::vec3 w = b->angularVelocity + worldInverseInertia(*b, b->pendingAngularImpulse);
        glm::vec3 accel = b->pendingForce * s.inverseMass + (b->useGravity ? gravity : glm::vec3(0.0f));
        v += accel * dt;
        w += worldInverseInertia(*b, b->pendingTorque) * dt;
        v *= std::max(0.0f, 1.0f - b->drag * dt);
        w *= std::max(0.0f, 1.0f - b->angularDrag * dt);
        b->pendingForce = b->pendingTorque = glm::vec3(0.0f);
        b->pendingImpulse = b->pendingAngularImpulse = glm::vec3(0.0f);
        b->velocity = s.velocityBefore = v;
        b->angularVelocity = s.angularVelocityBefore = w;

        s.previousPosition = s.position;
        s.previousRotation = s.rotation;
        s.position += v * dt;
        s.rotation = glm::normalize(s.rotation + 0.5f * dt * glm::quat(0.0f, w.x, w.y, w.z) * s.rotation);
    }
}

// ---- Shapes of free bodies, and the ground ---------------------------------------------

void Physics::collectShapes() {
    shapes_.clear();
    statics_.clear();
    for (BoxCollider* c : colliders) {
        if (!c->enabled || c->isTrigger || !takesPart(c->gameObject())) continue;
        Rigidbody* body = c->attachedRigidbody();
        if (!body) {
            StaticBox box;
            c->worldBounds(box.min, box.max);
            statics_.push_back(box);
            continue;
        }
        if (!body->sim.simulated) continue;
        // Corners relative to the body, both read from the transforms, so a parent
        // that moved since the last step does not matter.
        Shape shape;
        shape.body = body;
        const glm::mat4& m = c->transform().localToWorldMatrix(poseStamp_);
        const Transform& bt = body->transform();
        glm::vec3 origin = physics_detail::worldPosition(bt, poseStamp_);
        glm::quat toBody = glm::conjugate(bt.rotation());
        glm::vec3 h = glm::abs(c->size) * 0.5f;
        for (int k = 0; k < 8; ++k) {
            glm::vec3 local = c->center + glm::vec3(k & 1 ? h.x : -h.x, k & 2 ? h.y : -h.y,
                                                    k & 4 ? h.z : -h.z);
            shape.corners[k] = toBody * (glm::vec3(m * glm::vec4(local, 1.0f)) - origin);
        }
        shapes_.push_back(shape);
    }
    if (shapes_.empty()) statics_.clear();
}

// ---- Position solve ------------------------------------------------------------------------

void Physics::solvePositions() {
    int iterations = std::max(1, jointIterations);
    for (int it = 0; it < iterations; ++it) {
        // Joints: the two anchor points meet. The full 3x3 response is solved, so
        // a light part on a long arm is moved as well as turned.
        for (const Link& link : links_) {
            Rigidbody& a = *link.a;
            Rigidbody& b = *link.b;
            glm::vec3 ra = a.sim.rotation * link.anchorA;
            glm::vec3 rb = b.sim.rotation * link.anchorB;
            glm::vec3 gap = (a.sim.position + ra) - (b.sim.position + rb);
            if (glm::dot(gap, gap) < 1e-12f) continue;
            glm::mat3 k = pointResponse(a, ra) + pointResponse(b, rb);
            if (std::fabs(glm::determinant(k)) < 1e-12f) continue;
            glm::vec3 p = glm::inverse(k) * -gap;
            correct(a, p, ra);
            correct(b, -p, rb);
        }
        // Ground: corners inside a static box go out through its nearest face.
        for (Shape& shape : shapes_) {
            Rigidbody& body = *shape.body;
            for (const StaticBox& box : statics_) {
                glm::vec3 sMin(INFINITY), sMax(-INFINITY);
                for (const glm::vec3& c : shape.corners) {
                    glm::vec3 wc = body.sim.position + body.sim.rotation * c;
                    sMin = glm::min(sMin, wc);
                    sMax = glm::max(sMax, wc);
                }
                if (!(sMin.x < box.max.x && box.min.x < sMax.x && sMin.y < box.max.y &&
                      box.min.y < sMax.y && sMin.z < box.max.z && box.min.z < sMax.z)) {
                    continue;
                }
                Face face = faceBetween(sMin, sMax, box.min, box.max);
                glm::vec3 n = axisVector(face);
                for (const glm::vec3& c : shape.corners) {
                    glm::vec3 r = body.sim.rotation * c;
                    float depth = depthThrough(face, body.sim.position + r, box.min, box.max, 0.0f);
                    if (depth <= 0.0f) continue;
                    float w = inverseMassAt(body, r, n);
                    if (w <= 0.0f) continue;
                    correct(body, n * (depth / w), r);
                }
            }
        }
    }
}

// ---- Velocities ------------------------------------------------------------------------------

void Physics::solveVelocities(float dt) {
    for (Rigidbody* b : order_) {
        Rigidbody::SimState& s = b->sim;
        if (!s.corrected) continue;  // untouched bodies keep their exact velocities
        b->velocity = (s.position - s.previousPosition) / dt;
        glm::quat dq = s.rotation * glm::conjugate(s.previousRotation);
        glm::vec3 w = 2.0f / dt * glm::vec3(dq.x, dq.y, dq.z);
        b->angularVelocity = dq.w < 0.0f ? -w : w;
    }
    // Bounce and friction where bodies touch the ground. Slow landings do not
    // bounce, so a body comes to rest instead of jittering.
    const float bounceSpeed = std::max(0.2f, 2.0f * glm::length(gravity) * dt);
    for (Shape& shape : shapes_) {
        Rigidbody& body = *shape.body;
        const Rigidbody::SimState& s = body.sim;
        for (const StaticBox& box : statics_) {
            glm::vec3 sMin(INFINITY), sMax(-INFINITY);
            for (const glm::vec3& c : shape.corners) {
                glm::vec3 wc = s.position + s.rotation * c;
                sMin = glm::min(sMin, wc);
                sMax = glm::max(sMax, wc);
            }
            glm::vec3 slop(kContactSlop);
            if (!(sMin.x < box.max.x + slop.x && box.min.x - slop.x < sMax.x &&
                  sMin.y < box.max.y + slop.y && box.min.y - slop.y < sMax.y &&
                  sMin.z < box.max.z + slop.z && box.min.z - slop.z < sMax.z)) {
                continue;
            }
            // Just touching, the axis of least overlap is the one with (near) none.
            Face face = faceBetween(sMin, sMax, box.min, box.max);
            glm::vec3 n = axisVector(face);
            int touching = 0;
            for (const glm::vec3& c : shape.corners) {
                if (depthThrough(face, s.position + s.rotation * c, box.min, box.max, kContactSlop) >
                    -kContactSlop) {
                    ++touching;
                }
            }
            if (touching == 0) continue;
            // The push the ground gave this step (from the position solve), plus bounces.
            float pushed = std::max(0.0f, glm::dot(body.velocity - s.velocityBefore, n)) / s.inverseMass;
            for (const glm::vec3& c : shape.corners) {
                glm::vec3 r = s.rotation * c;
                if (depthThrough(face, s.position + r, box.min, box.max, kContactSlop) <= -kContactSlop) {
                    continue;
                }
                float vnBefore = glm::dot(s.velocityBefore + glm::cross(s.angularVelocityBefore, r), n);
                float vn = glm::dot(body.velocity + glm::cross(body.angularVelocity, r), n);
                float target = vnBefore < -bounceSpeed ? -body.restitution * vnBefore : 0.0f;
                float w = inverseMassAt(body, r, n);
                if (target > vn && w > 0.0f) {
                    float j = (target - vn) / w;
                    push(body, n * j, r);
                    pushed += j;
                }
            }
            // Coulomb friction: at most friction x the normal push, shared by the corners.
            float limit = body.friction * pushed / static_cast<float>(touching);
            for (const glm::vec3& c : shape.corners) {
                glm::vec3 r = s.rotation * c;
                if (depthThrough(face, s.position + r, box.min, box.max, kContactSlop) <= -kContactSlop) {
                    continue;
                }
                glm::vec3 vp = body.velocity + glm::cross(body.angularVelocity, r);
                glm::vec3 vt = vp - n * glm::dot(vp, n);
                float speed = glm::length(vt);
                if (speed < 1e-6f) continue;
                glm::vec3 t = vt / speed;
                float w = inverseMassAt(body, r, t);
                if (w <= 0.0f) continue;
                push(body, -t * std::min(speed / w, limit), r);
            }
        }
    }
}

// ---- Back to the transforms ----------------------------------------------------------------

void Physics::writeBack() {
    for (Rigidbody* b : order_) {  // parents first: a child's local pose depends on its parent
        Transform& t = b->transform();
        t.setPosition(b->sim.position);
        t.setRotation(b->sim.rotation);
        b->sim.writtenLocalPosition = t.localPosition;
        b->sim.writtenLocalRotation = t.localRotation;
    }
}

void Physics::lateStep(const Time&) {
    order_.clear();
    for (Rigidbody* b : bodies) {
        if (b->sim.simulated && !b->isKinematic && takesPart(b->gameObject())) order_.push_back(b);
    }
    if (order_.empty()) return;
    // Teleported by game code: the new pose is taken up at the next step.
    auto teleported = [](Rigidbody* b) {
        const Transform& t = b->transform();
        bool moved = t.localPosition != b->sim.writtenLocalPosition ||
                     t.localRotation != b->sim.writtenLocalRotation;
        if (moved) b->sim.simulated = false;
        return moved;
    };
    order_.erase(std::remove_if(order_.begin(), order_.end(), teleported), order_.end());
    sortOrder();
    writeBack();
}

}  // namespace era
