// text_mesh.cpp - world labels joining the render system; their texts are traced.
#include "engine/render/text_mesh.h"

#include "engine/core/game_object.h"
#include "engine/core/trace.h"
#include "engine/render/mesh_renderer.h"

#include <algorithm>

namespace era {

void TextMesh::SetText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    // Only a label in the running scene (not one being built or a template).
    const GameObject* o = owner();
    if (!trace().on() || !o || !o->world || o->isTemplate) return;
    trace().event("text").str("object", o->path()).str("text", text_);
}

void TextMesh::onEnterScene() {
    if (RenderSystem* r = RenderSystem::of(*this)) {
        if (!r->worldTexts.contains(this)) r->worldTexts.add(this);
    }
}

void TextMesh::onLeaveScene() {
    if (RenderSystem* r = RenderSystem::of(*this)) {
        r->worldTexts.remove(this);
    }
}

}  // namespace era
