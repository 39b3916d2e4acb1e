// Shape libraries in scene files: what a bad shape or a bad name says and where,
// and what the frame draws of a renderer that names a shape.
#include "engine/render/mesh_renderer.h"
#include "engine/render/shape_library.h"
#include "engine/render/sprite_library.h"
#include "engine/standard/standard.h"
#include "engine/serialize/scene_builder.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace era {
namespace {

const char* const kCone = R"({"name": "cone", "lathe": [[0.2, 0.5], [0.5, -0.5]]})";

// A library with `shapes` and one renderer (`renderer`: its fields after the type).
std::string scene(const std::string& shapes, const std::string& renderer = R"("shape": "cone")") {
    // The order of the objects fixes the paths the rows expect: the library's faults lie under
    // /objects/0 and the renderer's under /objects/1.
    return R"({"scene": "Shapes", "objects": [
        {"name": "Library", "components": [{"type": "ShapeLibrary", "shapes": [)" + shapes + R"(]}]},
        {"name": "Piece", "components": [{"type": "MeshRenderer", )" + renderer + R"(}]}]})";
}

// One scene that must not load, with the error it must give. The text is a whole scene file, so a
// row may also leave the library out.
struct BadShape {
    // Also becomes part of the test's name, so it has to be unique among the rows and made of
    // letters and digits.
    const char* name;
    std::string text;
    // The path to the faulty value inside the JSON, with array elements given by their index from
    // 0.
    std::string where;
    std::string what;  // the start of the explanation
};
// GoogleTest finds this by the argument's type and prints the row's name in its messages instead
// of a dump of the struct's bytes.
void PrintTo(const BadShape& c, std::ostream* os) { *os << c.name; }

class BadShapeScene : public ::testing::TestWithParam<BadShape> {};

// No engine takes part: the error has to come from building the scene out of its text, before
// anything could be loaded. The place is checked twice, as the exception's own field and inside
// its message.
TEST_P(BadShapeScene, IsALoadErrorNamingThePlace) {
    const BadShape& c = GetParam();
    ComponentRegistry registry;
    registerEngineComponents(registry);
    try {
        buildSceneText(c.text, "shapes.scene.json", registry);
        ADD_FAILURE() << "the scene loaded";
    } catch (const SceneError& e) {
        EXPECT_EQ(e.where(), c.where);
        // The message is the file name, the place and the explanation, in that order. Matching
        // only its start lets a row stop before the details, as ShapeWithoutAnyLibrary does after
        // the shape's name.
        EXPECT_THAT(e.what(), ::testing::StartsWith("shapes.scene.json: " + c.where + ": " + c.what));
    }
}

// Wraps any fields, the extrusions' too, not just a lathe. The name stays "cone" so that the
// default renderer in scene() refers to a shape that is there, and the fault under test is the
// only one.
std::string lathe(const std::string& fields) { return R"({"name": "cone", )" + fields + "}"; }
// The place of a fault that belongs to the entry as a whole, such as a missing name, where there
// is no field to point at.
const std::string kShape = "/objects/0/components/0/shapes/0";

