// The 3D render extract: meshes of active renderers, the main camera, world texts, icon meshes.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/serialize/registry.h"
#include "engine/serialize/scene_builder.h"
#include "engine/render/text_mesh.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace era {
namespace {

::testing::AssertionResult Near(const glm::vec3& actual, const glm::vec3& expected, float eps = 1e-4f) {
    // Each axis is compared on its own, so a point may be off by up to eps on all three at once
    // and still pass. A NaN in actual fails, because its comparison with eps is false.
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec3(eps)))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                         << ") is not (" << expected.x << ", " << expected.y << ", "
                                         << expected.z << ")";
}

glm::vec3 centre(const MeshDraw& d) { return glm::vec3(d.model * glm::vec4(0, 0, 0, 1)); }
glm::vec3 axisX(const MeshDraw& d) { return glm::vec3(d.model * glm::vec4(1, 0, 0, 0)); }

// Gives each test a new engine to which it adds a RenderSystem. The tests build objects in code,
// change them and call extract(), with a frame() in between only where something was destroyed.
class RenderTest : public ::testing::Test {
protected:
    RenderTest() {
        // The log outlives the fixture, so it is reset and silenced here, and the destructor lets
        // it speak again for the tests that follow.
        log().reset();
        log().setQuiet(true);
        // The system is in place before a test creates its first object. RenderWithoutSystem below
        // shows the other case: no mesh reaches the frame.
        engine.addSystem(std::make_unique<RenderSystem>());
    }
    ~RenderTest() override { log().setQuiet(false); }

    RenderFrame extract() {
        RenderFrame f;
        engine.buildRenderFrame(f);
        return f;
    }
    template <class R = MeshRenderer>
    R& renderer(GameObject& o, Primitive mesh) {
        // A call adds another component even where the object already has one: the template test
        // puts a sphere and a box on the same bow.
        R& r = o.AddComponent<R>();
        r.mesh = mesh;
        return r;
    }

    // Must stay above engine, which takes a reference to it when built; members are constructed in
    // this order and destroyed in reverse.
    ComponentRegistry registry;
    Engine engine{registry};
};

// Girl at (1, 0, 2), turned 90 degrees to the right, twice life size:
// her +x becomes world -z and her +z world +x.
TEST_F(RenderTest, MeshesOfEnabledRenderersOnActiveObjectsWithTheirWorldMatrices) {
    GameObject& girl = engine.createObject("Girl");
    girl.transform.localPosition = {1, 0, 2};
    girl.transform.localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    girl.transform.localScale = glm::vec3(2);
    GameObject& body = engine.createObject("Body", &girl);
    // Girl's scale doubles this to (0, 2, 0), her turn leaves it alone, and her position makes it
    // (1, 2, 2) in the world. The shape's offset of 0.5 along x becomes 1 along world -z, hence
    // the centre (1, 2, 1) below.
    body.transform.localPosition = {0, 1, 0};
    MeshRenderer& bodyShape = renderer(body, Primitive::Capsule);
    bodyShape.offset = {0.5f, 0, 0};
    bodyShape.scale = {0.4f, 1, 0.4f};
    bodyShape.color = {1, 0, 0, 1};

    GameObject& dressA = engine.createObject("Dress A", &body);
    renderer<SkinnedMeshRenderer>(dressA, Primitive::Cone).enabled = false;  // the drawing flag
    GameObject& dressB = engine.createObject("Dress B", &body);
    dressB.transform.localPosition = {0, 0, 1};
    renderer<SkinnedMeshRenderer>(dressB, Primitive::Box);

    GameObject& hat = engine.createObject("Hat", &girl);
    renderer(hat, Primitive::Cylinder);
    // Feather's own active flag is never cleared; it is left out because its parent Hat is off.
    GameObject& feather = engine.createObject("Feather", &hat);
    renderer(feather, Primitive::Plane);
    hat.SetActive(false);

    GameObject& prototype = engine.createObject("Prototype");
    prototype.isTemplate = true;
    renderer(prototype, Primitive::Sphere);

    RenderFrame f = extract();
    // Six renderers exist and two remain: the cone is disabled, the cylinder and the plane sit
    // under an inactive object, and the sphere belongs to a template.
    ASSERT_EQ(f.meshes.size(), 2u);
    const MeshDraw& b = f.meshes[0];
    EXPECT_EQ(b.primitive, Primitive::Capsule);
    EXPECT_EQ(b.color, glm::vec4(1, 0, 0, 1));
    EXPECT_TRUE(Near(centre(b), {1, 2, 1}));       // the offset is scaled by the object, not the shape
    EXPECT_TRUE(Near(axisX(b), {0, 0, -0.8f}));    // 2 (object) x 0.4 (shape), turned
    const MeshDraw& d = f.meshes[1];
    EXPECT_EQ(d.primitive, Primitive::Box);
    // One unit along Body's z is doubled by Girl's scale and turned to world +x, so (1, 2, 2)
    // becomes (3, 2, 2). Body's shape offset and scale do not reach its children.
    EXPECT_TRUE(Near(centre(d), {3, 2, 2}));
    EXPECT_TRUE(Near(axisX(d), {0, 0, -2}));

    // The game switches one dress on and the body's shape off.
    dressA.GetComponent<SkinnedMeshRenderer>()->enabled = true;
    bodyShape.enabled = false;
    f = extract();
    ASSERT_EQ(f.meshes.size(), 2u);
    // The cone comes before the box although it was enabled later: switching a renderer on does
    // not move it to the end.
    EXPECT_EQ(f.meshes[0].primitive, Primitive::Cone);
    EXPECT_EQ(f.meshes[1].primitive, Primitive::Box);

    // A destroyed object's renderer leaves the system with it.
    engine.destroy(dressB);
    // A destroyed object is removed as a frame runs, so this step has to come before the
    // extraction.
    engine.frame(1.0 / 30);
    f = extract();
    ASSERT_EQ(f.meshes.size(), 1u);
    EXPECT_EQ(f.meshes[0].primitive, Primitive::Cone);
}

