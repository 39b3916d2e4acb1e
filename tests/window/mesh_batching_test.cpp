// Batched meshes against one draw per mesh: the same frame must come out the
// same, in far fewer draws (skipped without a display).
#include "engine/render/gl/frame_math.h"
#include "engine/render/shape_mesh.h"
#include "engine/window/sdl/sdl_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdlib>
#include <memory>

namespace era {
namespace {

MeshDraw mesh(Primitive primitive, glm::vec3 at, float size, glm::vec4 color, Pattern pattern = Pattern::None,
              const ShapeMesh* shape = nullptr) {
    MeshDraw d;
    d.primitive = primitive;
    d.shape = shape;
    d.model = glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), at), at.x * 0.3f, glm::vec3(0, 1, 0)),
                         glm::vec3(size));
    d.color = color;
    d.pattern = pattern;
    d.patternColor = {0.1f, 0.1f, 0.5f, 0.8f};
    d.patternScale = 5.0f;
    return d;
}

struct Drawn {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    GlRenderer::FrameStats stats;
};

Drawn drawWith(bool batch, bool prepass, const RenderFrame& frame, std::string& reason, bool cull = false,
               bool cullBackFaces = true) {
    SdlWindowOptions options;
    options.msaaSamples = 0;
    options.width = 540;
    options.height = 960;
    options.resizable = false;
    options.batchMeshes = batch;
    options.depthPrepass = prepass;
    options.cullMeshes = cull;
    options.cullBackFaces = cullBackFaces;
    std::unique_ptr<SdlWindow> window = SdlWindow::create(options, reason);
    Drawn out;
    if (!window) return out;
    window->present(frame);
    out.stats = window->renderer().lastFrameStats();
    std::string error;
    EXPECT_TRUE(window->renderer().readLastFrame(out.rgba, out.width, out.height, error)) << error;
    return out;
}