// Each row breaks one rule and expects the narrowest place that shows it. WavesReachOutsideTheCube
// has radius 0.45, inside the cube by itself, but waves of depth 0.2 bring it to 0.45 x 1.2 =
// 0.54, past 0.5. FloatOutOfRange points at the single number, since 1e39 exceeds the largest
// float, about 3.4e38. OutlineCrossingItself points at entry 2, where the edge from (0.5, -0.5) to
// (-0.5, 0.5) starts; it cuts the first edge at the origin. DefinedTwice blames the second
// definition and names the first.
INSTANTIATE_TEST_SUITE_P(
    Shapes, BadShapeScene,
    ::testing::Values(
        BadShape{"UnknownShape", scene(kCone, R"("shape": "cnoe")"), "/objects/1/components/0/shape",
                 "unknown shape \"cnoe\" (no ShapeLibrary in the scene or its includes defines it)"},
        BadShape{"ShapeWithoutAnyLibrary", R"({"scene": "S", "objects": [{"name": "P", "components": [
                     {"type": "SkinnedMeshRenderer", "shape": "cone"}]}]})",
                 "/objects/0/components/0/shape", "unknown shape \"cone\""},
        BadShape{"DefinedTwice", scene(std::string(kCone) + ", " + kCone), "/objects/0/components/0/shapes/1/name",
                 "a shape named \"cone\" is already defined at shapes.scene.json: /objects/0/components/0/shapes/0/name"},
        BadShape{"NoName", scene(R"({"lathe": [[0.2, 0.5], [0.5, -0.5]]})"), kShape,
                 "the shape has no \"name\""},
        BadShape{"EmptyName", scene(R"({"name": "", "lathe": [[0.2, 0.5], [0.5, -0.5]]})"), "/objects/0/components/0/shapes/0/name",
                 "expected the shape's name"},
        BadShape{"EmptyEntry", scene(R"({"name": "cone"})"), kShape,
                 "the shape has neither a \"lathe\" nor an \"extrude\""},
        BadShape{"LatheAndExtrude", scene(lathe(R"("lathe": [[0.2, 0.5], [0.5, -0.5]], "extrude": [[0, 0], [0.5, 0], [0, 0.5]])")),
                 kShape, "a shape is a \"lathe\" or an \"extrude\", not both"},
        BadShape{"LatheOfOnePoint", scene(lathe(R"("lathe": [[0.2, 0.5]])")), "/objects/0/components/0/shapes/0/lathe",
                 "a lathe needs at least 2 points [radius, y], got 1"},
        BadShape{"LatheOfThreeNumbers", scene(lathe(R"("lathe": [[0.2, 0.5, 0], [0.5, -0.5]])")),
                 "/objects/0/components/0/shapes/0/lathe/0", "expected an array of 2 numbers"},
        BadShape{"LatheOnePlace", scene(lathe(R"("lathe": [[0.2, 0.5], [0.2, 0.5]])")),
                 "/objects/0/components/0/shapes/0/lathe", "the profile's points are all at one place"},
        BadShape{"NegativeRadius", scene(lathe(R"("lathe": [[0.2, 0.5], [-0.1, -0.5]])")),
                 "/objects/0/components/0/shapes/0/lathe/1", "a radius cannot be negative"},
        BadShape{"OutsideTheCube", scene(lathe(R"("lathe": [[0.2, 0.7], [0.5, -0.5]])")),
                 "/objects/0/components/0/shapes/0/lathe/0", "the point lies outside the unit cube"},
        BadShape{"WavesReachOutsideTheCube", scene(lathe(R"("lathe": [[0.45, 0.5], [0.3, -0.5]], "waves": [8, 0.2])")),
                 "/objects/0/components/0/shapes/0/lathe/0", "the point lies outside the unit cube (radius with its waves"},
        BadShape{"FloatOutOfRange", scene(lathe(R"("lathe": [[1e39, 0.5], [0.5, -0.5]])")),
                 "/objects/0/components/0/shapes/0/lathe/0/0", "number out of range for a float"},
        BadShape{"TooFewSegments", scene(lathe(R"("lathe": [[0.2, 0.5], [0.5, -0.5]], "segments": 2)")),
                 "/objects/0/components/0/shapes/0/segments", "expected 3 to 64 segments, got 2"},
        BadShape{"TooManySegments", scene(lathe(R"("lathe": [[0.2, 0.5], [0.5, -0.5]], "segments": 65)")),
                 "/objects/0/components/0/shapes/0/segments", "expected 3 to 64 segments, got 65"},
        BadShape{"WaveCountNotWhole", scene(lathe(R"("lathe": [[0.2, 0.5], [0.3, -0.5]], "waves": [2.5, 0.1])")),
                 "/objects/0/components/0/shapes/0/waves/0", "the wave count must be a whole number"},
        BadShape{"WaveDeeperThanTheRadius", scene(lathe(R"("lathe": [[0.2, 0.5], [0.3, -0.5]], "waves": [6, 1.2])")),
                 "/objects/0/components/0/shapes/0/waves/1", "the wave depth must lie within"},
        BadShape{"WavesOnAnExtrusion", scene(lathe(R"("extrude": [[0, 0], [0.5, 0], [0, 0.5]], "waves": [6, 0.1])")),
                 "/objects/0/components/0/shapes/0/waves", "waves shape a lathe, not an extrusion"},
        BadShape{"OutlineOfTwoPoints", scene(lathe(R"("extrude": [[0, 0], [0.5, 0]])")),
                 "/objects/0/components/0/shapes/0/extrude", "an outline needs at least 3 points, got 2"},
        BadShape{"OutlineRepeatingAPoint", scene(lathe(R"("extrude": [[0, 0], [0.5, 0], [0.5, 0], [0, 0.5]])")),
                 "/objects/0/components/0/shapes/0/extrude/2", "the outline repeats a point"},
        BadShape{"OutlineCrossingItself", scene(lathe(R"("extrude": [[-0.5, -0.5], [0.5, 0.5], [0.5, -0.5], [-0.5, 0.5]])")),
                 "/objects/0/components/0/shapes/0/extrude/2", "the outline crosses itself"},
        BadShape{"OutlineOnALine", scene(lathe(R"("extrude": [[0, 0], [0.2, 0], [0.4, 0]])")),
                 "/objects/0/components/0/shapes/0/extrude", "the outline encloses no area"},
        BadShape{"UnknownAxis", scene(lathe(R"("extrude": [[0, 0], [0.5, 0], [0, 0.5]], "axis": "y")")),
                 "/objects/0/components/0/shapes/0/axis", "unknown value \"y\""},
        BadShape{"UnknownPattern", scene(kCone, R"("pattern": "Polka")"), "/objects/1/components/0/pattern",
                 "unknown value \"Polka\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs scenes from text through an engine with the standard systems. load() builds, loads and
// steps one frame; render() then extracts without stepping, so a test can change a field and see
// the effect at once.
class ShapeScene : public ::testing::Test {
protected:
    ShapeScene() {
        registerEngineComponents(registry);
        installStandardSystems(engine);
    }
    void load(const std::string& text) {
        // The same file name goes to both calls: the first uses it in its error messages, the
        // second hands it to the engine with the scene.
        loadBuiltScene(engine, buildSceneText(text, "shapes.scene.json", registry), "shapes.scene.json");
        engine.frame(1.0 / 30.0);
    }
    RenderFrame render() {
        RenderFrame f;
        engine.buildRenderFrame(f);
        return f;
    }
    ComponentRegistry registry;
    Engine engine{registry};
};

TEST_F(ShapeScene, ARendererDrawsItsLibraryShapeWithItsPrintAndWithoutAShapeItsPrimitive) {
    load(R"({"scene": "S", "objects": [
        {"name": "Library", "components": [{"type": "ShapeLibrary", "shapes": [
            {"name": "cone", "lathe": [[0.2, 0.5], [0.5, -0.5]]},
            {"name": "sign", "extrude": [[-0.5, -0.5], [0.5, -0.5], [0, 0.5]]}]}]},
        {"name": "Skirt", "components": [{"type": "SkinnedMeshRenderer", "mesh": "Cone", "shape": "cone",
            "pattern": "Dots", "patternColor": [1, 1, 1, 0.5], "patternScale": 12}]},
        {"name": "Box", "components": [{"type": "MeshRenderer", "mesh": "Capsule", "pattern": "Plaid"}]}]})");
    const ShapeLibrary* library = engine.find("Library")->GetComponent<ShapeLibrary>();
    RenderFrame f = render();
    ASSERT_EQ(f.meshes.size(), 2u);
    // Compares addresses: the frame points at the library's own mesh and holds no copy. The null
    // check that follows is needed because two null pointers would pass here as well.
    EXPECT_EQ(f.meshes[0].shape, library->mesh("cone"));
    ASSERT_NE(f.meshes[0].shape, nullptr);
    EXPECT_FALSE(f.meshes[0].shape->mesh.indices.empty());
    EXPECT_EQ(f.meshes[0].pattern, Pattern::Dots);
    EXPECT_EQ(f.meshes[0].patternColor, glm::vec4(1, 1, 1, 0.5f));
    EXPECT_EQ(f.meshes[0].patternScale, 12.0f);
    // Without a shape the pointer is null, and the primitive alone says what to draw.
    EXPECT_EQ(f.meshes[1].shape, nullptr);
    EXPECT_EQ(f.meshes[1].primitive, Primitive::Capsule);
    EXPECT_EQ(f.meshes[1].pattern, Pattern::Plaid);
    EXPECT_EQ(f.meshes[1].patternScale, 8.0f) << "the default";

    // The same mesh every frame: a renderer uploads it once.
    EXPECT_EQ(render().meshes[0].shape, f.meshes[0].shape);

    // A name changed in play is looked up again.
    auto* skirt = engine.find("Skirt")->GetComponent<SkinnedMeshRenderer>();
    // Only the name is written, with no reload and no frame() before the next extraction, so the
    // extraction itself has to notice the change.
    skirt->shape.name = "sign";
    EXPECT_EQ(render().meshes[0].shape, library->mesh("sign"));
    // In play an unknown name is no error, unlike at the load, where the same mistake stops the
    // scene with a SceneError.
    skirt->shape.name = "no such shape";
    EXPECT_EQ(render().meshes[0].shape, nullptr) << "drawn as its primitive";
}