TEST_F(RenderTest, MainCameraPrefersTheTaggedOneAndSkipsDisabledOrInactiveCameras) {
    EXPECT_EQ(Camera::main(), nullptr);
    // Created first and left untagged, so a lookup that took the first enabled camera would return
    // this one and fail the first check on the tagged camera.
    Camera& overview = engine.createObject("Overview").AddComponent<Camera>();
    GameObject& offObject = engine.createObject("Off");
    offObject.tag = "MainCamera";
    offObject.AddComponent<Camera>().enabled = false;
    GameObject& mainObject = engine.createObject("Main Camera");
    mainObject.tag = "MainCamera";
    Camera& tagged = mainObject.AddComponent<Camera>();

    EXPECT_EQ(Camera::main(), &tagged);
    mainObject.SetActive(false);
    EXPECT_EQ(Camera::main(), &overview);
    overview.enabled = false;
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(RenderTest, CameraPoseAndSettingsGoIntoTheFrame) {
    RenderFrame defaults;
    RenderFrame none = extract();
    EXPECT_EQ(none.camera.clearColor, defaults.camera.clearColor);
    EXPECT_EQ(none.camera.position, defaults.camera.position);

    GameObject& rig = engine.createObject("Rig");
    rig.transform.localPosition = {0, 5, 0};
    rig.transform.localRotation = glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0));
    GameObject& camObject = engine.createObject("Main Camera", &rig);
    camObject.tag = "MainCamera";
    camObject.transform.localPosition = {0, 0, -10};
    camObject.transform.localRotation = glm::angleAxis(glm::radians(20.0f), glm::vec3(1, 0, 0));
    Camera& cam = camObject.AddComponent<Camera>();
    cam.fieldOfView = 50;
    cam.nearClip = 0.3f;
    cam.farClip = 120;
    cam.clearColor = {0.1f, 0.2f, 0.3f, 1};
    cam.lightDirection = {0, -1, 0};

    RenderFrame f = extract();
    EXPECT_TRUE(Near(f.camera.position, {0, 5, 10}));  // the rig turned round carries it to +z
    // The parent stands on the left: the camera's pitch applies first, then the rig's turn. The
    // other order would give a dot product of cos 20 degrees, about 0.94, and fail.
    glm::quat expected = rig.transform.localRotation * camObject.transform.localRotation;
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // ignored.
    EXPECT_NEAR(std::abs(glm::dot(f.camera.rotation, expected)), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(f.camera.fovYDegrees, 50);
    EXPECT_FLOAT_EQ(f.camera.nearPlane, 0.3f);
    EXPECT_FLOAT_EQ(f.camera.farPlane, 120);
    EXPECT_EQ(f.camera.clearColor, glm::vec4(0.1f, 0.2f, 0.3f, 1));
    EXPECT_EQ(f.lightDirection, glm::vec3(0, -1, 0));
}

// Built without the fixture, which would add the RenderSystem. The camera lookup has to work from
// the scene alone.
TEST(RenderWithoutSystem, MainCameraIsFoundInTheSceneAndNothingRegisters) {
    ComponentRegistry reg;
    Engine e(reg);
    GameObject& o = e.createObject("Camera");
    Camera& cam = o.AddComponent<Camera>();
    o.AddComponent<MeshRenderer>();
    EXPECT_EQ(Camera::main(), &cam);
    RenderFrame f;
    e.buildRenderFrame(f);
    EXPECT_TRUE(f.meshes.empty());
}

