// mesh_renderer.cpp - renderers and cameras joining the render system, and the main camera.
#include "engine/render/mesh_renderer.h"

#include "engine/core/game_object.h"

#include <algorithm>

namespace era {

namespace {

Engine* engineOf(const Component& c) {
    if (c.owner() && c.owner()->world) return c.owner()->world;
    return Engine::current();
}

RenderSystem* renderSystemOf(const Component& c) {
    Engine* e = engineOf(c);
    return e ? e->findSystem<RenderSystem>() : nullptr;
}

bool live(const Camera& c) {
    const GameObject* o = c.owner();
    return c.enabled && o && !o->isTemplate && !o->pendingDestroy && o->activeInHierarchy();
}

template <class Cameras>
Camera* pickMain(const Cameras& cameras) {
    Camera* any = nullptr;
    for (Camera* c : cameras) {
        if (!live(*c)) continue;
        if (c->gameObject().CompareTag("MainCamera")) return c;
        if (!any) any = c;
    }
    return any;
}

}  // namespace

RenderSystem* RenderSystem::of(const Component& c) { return renderSystemOf(c); }

void MeshRenderer::onEnterScene() {
    if (RenderSystem* s = renderSystemOf(*this)) s->renderers.add(this);
}

void MeshRenderer::onLeaveScene() {
    if (RenderSystem* s = renderSystemOf(*this)) s->renderers.remove(this);
}

void Camera::onEnterScene() {
    if (RenderSystem* s = renderSystemOf(*this)) s->cameras.add(this);
}

void Camera::onLeaveScene() {
    if (RenderSystem* s = renderSystemOf(*this)) s->cameras.remove(this);
}

Camera* Camera::main() {
    Engine* e = Engine::current();
    if (!e) return nullptr;
    if (RenderSystem* s = e->findSystem<RenderSystem>()) return pickMain(s->cameras);
    // No render system (a headless test): look through the scene itself.
    std::vector<Camera*> found;
    for (GameObject* root : e->roots()) root->GetComponentsInChildren(found);
    return pickMain(found);
}

}  // namespace era