TEST(MeshBatching, DrawsTheSameFrameInOneDrawPerMeshAndPrint) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display (DISPLAY is not set): run under xvfb-run";
    ShapeDef lathe;
    lathe.lathe = {{0.3f, 0.5f}, {0.5f, 0.0f}, {0.2f, -0.5f}};
    lathe.waves = {12.0f, 0.15f};
    ShapeDef extrude;
    extrude.extrude = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, -0.1f}, {0.1f, 0.2f}, {-0.5f, 0.5f}};
    extrude.axis = ExtrudeAxis::x;
    const ShapeMesh skirt = buildShapeMesh(lathe), shoe = buildShapeMesh(extrude);

    RenderFrame frame;
    frame.camera.position = {0.0f, 4.0f, -6.0f};
    frame.camera.rotation = glm::quatLookAtLH(glm::normalize(glm::vec3(0.0f, -0.3f, 1.0f)), glm::vec3(0, 1, 0));
    const glm::vec4 red{0.8f, 0.2f, 0.2f, 1.0f}, green{0.2f, 0.7f, 0.3f, 1.0f}, glass{0.6f, 0.8f, 1.0f, 0.5f};
    // Opaque, in five groups of mesh and print, listed interleaved, as a scene lists them.
    for (int i = 0; i < 60; ++i) {
        frame.meshes.push_back(mesh(Primitive::Box, {float(i % 10) - 4.5f, 0.0f, 2.0f + float(i / 10) * 2.5f},
                                    0.7f, red));
        if (i % 3 == 0) {
            const int k = i / 3;
            frame.meshes.push_back(mesh(Primitive::Sphere, {float(k % 5) * 2.0f - 4.0f, 1.2f, 3.0f + float(k / 5) * 4.0f},
                                        0.8f, green));
        }
        if (i % 6 == 0) {
            const int k = i / 6;
            frame.meshes.push_back(mesh(Primitive::Box, {float(k % 5) * 2.0f - 4.0f, 2.5f, 4.0f + float(k / 5) * 6.0f},
                                        0.9f, green, Pattern::Stripes, &skirt));
            frame.meshes.push_back(mesh(Primitive::Box, {float(k % 5) * 2.0f - 3.0f, 2.5f, 6.0f + float(k / 5) * 6.0f},
                                        0.8f, red, Pattern::None, &shoe));
        }
        if (i % 5 == 0) {
            const int k = i / 5;
            frame.meshes.push_back(mesh(Primitive::Box, {float(k % 4) * 2.5f - 3.5f, 3.8f, 5.0f + float(k / 4) * 5.0f},
                                        0.6f, green, Pattern::Dots));
        }
    }
    // Translucent panes, apart from each other: one run far to near.
    for (int i = 0; i < 4; ++i)
        frame.meshes.push_back(mesh(Primitive::Box, {float(i) * 2.5f - 3.75f, 1.0f, 1.0f + float(i)}, 0.9f, glass));
    // An icon of three meshes in the authored order: box, box, sphere (two runs).
    const std::vector<MeshDraw> icon = {mesh(Primitive::Box, {-0.3f, 0.0f, 0.0f}, 0.4f, red),
                                        mesh(Primitive::Box, {0.3f, 0.0f, 0.0f}, 0.4f, green, Pattern::None),
                                        mesh(Primitive::Sphere, {0.0f, 0.4f, 0.0f}, 0.4f, green)};
    CanvasItem item;
    item.center = {0.0f, -700.0f};
    item.size = {300.0f, 300.0f};
    item.iconMeshes = &icon;
    item.iconView = glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, -5.0f, 5.0f) *
                    glm::lookAt(glm::vec3(0, 0, -2), glm::vec3(0), glm::vec3(0, 1, 0));
    frame.canvas.push_back(item);

    std::string reason;
    const Drawn one = drawWith(false, false, frame, reason);
    ASSERT_FALSE(one.rgba.empty()) << reason;
    // 60 + 20 + 10 + 10 + 12 opaque, 4 translucent and 3 icon meshes, one draw each.
    EXPECT_EQ(one.stats.drawCalls, 119);

    struct Case {
        const char* what;
        bool prepass;
        int draws;
    } cases[] = {
        // Five opaque groups, one translucent run, two icon runs (the game's way).
        {"batched", false, 8},
        // And the five opaque groups once more, depth only, first.
        {"batched after a depth pre-pass", true, 13},
    };
    // Meshes behind the camera and far to the side: never seen, so left out.
    RenderFrame withHidden = frame;
    const MeshDraw hidden[] = {mesh(Primitive::Box, {0.0f, 4.0f, -12.0f}, 1.0f, red),
                               mesh(Primitive::Sphere, {60.0f, 0.0f, 8.0f}, 2.0f, green),
                               mesh(Primitive::Box, {0.0f, 4.0f, -9.0f}, 0.5f, glass)};
    for (const MeshDraw& m : hidden) withHidden.meshes.push_back(m);

    // Leaving out what is outside the view changes no pixel, and leaves out the hidden ones at least.
    for (bool batch : {false, true}) {
        const Drawn culled = drawWith(batch, false, withHidden, reason, true);
        ASSERT_EQ(culled.rgba.size(), one.rgba.size()) << reason;
        EXPECT_GE(culled.stats.culled, 3) << "batch " << batch;
        EXPECT_LE(culled.stats.drawCalls, batch ? 8 : 119) << "batch " << batch;
        size_t differ = 0;
        for (size_t i = 0; i < one.rgba.size(); ++i) differ += one.rgba[i] != culled.rgba[i];
        EXPECT_EQ(differ, 0u) << "batch " << batch << ": culling changed the picture";
    }

    for (const Case& c : cases) {
        const Drawn batched = drawWith(true, c.prepass, frame, reason);
        ASSERT_FALSE(batched.rgba.empty()) << reason;
        EXPECT_EQ(batched.stats.drawCalls, c.draws) << c.what;
        EXPECT_LT(batched.stats.stateChanges, one.stats.stateChanges / 2) << c.what;
        ASSERT_EQ(batched.width, one.width);
        ASSERT_EQ(batched.height, one.height);
        size_t differ = 0, lit = 0;
        for (size_t i = 0; i < one.rgba.size(); i += 4) {
            int worst = 0;
            for (size_t k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(int(one.rgba[i + k]) - int(batched.rgba[i + k])));
            differ += worst > 2;
            lit += one.rgba[i] != one.rgba[0] || one.rgba[i + 1] != one.rgba[1];
        }
        EXPECT_GT(lit, one.rgba.size() / 4 / 10) << "the frame shows the meshes";
        EXPECT_EQ(differ, 0u) << c.what << ": pixels that differ by more than 2 of 255";
    }
}

