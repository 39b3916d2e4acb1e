// Drawing and input through a real SDL window (skipped without a display).
#include "engine/window/sdl/sdl_window.h"
#include "engine/render/gl/frame_math.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <ostream>

namespace era {
namespace {

// Landscape on purpose, so everything below also goes through the bars.
constexpr int kWidth = 800, kHeight = 600;

class SdlWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return;
        SdlWindowOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.resizable = false;
        window_ = SdlWindow::create(options, reason_).release();
    }
    static void TearDownTestSuite() {
        delete window_;
        window_ = nullptr;
    }
    void SetUp() override {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            GTEST_SKIP() << "no display (DISPLAY is not set): run under xvfb-run to test the window";
        ASSERT_NE(window_, nullptr) << reason_;
    }

    static SdlWindow* window_;
    static std::string reason_;
};
SdlWindow* SdlWindowTest::window_ = nullptr;
std::string SdlWindowTest::reason_;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

struct Pixels {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    Letterbox box;
    Rgb atCanvas(glm::vec2 canvas) const {
        glm::vec2 p = canvasToPixel(box, canvas);
        size_t i = (size_t(p.y) * size_t(width) + size_t(p.x)) * 4;
        return {rgba.at(i), rgba.at(i + 1), rgba.at(i + 2)};
    }
    Rgb atPixel(int x, int y) const {
        size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
        return {rgba.at(i), rgba.at(i + 1), rgba.at(i + 2)};
    }
};

CanvasItem image(glm::vec2 center, glm::vec2 size, glm::vec4 color, FillMethod fill, float amount,
                 const std::vector<SpriteShape>* sprite = nullptr) {
    CanvasItem item;
    item.center = center;
    item.size = size;
    item.color = color;
    item.fill = fill;
    item.fillAmount = amount;
    item.sprite = sprite;
    return item;
}