TEST_F(RenderTest, WorldTextsComeFromActiveTextMeshesWithText) {
    GameObject& gate = engine.createObject("Gate");
    gate.transform.localPosition = {0, 0, 30};
    GameObject& sign = engine.createObject("Sign", &gate);
    sign.transform.localPosition = {0, 3, 0};
    sign.transform.localRotation = glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0));
    TextMesh& label = sign.AddComponent<TextMesh>();
    label.SetText("1920s");
    label.height = 0.8f;
    label.color = {1, 1, 0, 1};
    engine.createObject("Blank").AddComponent<TextMesh>();
    GameObject& hidden = engine.createObject("Hidden");
    hidden.AddComponent<TextMesh>().SetText("not yet");
    hidden.SetActive(false);

    RenderFrame f = extract();
    ASSERT_EQ(f.worldTexts.size(), 1u);
    const WorldText& w = f.worldTexts[0];
    EXPECT_EQ(w.text, "1920s");
    EXPECT_TRUE(Near(w.position, {0, 3, 30}));
    EXPECT_NEAR(std::abs(glm::dot(w.rotation, sign.transform.localRotation)), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(w.height, 0.8f);
    EXPECT_EQ(w.color, glm::vec4(1, 1, 0, 1));
}

TEST_F(RenderTest, CollectMeshesOfATemplateInItsRootSpace) {
    GameObject& piece = engine.createObject("Hat Piece");
    piece.isTemplate = true;
    piece.SetActive(false);  // a template root is often switched off; its look still counts
    piece.transform.localPosition = {100, 0, 0};
    piece.transform.localRotation = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0));
    piece.transform.localScale = glm::vec3(3);
    GameObject& brim = engine.createObject("Brim", &piece);
    brim.transform.localPosition = {0, 1, 0};
    MeshRenderer& brimShape = renderer(brim, Primitive::Cylinder);
    brimShape.offset = {0, 0.5f, 0};
    brimShape.scale = {1, 2, 1};
    GameObject& bow = engine.createObject("Bow", &brim);
    bow.transform.localPosition = {1, 0, 0};
    bow.transform.localScale = glm::vec3(0.5f);
    renderer(bow, Primitive::Sphere);
    renderer(bow, Primitive::Box).enabled = false;
    GameObject& spare = engine.createObject("Spare", &piece);
    renderer(spare, Primitive::Cone);
    // Only the root's inactive state is overlooked; a child switched off inside the template is
    // still left out.
    spare.SetActive(false);

    std::vector<MeshDraw> out;
    RenderSystem::collectMeshes(piece, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].primitive, Primitive::Cylinder);
    // Brim's height of 1 plus the offset of 0.5. The shape's y scale of 2 does not stretch the
    // offset, and the root's position, turn and scale leave no trace.
    EXPECT_TRUE(Near(centre(out[0]), {0, 1.5f, 0}));
    EXPECT_TRUE(Near(glm::vec3(out[0].model * glm::vec4(0, 1, 0, 0)), {0, 2, 0}));
    EXPECT_EQ(out[1].primitive, Primitive::Sphere);
    EXPECT_TRUE(Near(centre(out[1]), {1, 1, 0}));
    EXPECT_TRUE(Near(axisX(out[1]), {0.5f, 0, 0}));
    EXPECT_TRUE(extract().meshes.empty());  // and none of it is drawn in the scene
}

TEST(MeshRendererFile, MeshIsNamedInSceneFiles) {
    ComponentRegistry reg;
    reg.add<MeshRenderer>();
    // The order must match the values of Primitive, since the loop casts the index straight to the
    // enum.
    const char* names[] = {"Box", "Sphere", "Capsule", "Cylinder", "Cone", "Plane"};
    for (int i = 0; i < 6; ++i) {
        std::string text = std::string(R"({"scene": "Shapes", "objects": [{"name": "Shape", "components": [)") +
                           R"({"type": "MeshRenderer", "mesh": ")" + names[i] + R"("}]}]})";
        BuiltScene built = buildSceneText(text, "shapes.scene.json", reg);
        ASSERT_EQ(built.objects.size(), 1u);
        EXPECT_EQ(built.objects[0]->GetComponent<MeshRenderer>()->mesh, static_cast<Primitive>(i)) << names[i];
    }
    try {
        buildSceneText(R"({"scene": "Shapes", "objects": [{"name": "Shape", "components": [)"
                       R"({"type": "MeshRenderer", "mesh": "Teapot"}]}]})",
                       "shapes.scene.json", reg);
        FAIL() << "an unknown mesh name was accepted";
    } catch (const SceneError& e) {
        EXPECT_NE(std::string(e.what()).find("Teapot"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("mesh"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace era