// Leaving out closed meshes' faces turned away changes no pixel: not for a mesh
// whose builder wound it inside out (an extrusion's caps, a lathe walked
// downwards), not for a mirrored one, not under the camera's left-handed view,
// and an open shape (a skirt seen into from above, the plane from below) keeps
// its inside.
TEST(MeshBatching, BackFacesLeftOutChangeNoPixel) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display (DISPLAY is not set): run under xvfb-run";
    ShapeDef skirt;  // open at both ends, walked downwards
    skirt.lathe = {{0.2f, 0.5f}, {0.5f, -0.5f}};
    ShapeDef vase = skirt;  // the same, closed
    vase.lathe = {{0.3f, -0.5f}, {0.5f, 0.0f}, {0.2f, 0.5f}};
    vase.capped = true;
    vase.waves = {8.0f, 0.1f};
    ShapeDef shoe;
    shoe.extrude = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, -0.1f}, {0.1f, 0.2f}, {-0.5f, 0.5f}};
    shoe.axis = ExtrudeAxis::x;
    ShapeDef slab = shoe;
    slab.axis = ExtrudeAxis::z;
    const ShapeMesh shapes[] = {buildShapeMesh(skirt), buildShapeMesh(vase), buildShapeMesh(shoe),
                                buildShapeMesh(slab)};

    RenderFrame frame;
    frame.camera.position = {0.0f, 5.0f, -5.0f};
    frame.camera.rotation = glm::quatLookAtLH(glm::normalize(glm::vec3(0.0f, -0.7f, 1.0f)), glm::vec3(0, 1, 0));
    const glm::vec4 red{0.8f, 0.2f, 0.2f, 1.0f}, green{0.2f, 0.7f, 0.3f, 1.0f};
    const Primitive primitives[] = {Primitive::Box, Primitive::Sphere, Primitive::Capsule, Primitive::Cylinder,
                                    Primitive::Cone};
    for (int i = 0; i < 18; ++i) {
        const glm::vec3 at{float(i % 6) * 1.6f - 4.0f, 0.0f, 2.0f + float(i / 6) * 2.0f};
        const bool shape = i % 6 >= 4;
        MeshDraw d = mesh(primitives[i % 5], at, 1.2f, i % 2 ? red : green, i % 4 ? Pattern::None : Pattern::Dots,
                          shape ? &shapes[(i / 3) % 4] : nullptr);
        if (i % 3 == 0) d.model = d.model * glm::scale(glm::mat4(1.0f), glm::vec3(-1.0f, 1.0f, 1.0f));  // mirrored
        frame.meshes.push_back(d);
    }
    // The skirt tipped towards the camera, its inside in view; the plane seen from below.
    MeshDraw open = mesh(Primitive::Box, {0.0f, 1.5f, 0.5f}, 1.5f, green, Pattern::None, &shapes[0]);
    open.model = glm::rotate(open.model, 0.9f, glm::vec3(1, 0, 0));
    frame.meshes.push_back(open);
    MeshDraw under = mesh(Primitive::Plane, {2.5f, 3.0f, 1.0f}, 1.5f, red);
    under.model = glm::rotate(under.model, 2.6f, glm::vec3(1, 0, 0));
    frame.meshes.push_back(under);

    std::string reason;
    const Drawn all = drawWith(true, false, frame, reason, true, false);
    ASSERT_FALSE(all.rgba.empty()) << reason;
    const Drawn culled = drawWith(true, false, frame, reason, true, true);
    ASSERT_EQ(culled.rgba.size(), all.rgba.size()) << reason;
    EXPECT_EQ(culled.stats.triangles, all.stats.triangles) << "the same triangles are handed to GL";
    size_t differ = 0, lit = 0;
    for (size_t i = 0; i < all.rgba.size(); i += 4) {
        int worst = 0;
        for (size_t k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(all.rgba[i + k]) - int(culled.rgba[i + k])));
        differ += worst > 2;
        lit += all.rgba[i] != all.rgba[0] || all.rgba[i + 1] != all.rgba[1];
    }
    EXPECT_GT(lit, all.rgba.size() / 4 / 8) << "the frame shows the meshes";
    // A silhouette's pixel may fall to the face turned away or to the one turned towards the eye.
    EXPECT_LE(differ, 20u) << "pixels that differ by more than 2 of 255";
}