TEST_F(SdlWindowTest, DrawsFillsIconsAndTheWorldWhereTheCanvasSaysInsideTheLetterbox) {
    const Rgb sky{0, 0, 255}, red{255, 0, 0}, green{0, 255, 0}, white{255, 255, 255};
    const std::vector<SpriteShape> circle = {{SpriteShape::Kind::Circle, {0, 0}, {1, 1}, 0.0f, glm::vec4(1)}};
    const std::vector<MeshDraw> iconMeshes = {
        {Primitive::Box, glm::scale(glm::mat4(1.0f), glm::vec3(4.0f, 4.0f, 0.5f)), {1, 0, 0, 1}}};

    RenderFrame frame;
    frame.camera.clearColor = {0, 0, 1, 1};
    // A box ahead and to the right of a camera at the origin looking along +z.
    frame.meshes.push_back({Primitive::Box, glm::translate(glm::mat4(1.0f), glm::vec3(3.0f, 0.0f, 10.0f)), {1, 1, 0, 1}});
    frame.canvas.push_back(image({0, 700}, {800, 200}, {1, 0, 0, 1}, FillMethod::Horizontal, 0.5f));
    frame.canvas.push_back(image({-300, 100}, {200, 800}, {0, 1, 0, 1}, FillMethod::Vertical, 0.25f));
    frame.canvas.push_back(image({200, 100}, {600, 600}, {1, 1, 1, 1}, FillMethod::Radial, 0.25f, &circle));
    CanvasItem icon;
    icon.center = {0, -600};
    icon.size = {400, 400};
    icon.iconMeshes = &iconMeshes;  // identity view: the scaled box covers the whole rectangle
    frame.canvas.push_back(icon);

    window_->present(frame);
    Pixels px;
    std::string error;
    ASSERT_TRUE(window_->renderer().readLastFrame(px.rgba, px.width, px.height, error)) << error;
    ASSERT_EQ(px.width, window_->drawableWidth());
    px.box = letterbox(px.width, px.height);
    ASSERT_GT(px.box.x, 10) << "a landscape window has bars left and right";

    // Bars outside the canvas are dark, the canvas inside is the camera's clear colour.
    Rgb bar = px.atPixel(px.box.x / 2, px.height / 2);
    EXPECT_LT(bar.r + bar.g + bar.b, 90);
    EXPECT_EQ(px.atCanvas({-500, 0}), sky);

    // Horizontal fill at one half: the left half of the rectangle only.
    EXPECT_EQ(px.atCanvas({-300, 700}), red);
    EXPECT_EQ(px.atCanvas({-20, 700}), red);
    EXPECT_EQ(px.atCanvas({20, 700}), sky);
    EXPECT_EQ(px.atCanvas({300, 700}), sky);

    // Vertical fill at a quarter: from the bottom up.
    EXPECT_EQ(px.atCanvas({-300, -250}), green);
    EXPECT_EQ(px.atCanvas({-300, -130}), green);
    EXPECT_EQ(px.atCanvas({-300, -70}), sky);
    EXPECT_EQ(px.atCanvas({-300, 300}), sky);

    // Radial fill at a quarter of a circle: clockwise from the top, so the top-right quadrant.
    EXPECT_EQ(px.atCanvas({300, 200}), white);
    EXPECT_EQ(px.atCanvas({100, 200}), sky);   // top-left
    EXPECT_EQ(px.atCanvas({300, 0}), sky);     // bottom-right
    EXPECT_EQ(px.atCanvas({480, 380}), sky);   // outside the circle, inside its rectangle

    // The icon's meshes stay inside the image's rectangle.
    Rgb inIcon = px.atCanvas({0, -600});
    EXPECT_GT(inIcon.r, 60);
    EXPECT_LT(inIcon.g + inIcon.b, 40);
    EXPECT_EQ(px.atCanvas({0, -830}), sky);
    EXPECT_EQ(px.atCanvas({-240, -600}), sky);

    // The world box is lit yellow and on the right: the camera looks along +z.
    glm::mat4 viewProj = cameraViewProjection(frame.camera, float(px.box.width) / float(px.box.height));
    glm::vec4 clip = viewProj * glm::vec4(3.0f, 0.0f, 10.0f, 1.0f);
    ASSERT_GT(clip.w, 0.0f);
    glm::vec2 ndc = glm::vec2(clip) / clip.w;
    EXPECT_GT(ndc.x, 0.2f);
    Rgb boxColor = px.atCanvas({ndc.x * kCanvasWidth * 0.5f, ndc.y * kCanvasHeight * 0.5f});
    EXPECT_GT(boxColor.r, 60);
    EXPECT_GT(boxColor.g, 60);
    EXPECT_LT(boxColor.b, 40);
    Rgb mirrored = px.atCanvas({-ndc.x * kCanvasWidth * 0.5f, ndc.y * kCanvasHeight * 0.5f});
    EXPECT_EQ(mirrored, sky);
}

