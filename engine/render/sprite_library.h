// sprite_library.h - named sprites: vector shapes or 3D icons, for images and effects.
//
// A SpriteLibrary registers with the RenderSystem when it joins a running
// scene; images (ui) and particles (fx) find their sprites through it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/field_visit.h"
#include "engine/core/list.h"
#include "engine/core/render_frame.h"

#include <glm/glm.hpp>

#include <string>
#include <unordered_map>
#include <vector>

namespace era {

// A named picture for images and effects: vector shapes, or a 3D icon drawn from
// a template object's meshes (so a clothing icon shows the piece itself).
struct SpriteShapeDef {
    int kind = 0;  // SpriteShape::Kind
    glm::vec2 center{0.0f};
    glm::vec2 size{1.0f};
    float rotation = 0.0f;
    glm::vec4 color{1.0f};
    template <class V>
    void visit(V& v) {
        v("kind", kind);
        v("center", center);
        v("size", size);
        v("rotation", rotation);
        v("color", color);
    }
};

struct SpriteDef {
    std::string name;
    List<SpriteShapeDef> shapes;
    Ref<GameObject> icon;             // draw this object's meshes instead of shapes
    glm::vec3 iconEuler{10.0f, 200.0f, 0.0f};  // how the icon object is turned to the viewer
    float iconZoom = 1.0f;
    template <class V>
    void visit(V& v) {
        v("name", name);
        v("shapes", shapes);
        v("icon", icon);
        v("iconEuler", iconEuler);
        v("iconZoom", iconZoom);
    }
};

// The scene's sprites, found by name. One per scene is enough; several may
// exist (the UISystem searches them in the order they joined the scene).
class SpriteLibrary : public Component {
public:
    ERA_COMPONENT(SpriteLibrary)
    List<SpriteDef> sprites;
    template <class V>
    void visit(V& v) {
        v("sprites", sprites);
    }
    void onEnterScene() override;
    void onLeaveScene() override;
    // nullptr when there is no sprite of that name.
    const SpriteDef* find(const std::string& name) const;

    // What the renderer draws for a sprite, converted once and kept here so a
    // RenderFrame can point at it. The pointers stay valid while the library
    // lives; a sprite's shapes are converted again when its shape list changes.
    // nullptr when the sprite is unknown (or, for icons, has no icon object).
    const std::vector<SpriteShape>* shapes(const std::string& name) const;
    // The icon object's meshes (in its own space) and a view-projection that
    // frames them in a -1..1 square: turned by iconEuler, zoomed by iconZoom,
    // depth -1 nearest. Collected the first time it is asked for, and again
    // when the scene's shape libraries change.
    const std::vector<MeshDraw>* iconMeshes(const std::string& name, glm::mat4& view) const;

private:
    struct Cache {
        int index = -1;  // into sprites; -1: the name went away
        std::vector<SpriteShape> shapes;
        const void* shapesSource = nullptr;
        size_t shapesCount = 0;
        bool shapesBuilt = false;
        std::vector<MeshDraw> icon;
        glm::mat4 iconView{1.0f};
        Ref<GameObject> iconFor;
        uint64_t iconShapeEpoch = 0;  // the shape libraries its meshes were looked up in
        bool iconBuilt = false;
    };
    Cache* entry(const std::string& name) const;
    void rebuildIndex() const;
    // Node-based, so a Cache (and the vectors a frame points at) never moves.
    mutable std::unordered_map<std::string, Cache> cache_;
    mutable const void* indexedStorage_ = nullptr;
    mutable size_t indexedCount_ = 0;
};

}  // namespace era