// A large translucent panel is drawn in parts (its inside without measuring an
// edge): inside, every pixel is blended exactly once, with no seam drawn twice or
// left out, straight or turned, square-cornered or rounded.
TEST(MeshBatching, ALargeTranslucentPanelIsEvenInside) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display (DISPLAY is not set): run under xvfb-run";
    static const std::vector<SpriteShape> rounded = {
        {SpriteShape::Kind::RoundRect, {0, 0}, {1, 1}, 0.0f, glm::vec4(1.0f)}};
    struct Case {
        const char* what;
        const std::vector<SpriteShape>* sprite;  // null: a plain rectangle
        float degrees;
    } cases[] = {{"rectangle", nullptr, 0.0f}, {"rounded", &rounded, 0.0f}, {"turned", nullptr, 17.0f},
                 {"rounded and turned", &rounded, -23.0f}};
    for (const Case& c : cases) {
        RenderFrame frame;
        frame.camera.clearColor = {0.2f, 0.5f, 0.8f, 1.0f};
        CanvasItem panel;
        panel.center = {30.0f, -100.0f};
        panel.size = {700.0f, 500.0f};
        panel.rotationDegrees = c.degrees;
        panel.color = {0.9f, 0.3f, 0.1f, 0.55f};
        panel.sprite = c.sprite;
        frame.canvas.push_back(panel);
        std::string reason;
        const Drawn drawn = drawWith(true, false, frame, reason);
        ASSERT_FALSE(drawn.rgba.empty()) << reason;
        // Pixels two in from the edge and clear of the rounded corners: wholly
        // covered, both those drawn with the edge measured and those without.
        const Letterbox box = letterbox(drawn.width, drawn.height);
        const glm::vec2 centre = canvasToPixel(box, panel.center);
        const float perUnit = box.pixelsPerUnitX();
        const glm::vec2 halfInside = 0.5f * panel.size * perUnit - 2.0f;
        const float radius = c.sprite ? 0.2f * 500.0f * perUnit : 0.0f;
        const float a = glm::radians(c.degrees);
        const uint8_t* mid = &drawn.rgba[(size_t(centre.y) * size_t(drawn.width) + size_t(centre.x)) * 4];
        EXPECT_NE(mid[2], uint8_t(0.8f * 255.0f + 0.5f)) << c.what << ": the panel is drawn over the sky";
        size_t inside = 0, uneven = 0;
        for (int y = 0; y < drawn.height; ++y)
            for (int x = 0; x < drawn.width; ++x) {
                // Into the panel's own axes (pixel rows run down, canvas y up).
                const glm::vec2 d(float(x) + 0.5f - centre.x, centre.y - (float(y) + 0.5f));
                const glm::vec2 q(std::cos(a) * d.x + std::sin(a) * d.y, -std::sin(a) * d.x + std::cos(a) * d.y);
                if (std::fabs(q.x) > halfInside.x || std::fabs(q.y) > halfInside.y) continue;
                if (std::fabs(q.x) > halfInside.x - radius && std::fabs(q.y) > halfInside.y - radius) continue;
                ++inside;
                const uint8_t* p = &drawn.rgba[(size_t(y) * size_t(drawn.width) + size_t(x)) * 4];
                uneven += p[0] != mid[0] || p[1] != mid[1] || p[2] != mid[2];
            }
        EXPECT_GT(inside, size_t(20000)) << c.what;
        EXPECT_EQ(uneven, 0u) << c.what << ": pixels inside the panel blended other than once";
    }
}

