// shape_library.h - a scene's own shapes: lathes and extrusions, found by name.
//
// A ShapeLibrary registers with the RenderSystem when it joins a running
// scene; a MeshRenderer's `shape` names one of its shapes and is drawn with it
// instead of its primitive. Like the primitives, shapes are authored inside the
// unit cube (-0.5..0.5 on each axis), so a renderer's offset and scale place
// them the same way. The meshes are made the first time a frame asks for them
// (shape_mesh.h) and kept here, so a RenderFrame can point at them.
#pragma once

#include "engine/core/component.h"
#include "engine/core/field_visit.h"
#include "engine/core/list.h"
#include "engine/core/render_frame.h"

#include <glm/glm.hpp>

#include <string>
#include <unordered_map>

namespace era {

// The names a ShapeLibrary defines and a renderer's `shape` refers to.
struct ShapeNames {
    static constexpr const char* kWhat = "shape";
    static constexpr const char* kDefinedBy = "ShapeLibrary";
};

// An extrusion's outline plane: (x, y) extruded along z, or (z, y) along x.
enum class ExtrudeAxis : uint8_t { z, x };

template <>
struct EnumNames<ExtrudeAxis> {
    static constexpr const char* const list[] = {"z", "x"};
    static constexpr const char* const* names = list;
    static constexpr int count = 2;
};

struct ShapeDef {
    DefinedName<ShapeNames> name;
    // A lathe: [radius, y] points revolved about the y axis.
    List<glm::vec2> lathe;
    int segments = 24;
    glm::vec2 waves{0.0f};  // [count, depth]: the radius times 1 + depth * cos(count * angle)
    bool capped = true;
    // An extrusion: a simple polygon outline over a unit depth.
    List<glm::vec2> extrude;
    ExtrudeAxis axis = ExtrudeAxis::z;

    template <class V>
    void visit(V& v) {
        v("name", name);
        v("lathe", lathe);
        v("segments", segments);
        v("waves", waves);
        v("capped", capped);
        v("extrude", extrude);
        v("axis", axis);
    }
    // "" when the shape can be built; else what is wrong, with `at` the field at fault.
    std::string check(std::string& at) const;
};

class ShapeLibrary : public Component {
public:
    ERA_COMPONENT(ShapeLibrary)
    List<ShapeDef> shapes;
    template <class V>
    void visit(V& v) {
        v("shapes", shapes);
    }
    void onEnterScene() override;
    void onLeaveScene() override;

    // nullptr when there is no shape of that name.
    const ShapeDef* find(const std::string& name) const;
    // The shape's mesh, made the first time it is asked for; nullptr when the
    // name is unknown. Stays valid while the library lives and its list of
    // shapes is not replaced.
    const ShapeMesh* mesh(const std::string& name) const;
    // Whether that mesh has been made yet (a run that draws nothing makes none).
    bool meshMade(const std::string& name) const {
        const Entry* e = entry(name);
        return e && e->built;
    }

private:
    struct Entry {
        int index = -1;  // into shapes; -1: the name went away
        ShapeMesh mesh;
        bool built = false;
    };
    Entry* entry(const std::string& name) const;
    void rebuildIndex() const;
    // Node-based, so an Entry (and the mesh a frame points at) never moves.
    mutable std::unordered_map<std::string, Entry> cache_;
    mutable const void* indexedStorage_ = nullptr;
    mutable size_t indexedCount_ = 0;
};

}  // namespace era