// A run whose frames nobody draws (headless) makes no mesh at the load; a
// frame extracted after all draws the same shapes, renderers' and icons'.
TEST_F(ShapeScene, UndrawnFramesMakeNoMeshUntilAFrameIsDrawnAfterAll) {
    // The cone is used by a renderer in the scene, the sign only by the template that serves as
    // the sprite's icon. The two reach the frame by different ways, and both must cope with meshes
    // not made yet.
    const std::string text = R"({"scene": "S", "objects": [
        {"name": "Library", "components": [{"type": "ShapeLibrary", "shapes": [
            {"name": "cone", "lathe": [[0.2, 0.5], [0.5, -0.5]]},
            {"name": "sign", "extrude": [[-0.5, -0.5], [0.5, -0.5], [0, 0.5]]}]}]},
        {"name": "Piece", "components": [{"type": "MeshRenderer", "shape": "cone"}]},
        {"name": "Sprites", "components": [{"type": "SpriteLibrary", "sprites": [{"name": "s", "icon": "Sign"}]}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Icon", "components": [{"type": "Image", "sprite": "s", "size": [200, 200]}]}]}],
      "templates": [{"name": "Sign", "components": [{"type": "MeshRenderer", "shape": "sign"}]}]})";
    load(text);
    const ShapeLibrary* drawnLibrary = engine.find("Library")->GetComponent<ShapeLibrary>();
    EXPECT_TRUE(drawnLibrary->meshMade("cone")) << "made at the load";

    Engine undrawn{registry};
    installStandardSystems(undrawn);
    // Has to be cleared before the load, because that is when a drawn engine makes its meshes, as
    // the check on drawnLibrary shows.
    undrawn.system<RenderSystem>().framesDrawn = false;
    loadBuiltScene(undrawn, buildSceneText(text, "shapes.scene.json", registry), "shapes.scene.json");
    for (int i = 0; i < 3; ++i) undrawn.frame(1.0 / 30.0);
    const ShapeLibrary* library = undrawn.find("Library")->GetComponent<ShapeLibrary>();
    // Asked through meshMade(), leaving mesh() until after the extraction, so that the meshes
    // compared below are known to come from drawing the frame.
    EXPECT_FALSE(library->meshMade("cone"));
    EXPECT_FALSE(library->meshMade("sign"));

    RenderFrame f;
    // framesDrawn is still false here; asking for a frame is enough to get the meshes made.
    undrawn.buildRenderFrame(f);
    ASSERT_EQ(f.meshes.size(), 1u);
    ASSERT_NE(f.meshes[0].shape, nullptr);
    EXPECT_EQ(f.meshes[0].shape, library->mesh("cone"));
    // The two engines have a library each, so their meshes have different addresses and only the
    // contents can be compared.
    EXPECT_EQ(f.meshes[0].shape->mesh.indices, drawnLibrary->mesh("cone")->mesh.indices);
    ASSERT_EQ(f.canvas.size(), 1u);
    ASSERT_NE(f.canvas[0].iconMeshes, nullptr);
    ASSERT_EQ(f.canvas[0].iconMeshes->size(), 1u);
    EXPECT_EQ(f.canvas[0].iconMeshes->front().shape, library->mesh("sign"));
}

