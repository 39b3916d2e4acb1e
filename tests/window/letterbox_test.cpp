// The letterbox shared by the renderer and the window's pointer mapping.
#include "engine/render/gl/frame_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace era {
namespace {

struct Case {
    const char* name;
    glm::ivec2 window;    // points
    glm::ivec2 drawable;  // pixels
    Letterbox expectedBox;
    glm::vec2 point;      // window points
    glm::vec2 expectedCanvas;
};

const Case kCases[] = {
    // Exactly the canvas shape: no bars, corners map to the canvas corners.
    {"portrait top-left", {540, 960}, {540, 960}, {0, 0, 540, 960}, {0, 0}, {-540, 960}},
    {"portrait bottom-right", {540, 960}, {540, 960}, {0, 0, 540, 960}, {540, 960}, {540, -960}},
    {"portrait centre", {540, 960}, {540, 960}, {0, 0, 540, 960}, {270, 480}, {0, 0}},
    // Landscape: 338 pixels wide (337.5 rounded), bars left and right.
    {"landscape canvas left edge", {800, 600}, {800, 600}, {231, 0, 338, 600}, {231, 0}, {-540, 960}},
    {"landscape centre", {800, 600}, {800, 600}, {231, 0, 338, 600}, {400, 300}, {0, 0}},
    {"landscape left bar", {800, 600}, {800, 600}, {231, 0, 338, 600}, {0, 300}, {-540 - 231 * 1080.0f / 338, 0}},
    // A taller phone: bars above and below.
    {"tall phone top of canvas", {1080, 2400}, {1080, 2400}, {0, 240, 1080, 1920}, {540, 240}, {0, 960}},
    {"tall phone in the top bar", {1080, 2400}, {1080, 2400}, {0, 240, 1080, 1920}, {0, 0}, {-540, 1200}},
    // High DPI: points are half the pixels; the same point lands on the same canvas spot.
    {"high-dpi centre", {540, 960}, {1080, 1920}, {0, 0, 1080, 1920}, {270, 480}, {0, 0}},
    {"high-dpi quarter", {540, 960}, {1080, 1920}, {0, 0, 1080, 1920}, {135, 240}, {-270, 480}},
    {"high-dpi landscape", {800, 450}, {1600, 900}, {547, 0, 506, 900}, {400, 225}, {0, 0}},
};

TEST(Letterbox, MapsWindowPointsToCanvasUnitsForEveryWindowShape) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Letterbox box = letterbox(c.drawable.x, c.drawable.y);
        EXPECT_EQ(box.x, c.expectedBox.x);
        EXPECT_EQ(box.y, c.expectedBox.y);
        EXPECT_EQ(box.width, c.expectedBox.width);
        EXPECT_EQ(box.height, c.expectedBox.height);

        glm::vec2 pixel = windowToDrawable(c.point, c.window, c.drawable);
        glm::vec2 canvas = pixelToCanvas(box, pixel);
        EXPECT_NEAR(canvas.x, c.expectedCanvas.x, 0.01f);
        EXPECT_NEAR(canvas.y, c.expectedCanvas.y, 0.01f);

        // And back: the renderer places canvas items with the inverse.
        glm::vec2 back = canvasToPixel(box, canvas);
        EXPECT_NEAR(back.x, pixel.x, 0.01f);
        EXPECT_NEAR(back.y, pixel.y, 0.01f);
    }
}

TEST(Letterbox, DegenerateDrawableStillGivesFiniteMapping) {
    // A minimised window can report a zero drawable.
    Letterbox box = letterbox(0, 0);
    EXPECT_GE(box.width, 1);
    EXPECT_GE(box.height, 1);
    glm::vec2 c = pixelToCanvas(box, {0, 0});
    EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y));
}

}  // namespace
}  // namespace era

namespace era {
namespace {

// The whole drawable shows canvas: the reference canvas on the letterbox, more of
// it around on a screen of another shape, mapped the same way as the pointer.
TEST(Letterbox, TheWholeDrawableShowsCanvasMappedAsThePointerIs) {
    struct Case {
        const char* name;
        glm::ivec2 drawable;
        glm::vec2 extent;  // canvas units the drawable shows
    };
    const Case cases[] = {
        {"9:16 portrait", {540, 960}, {1080, 1920}},
        {"19.5:9 phone", {1080, 2340}, {1080, 2340}},
        {"21:9 phone", {1080, 2520}, {1080, 2520}},
        {"landscape window", {1280, 720}, {1280 * 1920.0f / 720, 1920}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Letterbox box = letterbox(c.drawable.x, c.drawable.y);
        const CanvasView view = canvasViewOf(box, c.drawable.x, c.drawable.y);
        EXPECT_NEAR(view.extent.x, c.extent.x, 2.0f);
        EXPECT_NEAR(view.extent.y, c.extent.y, 2.0f);
        const glm::mat4 projection = canvasProjection(box, c.drawable.x, c.drawable.y);
        // A drawable pixel's canvas point projects back onto that pixel.
        for (glm::vec2 pixel :
             {glm::vec2(0, 0), glm::vec2(c.drawable) * 0.5f, glm::vec2(c.drawable),
              glm::vec2(c.drawable.x * 0.25f, c.drawable.y * 0.9f)}) {
            const glm::vec4 clip = projection * glm::vec4(pixelToCanvas(box, pixel), 0.0f, 1.0f);
            EXPECT_NEAR(clip.x, pixel.x / c.drawable.x * 2.0f - 1.0f, 1e-3f);
            EXPECT_NEAR(clip.y, 1.0f - pixel.y / c.drawable.y * 2.0f, 1e-3f);
        }
    }
}

// A screen narrower than 9:16 keeps the reference's width of world and sees more
// above and below; 9:16 and wider keep the authored vertical field.
TEST(Letterbox, ATallScreenKeepsTheReferenceWidthOfWorld) {
    const float reference = kCanvasWidth / kCanvasHeight;
    const float widthAt = std::tan(glm::radians(52.0f) * 0.5f) * reference;
    for (float aspect : {9.0f / 19.5f, 9.0f / 21.0f}) {
        const float fov = fovYForAspect(52.0f, aspect);
        EXPECT_GT(fov, 52.0f);
        EXPECT_NEAR(std::tan(glm::radians(fov) * 0.5f) * aspect, widthAt, 1e-5f) << aspect;
    }
    EXPECT_FLOAT_EQ(fovYForAspect(52.0f, reference), 52.0f);
    EXPECT_FLOAT_EQ(fovYForAspect(52.0f, 16.0f / 9.0f), 52.0f);
}

}  // namespace
}  // namespace era
