// mesh_renderer.h - what the renderer draws of a scene object, and the camera.
//
// A MeshRenderer draws one unit primitive (fits a 1 x 1 x 1 cube) with its
// object's world transform, so a character is a hierarchy of scaled shapes.
// A SkinnedMeshRenderer is the same with a drawing flag the game switches
// (enabled); it marks the parts of a character model that move with its bones.
// Renderers and cameras register with the RenderSystem when they join a scene;
// only enabled renderers on active scene objects are drawn (templates never).
// Scene files name the shape: "mesh": "Capsule", or a ShapeLibrary's shape:
// "shape": "skirt poodle", drawn instead of the primitive. A print ("pattern")
// is drawn on either, from the shape's own unit-cube coordinates.
#pragma once

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/field_visit.h"
#include "engine/core/list.h"
#include "engine/core/render_frame.h"
#include "engine/render/shape_library.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace era {

class SpriteLibrary;
class TextMesh;

template <>
struct EnumNames<Primitive> {
    static constexpr const char* const list[] = {"Box", "Sphere", "Capsule", "Cylinder", "Cone", "Plane"};
    static constexpr const char* const* names = list;  // a pointer, as the reader tests it
    static constexpr int count = 6;
};

template <>
struct EnumNames<Pattern> {
    static constexpr const char* const list[] = {"None", "Dots", "Stripes", "Plaid", "Checks", "Zigzag", "Swirl"};
    static constexpr const char* const* names = list;
    static constexpr int count = 7;
};

class MeshRenderer : public Component {
public:
    ERA_COMPONENT(MeshRenderer)
    Primitive mesh = Primitive::Box;
    NameRef<ShapeNames> shape;  // set: this library shape is drawn instead of `mesh`
    Pattern pattern = Pattern::None;
    glm::vec4 patternColor{1.0f};
    float patternScale = 8.0f;  // repeats across the shape's own size
    glm::vec4 color{1.0f};
    glm::vec3 offset{0.0f};   // local offset of the shape from its object
    glm::vec3 scale{1.0f};    // local size of the shape (the object's scale applies on top)
    // Set: the shape is drawn in this bone's space instead of its own object's,
    // so a piece of clothing can sit on several bones of a character and move
    // with each (its own object still decides whether it is shown).
    Ref<GameObject> bone;

    template <class V>
    void visit(V& v) {
        v("mesh", mesh);
        v("color", color);
        v("offset", offset);
        v("scale", scale);
        v("bone", bone);
        v("shape", shape);
        v("pattern", pattern);
        v("patternColor", patternColor);
        v("patternScale", patternScale);
    }
    // The object whose transform places the shape.
    const GameObject& placement() const {
        const GameObject* b = bone.get();
        return b ? *b : gameObject();
    }
    void onEnterScene() override;
    void onLeaveScene() override;

private:
    friend class RenderSystem;
    // The mesh `shape` named when the render system last looked, kept until
    // its shape libraries change or the name does.
    mutable const ShapeMesh* resolvedShape_ = nullptr;
    mutable uint64_t resolvedEpoch_ = ~uint64_t(0);
    mutable std::string resolvedName_;
};

class SkinnedMeshRenderer : public MeshRenderer {
public:
    ERA_COMPONENT(SkinnedMeshRenderer)
};

class Camera : public Component {
public:
    ERA_COMPONENT(Camera)
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.1f;
    float farClip = 500.0f;
    glm::vec4 clearColor{0.55f, 0.75f, 0.95f, 1.0f};
    glm::vec3 lightDirection{-0.4f, -1.0f, 0.5f};

    // The running scene's main camera: the first enabled camera on an active
    // object tagged "MainCamera", else the first enabled active camera; nullptr
    // if none. Cameras count in the order they joined the scene (without a
    // RenderSystem, in hierarchy order).
    static Camera* main();

    template <class V>
    void visit(V& v) {
        v("fieldOfView", fieldOfView);
        v("nearClip", nearClip);
        v("farClip", farClip);
        v("clearColor", clearColor);
        v("lightDirection", lightDirection);
    }
    void onEnterScene() override;
    void onLeaveScene() override;
};

// Fills the 3D part of the render frame: camera (Camera::main(); the frame's
// defaults when there is none), meshes, and world texts (TextMesh labels).
// Keeps the scene's sprite libraries for images and effects to draw from.
class RenderSystem : public System {
public:
    void extract(const Time& time, RenderFrame& out) override;
    void reserve() override;
    // Meshes of a hierarchy, even a template's, in its root's local space (the
    // root's own transform left out), for 3D icons. Inactive objects below the
    // root and disabled renderers are left out, as they would be in the scene.
    static void collectMeshes(const GameObject& root, std::vector<MeshDraw>& out);
    // What a renderer draws: world matrix x offset x shape scale.
    static glm::mat4 shapeMatrix(const MeshRenderer& renderer, const glm::mat4& objectToWorld);

    // The render system of the engine `c` is in (or the running one), or nullptr.
    static RenderSystem* of(const Component& c);
    // The sprite's shapes from the first library that has it, or nullptr.
    const std::vector<SpriteShape>* spriteShapes(const std::string& name) const;
    SpriteLibrary* libraryWith(const std::string& name) const;

    // Shape libraries: the mesh of a named shape from the first library that
    // has it (nullptr: none has). The epoch changes whenever a library joins
    // or leaves, so what was looked up before can be looked up again.
    void addShapeLibrary(ShapeLibrary* library);
    void removeShapeLibrary(ShapeLibrary* library);
    const ShapeMesh* shapeMesh(const std::string& name) const;
    uint64_t shapeEpoch() const { return shapeEpoch_; }
    // The renderer's shape, looked up only when its name or the libraries changed.
    const ShapeMesh* shapeOf(const MeshRenderer& renderer) const;
    // A MeshDraw of the renderer as it is placed by `model`.
    MeshDraw drawOf(const MeshRenderer& renderer, const glm::mat4& model) const;

    // Whether frames are drawn (the default): then reserve() meshes every
    // renderer's shape at the scene's load, so that no frame makes a mesh.
    // A run that draws nothing (headless) skips that work, a few milliseconds
    // of a start; a frame extracted after all meshes its shapes as it goes.
    bool framesDrawn = true;
    // Meshes every renderer's shape not meshed yet, as reserve() does when
    // frames are drawn: for a start that let its first frame mesh only what
    // it drew (the browser's), between the frames after it.
    void meshShapes();

    WalkedList<MeshRenderer*> renderers;
    WalkedList<Camera*> cameras;
    WalkedList<TextMesh*> worldTexts;
    WalkedList<SpriteLibrary*> libraries;  // in the order they joined the scene
    WalkedList<ShapeLibrary*> shapeLibraries;

private:
    uint64_t shapeEpoch_ = 0;
    size_t textRoom_ = 0;  // the frame's text store, for every label and some to spare
};

}  // namespace era