TEST_F(ShapeScene, ALibraryThatLeavesTakesItsShapesAlongAndIconsDrawThemToo) {
    load(R"({"scene": "S", "objects": [
        {"name": "Library", "components": [{"type": "ShapeLibrary", "shapes": [
            {"name": "cone", "lathe": [[0.2, 0.5], [0.5, -0.5]]}]}]},
        {"name": "Sprites", "components": [{"type": "SpriteLibrary", "sprites": [{"name": "skirt", "icon": "Skirt"}]}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Icon", "components": [{"type": "Image", "sprite": "skirt", "size": [200, 200]}]}]}],
      "templates": [
        {"name": "Skirt", "components": [{"type": "MeshRenderer", "shape": "cone", "pattern": "Stripes"}]}]})");
    // Kept only to compare addresses with the frame's. It must not be followed once the library is
    // destroyed below.
    const ShapeMesh* cone = engine.find("Library")->GetComponent<ShapeLibrary>()->mesh("cone");
    RenderFrame f = render();
    ASSERT_EQ(f.canvas.size(), 1u);
    ASSERT_NE(f.canvas[0].iconMeshes, nullptr);
    ASSERT_EQ(f.canvas[0].iconMeshes->size(), 1u);
    EXPECT_EQ(f.canvas[0].iconMeshes->front().shape, cone);
    EXPECT_EQ(f.canvas[0].iconMeshes->front().pattern, Pattern::Stripes);

    engine.destroy(*engine.find("Library"));
    // The library goes during this frame. The render after it has to build its answer anew, since
    // the earlier frame's icon still holds the old pointer.
    engine.frame(1.0 / 30.0);
    f = render();
    ASSERT_NE(f.canvas[0].iconMeshes, nullptr);
    // The icon itself remains, because its template is still there; only its shape is dropped, and
    // so it falls back to the primitive.
    EXPECT_EQ(f.canvas[0].iconMeshes->front().shape, nullptr) << "no pointer into a library that is gone";
}


// A window draws the frame after frame() returns, and reloads an edited scene
// between frames: the shapes, sprites and icons the frame points at must
// outlive a destroy or a load at the end of its frame or just after it, until
// the next frame starts. (A fault here reads freed memory: the sanitizer build
// stops on it; an ordinary build draws garbage or crashes in the driver.)
struct SceneEndsUnderAFrame {
    // Used as the test's name and in failure messages, as in BadShape.
    const char* name;
    // Before the frame, what comes due at its end.
    std::function<void(Engine&)> during;
    // After the frame, before the frame is drawn.
    std::function<void(Engine&)> after;
};
void PrintTo(const SceneEndsUnderAFrame& c, std::ostream* os) { *os << c.name; }

// ShapeScene already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class FramePointersOutliveTheScene : public ShapeScene,
                                     public ::testing::WithParamInterface<SceneEndsUnderAFrame> {};

TEST_P(FramePointersOutliveTheScene, UntilTheNextFrame) {
    const SceneEndsUnderAFrame& c = GetParam();
    const std::string text = R"({"scene": "S", "objects": [
        {"name": "Library", "components": [{"type": "ShapeLibrary", "shapes": [
            {"name": "cone", "lathe": [[0.2, 0.5], [0.5, -0.5]]},
            {"name": "sign", "extrude": [[-0.5, -0.5], [0.5, -0.5], [0, 0.5]]}]},
          {"type": "SpriteLibrary", "sprites": [{"name": "s", "icon": "Sign",
            "shapes": [{"kind": 1, "size": [0.5, 0.5], "color": [0.2, 0.4, 0.6, 1]}]}]}]},
        {"name": "Piece", "components": [{"type": "MeshRenderer", "shape": "cone"}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Icon", "components": [{"type": "Image", "sprite": "s", "size": [200, 200]}]}]}],
      "templates": [{"name": "Sign", "components": [{"type": "MeshRenderer", "shape": "sign"}]}]})";
    era::testing::TempDir dir;
    const std::string path = (dir / "shapes.scene.json").string();
    // The scene goes to disk as well, because the reload case reads it again from the engine's
    // active scene path, which is the path given to loadBuiltScene here.
    era::testing::writeBytes(path, text);
    loadBuiltScene(engine, buildSceneText(text, path, registry), path);
    engine.frame(1.0 / 30.0);
    // A Ref can be tested after its object is gone, which the check after the frame relies on. A
    // plain pointer would be left dangling.
    Ref<GameObject> library(engine.find("Library"));
    // Copies of the indices, taken while the library is alive; by the time they are compared, the
    // scene no longer has it.
    const std::vector<uint16_t> cone = library->GetComponent<ShapeLibrary>()->mesh("cone")->mesh.indices;
    const std::vector<uint16_t> sign = library->GetComponent<ShapeLibrary>()->mesh("sign")->mesh.indices;
    ASSERT_FALSE(cone.empty());
    ASSERT_FALSE(sign.empty());

    RenderFrame f;
    c.during(engine);
    // The frame is extracted inside this call, before the work due at its end. In two of the cases
    // the library has therefore already left the scene when the call returns, with f still
    // pointing at its shapes.
    engine.frame(1.0 / 30.0, {}, &f);
    c.after(engine);
    EXPECT_FALSE(library) << "the library is gone for the scene";

    // What a renderer reads of the frame now.
    ASSERT_EQ(f.meshes.size(), 1u);
    ASSERT_NE(f.meshes[0].shape, nullptr);
    // Follows the pointer and reads the whole index list, so memory freed too early is actually
    // touched; comparing addresses would not show it.
    EXPECT_EQ(f.meshes[0].shape->mesh.indices, cone);
    ASSERT_EQ(f.canvas.size(), 1u);
    ASSERT_NE(f.canvas[0].sprite, nullptr);
    ASSERT_EQ(f.canvas[0].sprite->size(), 1u);
    EXPECT_EQ(f.canvas[0].sprite->front().color, glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));
    ASSERT_NE(f.canvas[0].iconMeshes, nullptr);
    ASSERT_EQ(f.canvas[0].iconMeshes->size(), 1u);
    ASSERT_NE(f.canvas[0].iconMeshes->front().shape, nullptr);
    EXPECT_EQ(f.canvas[0].iconMeshes->front().shape->mesh.indices, sign);

    // The next frame goes on with whatever scene there is now.
    engine.frame(1.0 / 30.0, {}, &f);
    // From here on f holds the new frame's pointers. Piece counts even when the library was
    // destroyed, since a renderer whose shape is unknown is drawn as its primitive.
    EXPECT_EQ(f.meshes.size(), engine.find("Piece") ? 1u : 0u);
}

// The cases differ in when the library goes: the first two ask for it before the frame and it
// happens at the frame's end, while the last reloads the file after frame() has returned and
// before f is read.
INSTANTIATE_TEST_SUITE_P(
    Frames, FramePointersOutliveTheScene,
    ::testing::Values(
        SceneEndsUnderAFrame{"LibraryDestroyedAtTheEndOfTheFrame",
                             [](Engine& e) { e.destroy(*e.find("Library")); }, [](Engine&) {}},
        SceneEndsUnderAFrame{"SceneLoadedAtTheEndOfTheFrame", [](Engine& e) { e.LoadScene("S"); },
                             [](Engine&) {}},
        SceneEndsUnderAFrame{"SceneReloadedBetweenFrames", [](Engine&) {},
                             [](Engine& e) { e.loadSceneFile(e.activeScenePath()); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace era