// Without multisampling a frame is drawn straight into the window: what the
// window shows is the frame a screenshot reads, and a window that keeps no copy
// of its frames says so instead of handing back an old one.
TEST(MeshBatching, TheWindowShowsTheFrameItKeepsAndOneThatKeepsNoneSaysSo) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display (DISPLAY is not set): run under xvfb-run";
    RenderFrame frame;
    frame.camera.position = {0.0f, 3.0f, -5.0f};
    frame.camera.rotation = glm::quatLookAtLH(glm::normalize(glm::vec3(0.0f, -0.3f, 1.0f)), glm::vec3(0, 1, 0));
    frame.camera.clearColor = {0.5f, 0.7f, 0.9f, 1.0f};
    const glm::vec4 red{0.8f, 0.2f, 0.2f, 1.0f}, green{0.2f, 0.7f, 0.3f, 1.0f};
    frame.meshes.push_back(mesh(Primitive::Plane, {0.0f, -1.0f, 6.0f}, 12.0f, green, Pattern::Checks));
    for (int i = 0; i < 5; ++i)
        frame.meshes.push_back(mesh(Primitive::Sphere, {float(i) * 1.5f - 3.0f, 0.0f, 4.0f + float(i)}, 1.0f, red,
                                    i % 2 ? Pattern::Dots : Pattern::None));
    CanvasItem panel;
    panel.center = {0.0f, -600.0f};
    panel.size = {700.0f, 200.0f};
    panel.color = {0.2f, 0.1f, 0.3f, 0.8f};
    frame.canvas.push_back(panel);

    std::string reason;
    const Drawn kept = drawWith(true, false, frame, reason);
    ASSERT_FALSE(kept.rgba.empty()) << reason;

    SdlWindowOptions options;
    options.width = 540;
    options.height = 960;
    options.resizable = false;
    options.msaaSamples = 0;
    options.keepLastFrame = false;
    std::unique_ptr<SdlWindow> window = SdlWindow::create(options, reason);
    ASSERT_NE(window, nullptr) << reason;
    const int w = window->drawableWidth(), h = window->drawableHeight();
    ASSERT_EQ(w, kept.width);
    ASSERT_EQ(h, kept.height);
    window->renderer().draw(frame, w, h);
    // The window's own pixels, before the swap, bottom row first.
    using ReadPixels = void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    using BindFramebuffer = void (*)(GLenum, GLuint);
    auto readPixels = reinterpret_cast<ReadPixels>(SDL_GL_GetProcAddress("glReadPixels"));
    auto bindFramebuffer = reinterpret_cast<BindFramebuffer>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    ASSERT_TRUE(readPixels && bindFramebuffer);
    std::vector<uint8_t> shown(size_t(w) * size_t(h) * 4);
    bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    readPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
    size_t differ = 0, sky = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* a = &shown[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
            const uint8_t* b = &kept.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            differ += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
            sky += std::abs(int(a[0]) - 128) <= 1 && std::abs(int(a[2]) - 230) <= 1;
        }
    EXPECT_EQ(differ, 0u) << "the window shows another frame than the one kept";
    EXPECT_GT(sky, size_t(w) * size_t(h) / 10) << "the window shows the frame's sky";
    EXPECT_LT(sky, size_t(w) * size_t(h) * 9 / 10) << "and the meshes and the panel over it";

    std::vector<uint8_t> none;
    int nw = 0, nh = 0;
    std::string error;
    EXPECT_FALSE(window->renderer().readLastFrame(none, nw, nh, error));
    EXPECT_NE(error.find("keeps no frame"), std::string::npos) << error;
}

}  // namespace
}  // namespace era
