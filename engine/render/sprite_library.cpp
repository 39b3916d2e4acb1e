// sprite_library.cpp - named sprites, and the renderer-ready forms kept for them.
#include "engine/render/sprite_library.h"

#include "engine/core/game_object.h"
#include "engine/render/mesh_renderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <limits>

namespace era {

namespace {

// Resolves sprite names to their definitions and keeps, per name, the converted shapes and
// collected icon meshes that the renderer reads. Lookups by name go through entry(), which
// rebuilds the index when the sprite list's storage or length differs from what was recorded.
// shapes() and iconMeshes() then refill their part of the cache entry only if its recorded source
// no longer matches. Entering a scene registers the library with the RenderSystem, if there is
// one, and leaving removes it.
SpriteShape::Kind shapeKind(int kind) {
    // kind is a plain int from the scene data, so the range is checked before the cast: -1 becomes
    // Rect.
    if (kind < 0 || kind > static_cast<int>(SpriteShape::Kind::RoundRect)) return SpriteShape::Kind::Rect;
    return static_cast<SpriteShape::Kind>(kind);
}

// An orthographic view that fits the meshes' bounds, seen turned by `euler`,
// into a -1..1 square with a little room to spare; depth -1 is nearest.
glm::mat4 frameIcon(const std::vector<MeshDraw>& meshes, const glm::vec3& euler, float zoom) {
    const glm::mat4 turn = glm::mat4_cast(Transform::fromEuler(euler));
    // Inverted extremes, so the first corner replaces both.
    glm::vec3 lo(std::numeric_limits<float>::max());
    glm::vec3 hi(-std::numeric_limits<float>::max());
    for (const MeshDraw& m : meshes) {
        const glm::mat4 toView = turn * m.model;
        // Bits 0, 1 and 2 of corner pick the side in x, y and z: corner 5 is (0.5, -0.5, 0.5).
        // Each mesh is taken to fill a unit cube around its origin before m.model is applied.
        for (int corner = 0; corner < 8; ++corner) {
            glm::vec4 p((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f,
                        (corner & 4) ? 0.5f : -0.5f, 1.0f);
            glm::vec3 q(toView * p);
            lo = glm::min(lo, q);
            hi = glm::max(hi, q);
        }
    }
    // Without meshes lo and hi still hold their starting extremes, which must not reach the
    // arithmetic below.
    if (meshes.empty()) return glm::mat4(1.0f);
    constexpr float kRoom = 0.9f;  // the piece should not touch the image's edges
    const glm::vec3 centre = (lo + hi) * 0.5f;
    const glm::vec3 half = (hi - lo) * 0.5f;
    // One extent for both axes keeps the proportions; the floor avoids dividing by zero for a flat
    // piece.
    const float extent = std::max({half.x, half.y, 1e-4f});
    const float depth = std::max(half.z, 1e-4f) * 1.01f;  // keep the nearest face off the clip plane
    // With half sizes 2 by 1 and zoom 1, s is 0.45, so the piece spans -0.9..0.9 across and
    // -0.45..0.45 up.
    const float s = kRoom * std::max(zoom, 1e-3f) / extent;
    // Applied right to left: turn, move the centre to the origin, then scale.
    return glm::scale(glm::mat4(1.0f), glm::vec3(s, s, 1.0f / depth)) *
           glm::translate(glm::mat4(1.0f), -centre) * turn;
}

}  // namespace

void SpriteLibrary::onEnterScene() {
    rebuildIndex();
    if (RenderSystem* r = RenderSystem::of(*this)) {
        if (!r->libraries.contains(this)) r->libraries.add(this);
    }
}

void SpriteLibrary::onLeaveScene() {
    if (RenderSystem* r = RenderSystem::of(*this)) {
        r->libraries.remove(this);
    }
}

void SpriteLibrary::rebuildIndex() const {
    // Entries are kept (a frame may still point at their vectors); names that
    // went away just stop resolving.
    for (auto& entry : cache_) entry.second.index = -1;
    const std::vector<SpriteDef>& defs = sprites.vector();
    for (size_t i = 0; i < defs.size(); ++i) {
        Cache& c = cache_[defs[i].name];
        if (c.index < 0) c.index = static_cast<int>(i);  // the first of a name wins
    }
    indexedStorage_ = defs.data();
    indexedCount_ = defs.size();
}

SpriteLibrary::Cache* SpriteLibrary::entry(const std::string& name) const {
    const std::vector<SpriteDef>& defs = sprites.vector();
    if (defs.data() != indexedStorage_ || defs.size() != indexedCount_) rebuildIndex();
    auto it = cache_.find(name);
    if (it == cache_.end() || it->second.index < 0 ||
        static_cast<size_t>(it->second.index) >= defs.size()) {
        return nullptr;
    }
    return &it->second;
}

const SpriteDef* SpriteLibrary::find(const std::string& name) const {
    Cache* c = entry(name);
    return c ? &sprites.vector()[static_cast<size_t>(c->index)] : nullptr;
}

const std::vector<SpriteShape>* SpriteLibrary::shapes(const std::string& name) const {
    Cache* c = entry(name);
    if (!c) return nullptr;
    const std::vector<SpriteShapeDef>& src = sprites.vector()[static_cast<size_t>(c->index)].shapes.vector();
    // shapesBuilt is needed besides the source check, as an empty list can match the initial null
    // pointer and zero count.
    if (!c->shapesBuilt || c->shapesSource != src.data() || c->shapesCount != src.size()) {
        // Refilled in place: a vector already handed out keeps its address, but its contents
        // change.
        c->shapes.clear();
        c->shapes.reserve(src.size());
        for (const SpriteShapeDef& d : src) {
            SpriteShape s;
            s.kind = shapeKind(d.kind);
            s.center = d.center;
            s.size = d.size;
            s.rotationDegrees = d.rotation;
            s.color = d.color;
            c->shapes.push_back(s);
        }
        c->shapesSource = src.data();
        c->shapesCount = src.size();
        c->shapesBuilt = true;
    }
    return &c->shapes;
}

const std::vector<MeshDraw>* SpriteLibrary::iconMeshes(const std::string& name, glm::mat4& view) const {
    Cache* c = entry(name);
    if (!c) return nullptr;
    const SpriteDef& def = sprites.vector()[static_cast<size_t>(c->index)];
    const GameObject* icon = def.icon.get();
    if (!icon) return nullptr;
    const RenderSystem* system = RenderSystem::of(*this);
    const uint64_t shapeEpoch = system ? system->shapeEpoch() : 0;
    if (!c->iconBuilt || c->iconFor != def.icon || c->iconShapeEpoch != shapeEpoch) {
        c->icon.clear();
        RenderSystem::collectMeshes(*icon, c->icon);
        c->iconView = frameIcon(c->icon, def.iconEuler, def.iconZoom);
        c->iconFor = def.icon;
        c->iconShapeEpoch = shapeEpoch;
        c->iconBuilt = true;
    }
    view = c->iconView;
    // An icon without meshes stays cached as built, so it is not collected again on every call;
    // view is then the identity.
    return c->icon.empty() ? nullptr : &c->icon;
}

}  // namespace era
