// render_extract.cpp - the 3D part of the render frame, read from the scene, and sprite lookup.
#include "engine/core/game_object.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/shape_library.h"
#include "engine/render/sprite_library.h"
#include "engine/render/text_mesh.h"

#include <glm/gtc/matrix_transform.hpp>

namespace era {

glm::mat4 RenderSystem::shapeMatrix(const MeshRenderer& r, const glm::mat4& objectToWorld) {
    return glm::scale(glm::translate(objectToWorld, r.offset), r.scale);
}

void RenderSystem::meshShapes() {
    // Templates' too: icons and later copies draw them.
    for (const MeshRenderer* r : renderers) shapeOf(*r);
}

void RenderSystem::reserve() {
    // Every renderer's shape is built and looked up now, so no frame makes a
    // mesh or copies a name.
    if (framesDrawn) meshShapes();
    textRoom_ = 1024;
    for (const TextMesh* label : worldTexts) textRoom_ += 2 * label->text().size();
}

void RenderSystem::extract(const Time&, RenderFrame& out) {
    // The frame the caller keeps has room for the scene as it was loaded (the
    // first frame after a load makes it); the systems below add theirs.
    out.reserve(renderers.size(), worldTexts.size(), 0, 0, textRoom_);
    if (Camera* cam = Camera::main()) {
        const Transform& t = cam->transform();
        out.camera.position = t.position();
        out.camera.rotation = t.rotation();
        out.camera.fovYDegrees = cam->fieldOfView;
        out.camera.nearPlane = cam->nearClip;
        out.camera.farPlane = cam->farClip;
        out.camera.clearColor = cam->clearColor;
        out.lightDirection = cam->lightDirection;
    }

    // Nothing moves while the frame is read: shared ancestors are multiplied once.
    const uint64_t stamp = Transform::newPoseStamp();
    for (const MeshRenderer* r : renderers) {
        const GameObject* o = r->owner();
        if (!r->enabled || !o || o->isTemplate || o->pendingDestroy || !o->activeInHierarchy()) continue;
        out.meshes.push_back(drawOf(*r, shapeMatrix(*r, r->placement().transform.localToWorldMatrix(stamp))));
    }

    for (const TextMesh* label : worldTexts) {
        const GameObject* o = label->owner();
        if (!label->enabled || !o || o->isTemplate || o->pendingDestroy || !o->activeInHierarchy()) continue;
        if (label->text().empty()) continue;
        WorldText w;
        w.position = o->transform.position();
        w.rotation = o->transform.rotation();
        w.text = out.keepText(label->text());
        w.height = label->height;
        w.color = label->color;
        out.worldTexts.push_back(std::move(w));
    }
}

MeshDraw RenderSystem::drawOf(const MeshRenderer& r, const glm::mat4& model) const {
    MeshDraw d;
    d.primitive = r.mesh;
    d.model = model;
    d.color = r.color;
    d.shape = shapeOf(r);
    d.pattern = r.pattern;
    d.patternColor = r.patternColor;
    d.patternScale = r.patternScale;
    return d;
}

void RenderSystem::addShapeLibrary(ShapeLibrary* library) {
    if (shapeLibraries.contains(library)) return;
    shapeLibraries.add(library);
    ++shapeEpoch_;
}

void RenderSystem::removeShapeLibrary(ShapeLibrary* library) {
    shapeLibraries.remove(library);
    ++shapeEpoch_;
}

const ShapeMesh* RenderSystem::shapeMesh(const std::string& name) const {
    for (const ShapeLibrary* lib : shapeLibraries) {
        if (const ShapeMesh* m = lib->mesh(name)) return m;
    }
    return nullptr;
}

const ShapeMesh* RenderSystem::shapeOf(const MeshRenderer& r) const {
    if (r.shape.name.empty()) return nullptr;
    if (r.resolvedEpoch_ != shapeEpoch_ || r.resolvedName_ != r.shape.name) {
        r.resolvedShape_ = shapeMesh(r.shape.name);
        r.resolvedEpoch_ = shapeEpoch_;
        r.resolvedName_ = r.shape.name;
    }
    return r.resolvedShape_;
}

SpriteLibrary* RenderSystem::libraryWith(const std::string& name) const {
    for (SpriteLibrary* lib : libraries) {
        if (lib->find(name)) return lib;
    }
    return nullptr;
}

const std::vector<SpriteShape>* RenderSystem::spriteShapes(const std::string& name) const {
    for (SpriteLibrary* lib : libraries) {
        if (const std::vector<SpriteShape>* shapes = lib->shapes(name)) return shapes;
    }
    return nullptr;
}

void RenderSystem::collectMeshes(const GameObject& root, std::vector<MeshDraw>& out) {
    // Matrices built downward from the root, so its own pose never enters.
    auto walk = [&](auto& self, const GameObject& o, const glm::mat4& toRoot) -> void {
        for (const auto& c : o.components()) {
            const auto* r = componentCast<const MeshRenderer>(c.get());
            if (!r || !r->enabled) continue;
            // Bone-bound shapes are placed in the world, like the rest of an icon's pieces.
            const glm::mat4 model = shapeMatrix(*r, r->bone ? r->bone->transform.localToWorldMatrix() : toRoot);
            const RenderSystem* system = RenderSystem::of(*r);
            if (system) {
                out.push_back(system->drawOf(*r, model));
            } else {
                MeshDraw d;
                d.primitive = r->mesh;
                d.model = model;
                d.color = r->color;
                d.pattern = r->pattern;
                d.patternColor = r->patternColor;
                d.patternScale = r->patternScale;
                out.push_back(d);
            }
        }
        for (const Transform* child : o.transform.children()) {
            const GameObject& g = child->gameObject();
            if (g.activeSelf()) self(self, g, toRoot * child->localMatrix());
        }
    };
    walk(walk, root, glm::mat4(1.0f));
}

}  // namespace era