// A print shows on the mesh it is set on and on no other, and a scene's own
// shape is uploaded and drawn where its matrix puts it.
TEST_F(SdlWindowTest, APrintedBoxShowsItsPrintAPlainOneDoesNotAndALibraryShapeIsDrawn) {
    ShapeMesh quad;  // a unit square facing the camera
    quad.mesh.vertices = {{{-0.5f, -0.5f, 0.0f}, {0, 0, -1}}, {{0.5f, -0.5f, 0.0f}, {0, 0, -1}},
                          {{0.5f, 0.5f, 0.0f}, {0, 0, -1}}, {{-0.5f, 0.5f, 0.0f}, {0, 0, -1}}};
    quad.mesh.indices = {0, 1, 2, 0, 2, 3};
    quad.key = 0x5155u;

    RenderFrame frame;
    frame.camera.clearColor = {0, 0, 1, 1};
    const glm::vec3 plainAt{-0.9f, 0.0f, 10.0f}, printedAt{0.9f, 0.0f, 10.0f}, shapeAt{0.0f, 0.0f, 10.0f};
    MeshDraw plain{Primitive::Box, glm::scale(glm::translate(glm::mat4(1.0f), plainAt), glm::vec3(1.2f)), {1, 1, 1, 1}};
    MeshDraw printed = plain;
    printed.model = glm::scale(glm::translate(glm::mat4(1.0f), printedAt), glm::vec3(1.2f));
    printed.pattern = Pattern::Checks;
    printed.patternColor = {0, 0, 0, 1};
    printed.patternScale = 4.0f;
    MeshDraw shape{Primitive::Box, glm::scale(glm::translate(glm::mat4(1.0f), shapeAt), glm::vec3(0.4f)), {1, 0, 0, 1}};
    shape.shape = &quad;
    frame.meshes = {plain, printed, shape};

    Pixels px;
    std::string error;
    for (int pass = 0; pass < 2; ++pass) {  // the second frame draws the shape already uploaded
        window_->present(frame);
        ASSERT_TRUE(window_->renderer().readLastFrame(px.rgba, px.width, px.height, error)) << error;
    }
    px.box = letterbox(px.width, px.height);
    const glm::mat4 viewProj = cameraViewProjection(frame.camera, float(px.box.width) / float(px.box.height));
    auto seen = [&](glm::vec3 world) {
        glm::vec4 clip = viewProj * glm::vec4(world, 1.0f);
        glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return px.atCanvas({ndc.x * kCanvasWidth * 0.5f, ndc.y * kCanvasHeight * 0.5f});
    };
    // The boxes' front faces (0.6 nearer than their centres), sampled over a grid inside their edges.
    auto spread = [&](glm::vec3 centre) {
        int lo = 255 * 3, hi = 0;
        for (int i = -3; i <= 3; ++i) {
            for (int j = -3; j <= 3; ++j) {
                Rgb c = seen(centre + glm::vec3(0.15f * float(i), 0.15f * float(j), -0.6f));
                lo = std::min(lo, c.r + c.g + c.b);
                hi = std::max(hi, c.r + c.g + c.b);
            }
        }
        return std::make_pair(lo, hi);
    };
    auto [plainLo, plainHi] = spread(plainAt);
    EXPECT_GT(plainLo, 300) << "the plain box is lit white";
    EXPECT_LT(plainHi - plainLo, 30) << "and shows no print";
    auto [printedLo, printedHi] = spread(printedAt);
    EXPECT_LT(printedLo, 60) << "the print's black cells";
    EXPECT_GT(printedHi, 300) << "between white ones";

    Rgb inShape = seen(shapeAt);
    EXPECT_GT(inShape.r, 60);
    EXPECT_LT(inShape.g + inShape.b, 40);
    EXPECT_EQ(seen(shapeAt + glm::vec3(0.0f, 0.35f, 0.0f)), (Rgb{0, 0, 255})) << "the square, not a box: only its size";
}

TEST_F(SdlWindowTest, TapsArriveOnceInCanvasUnitsAndTheFirstTouchIsFingerZero) {
    WindowEvents events;
    window_->poll(events);  // drain whatever the window system sent on opening

    auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
    SDL_Event mouse{};
    mouse.type = SDL_MOUSEBUTTONDOWN;
    mouse.button.button = SDL_BUTTON_LEFT;
    mouse.button.x = kWidth / 2;
    mouse.button.y = kHeight / 2;
    push(mouse);
    mouse.type = SDL_MOUSEBUTTONUP;
    push(mouse);

    auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        push(e);
    };
    finger(SDL_FINGERDOWN, 70, 0.5f, 0.0f);  // top of the canvas, in the middle
    finger(SDL_FINGERDOWN, 71, 0.5f, 1.0f);
    finger(SDL_FINGERUP, 70, 0.5f, 0.0f);
    finger(SDL_FINGERDOWN, 72, 0.5f, 0.5f);  // takes the freed slot

    window_->poll(events);
    std::vector<PointerEvent> taps;
    for (const PointerEvent& p : events.pointer)
        if (p.kind != PointerEvent::Kind::Move) taps.push_back(p);
    ASSERT_EQ(taps.size(), 6u);

    using K = PointerEvent::Kind;
    struct Expected {
        K kind;
        int finger;
        glm::vec2 canvas;
    };
    const Expected expected[] = {{K::Down, 0, {0, 0}},   {K::Up, 0, {0, 0}},     {K::Down, 0, {0, 960}},
                                 {K::Down, 1, {0, -960}}, {K::Up, 0, {0, 960}}, {K::Down, 0, {0, 0}}};
    for (size_t i = 0; i < taps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(taps[i].kind, expected[i].kind);
        EXPECT_EQ(taps[i].finger, expected[i].finger);
        EXPECT_NEAR(taps[i].canvas.x, expected[i].canvas.x, 2.0f);
        EXPECT_NEAR(taps[i].canvas.y, expected[i].canvas.y, 2.0f);
    }
    EXPECT_FALSE(events.quit);
}

}  // namespace
}  // namespace era
