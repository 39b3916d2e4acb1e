// render_frame.h - everything the renderer needs to draw one frame, as plain data.
//
// The engine walks the scene once per frame and fills a RenderFrame; a renderer
// (OpenGL ES 3.0 on the desktop, WebGL 2 in the browser) only reads it. Keeping
// this boundary plain data means the renderer never touches scene objects and
// the headless build never touches a renderer.
//
// Coordinates:
//   3D items are in world space: x right, y up, z forward (a left-handed
//   frame, as the scene files use). The camera looks along +z of its own
//   rotation with +y as its up; a renderer on a right-handed API (OpenGL looks
//   down -z) flips z when it builds the view matrix.
//   Canvas items are in canvas units: a 1080 x 1920 portrait reference canvas,
//   origin at its centre, x to the right, y up. The renderer letterboxes the
//   canvas into whatever window shape it has.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace era {

// The interface's reference canvas: portrait, in canvas units, origin at its
// centre, y up. Pointer events, canvas items and the trace's taps (in pixels
// from the top-left) are all in it; the one definition of its size.
constexpr float kCanvasWidth = 1080.0f;
constexpr float kCanvasHeight = 1920.0f;

class GameObject;

enum class Primitive : uint8_t { Box, Sphere, Capsule, Cylinder, Cone, Plane };

// A triangle mesh as the renderer takes it: positions in the unit cube, outward normals.
struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;  // triangles
};

// A scene's own shape (a lathe or an extrusion from a ShapeLibrary), made once
// on the CPU and kept by its library. `key` is a hash of the mesh's contents: a
// renderer uploads a shape the first time it draws that key, and keeps it, so a
// reloaded scene's identical shapes are not uploaded again.
struct ShapeMesh {
    MeshData mesh;
    uint64_t key = 0;
};

// A print on a mesh, computed where it is drawn from the shape's own unit-cube
// coordinates, so it moves and scales with the piece.
enum class Pattern : uint8_t { None, Dots, Stripes, Plaid, Checks, Zigzag, Swirl };

struct MeshDraw {
    Primitive primitive = Primitive::Box;
    glm::mat4 model{1.0f};  // unit primitive (fits in a 1 x 1 x 1 cube) to world
    glm::vec4 color{1.0f};
    const ShapeMesh* shape = nullptr;  // set: drawn instead of the primitive
    Pattern pattern = Pattern::None;
    glm::vec4 patternColor{1.0f};      // alpha: how strongly the print covers the colour
    float patternScale = 8.0f;         // repeats across the unit cube
};

struct CameraView {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // forward is rotation * (0, 0, 1)
    float fovYDegrees = 60.0f;
    float nearPlane = 0.1f;
    float farPlane = 500.0f;
    glm::vec4 clearColor{0.55f, 0.75f, 0.95f, 1.0f};
};

enum class FillMethod : uint8_t { None, Horizontal, Vertical, Radial };
enum class TextAlign : uint8_t { Left, Center, Right };

// A sprite is drawn as a small vector picture: the shapes below, laid out in a
// -0.5..0.5 square that is stretched over the image's rectangle. Icons of
// clothing pieces are instead drawn from the piece's own meshes (iconMeshes).
struct SpriteShape {
    enum class Kind : uint8_t { Rect, Circle, Triangle, RoundRect } kind = Kind::Rect;
    glm::vec2 center{0.0f};
    glm::vec2 size{1.0f};
    float rotationDegrees = 0.0f;
    glm::vec4 color{1.0f};
};

struct CanvasItem {
    enum class Kind : uint8_t { Image, Text } kind = Kind::Image;
    glm::vec2 center{0.0f};  // canvas units
    glm::vec2 size{100.0f};  // canvas units, already multiplied by the world scale
    float rotationDegrees = 0.0f;  // about the view axis
    glm::vec4 color{1.0f};
    // The scene object drawn; renderers ignore it, tests and tools use it to tell items apart.
    const GameObject* object = nullptr;

    // Image
    FillMethod fill = FillMethod::None;
    float fillAmount = 1.0f;                 // 0..1
    const std::vector<SpriteShape>* sprite = nullptr;  // nullptr: a plain rectangle
    const std::vector<MeshDraw>* iconMeshes = nullptr; // a 3D icon in the rectangle
    glm::mat4 iconView{1.0f};                // view-projection for iconMeshes

    // Text
    std::string text;
    float fontSize = 48.0f;  // canvas units
    TextAlign align = TextAlign::Center;
};

// Text placed in the 3D world (a gate's label), facing the way `rotation` faces.
struct WorldText {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::string text;
    float height = 1.0f;  // world units per line
    glm::vec4 color{1.0f};
};

struct ParticleDraw {
    glm::vec3 position{0.0f};
    float size = 0.3f;  // world units
    glm::vec4 color{1.0f};
    const std::vector<SpriteShape>* sprite = nullptr;  // nullptr: a round dot
};

struct RenderFrame {
    CameraView camera;
    glm::vec3 lightDirection{-0.4f, -1.0f, 0.5f};  // the way the light travels
    std::vector<MeshDraw> meshes;
    std::vector<WorldText> worldTexts;
    std::vector<ParticleDraw> particles;
    std::vector<CanvasItem> canvas;  // in draw order, back to front

    void clear() {
        meshes.clear();
        worldTexts.clear();
        particles.clear();
        canvas.clear();
    }
};

}  // namespace era
