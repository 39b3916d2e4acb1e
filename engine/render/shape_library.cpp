// shape_library.cpp - a scene's shapes by name, and the meshes kept for them.
#include "engine/render/shape_library.h"

#include "engine/render/mesh_renderer.h"
#include "engine/render/shape_mesh.h"

namespace era {

void ShapeLibrary::onEnterScene() {
    rebuildIndex();
    if (RenderSystem* r = RenderSystem::of(*this)) r->addShapeLibrary(this);
}

void ShapeLibrary::onLeaveScene() {
    if (RenderSystem* r = RenderSystem::of(*this)) r->removeShapeLibrary(this);
}

void ShapeLibrary::rebuildIndex() const {
    // Entries are kept (a frame may still point at their meshes); names that
    // went away just stop resolving.
    for (auto& e : cache_) e.second.index = -1;
    const std::vector<ShapeDef>& defs = shapes.vector();
    for (size_t i = 0; i < defs.size(); ++i) {
        Entry& e = cache_[defs[i].name.name];
        if (e.index < 0) {
            e.index = static_cast<int>(i);  // the first of a name wins
            e.built = false;
        }
    }
    indexedStorage_ = defs.data();
    indexedCount_ = defs.size();
}

ShapeLibrary::Entry* ShapeLibrary::entry(const std::string& name) const {
    const std::vector<ShapeDef>& defs = shapes.vector();
    if (defs.data() != indexedStorage_ || defs.size() != indexedCount_) rebuildIndex();
    auto it = cache_.find(name);
    if (it == cache_.end() || it->second.index < 0 || static_cast<size_t>(it->second.index) >= defs.size()) {
        return nullptr;
    }
    return &it->second;
}

const ShapeDef* ShapeLibrary::find(const std::string& name) const {
    Entry* e = entry(name);
    return e ? &shapes.vector()[static_cast<size_t>(e->index)] : nullptr;
}

const ShapeMesh* ShapeLibrary::mesh(const std::string& name) const {
    Entry* e = entry(name);
    if (!e) return nullptr;
    if (!e->built) {
        e->mesh = buildShapeMesh(shapes.vector()[static_cast<size_t>(e->index)]);
        e->built = true;
    }
    return &e->mesh;
}

}  // namespace era
