// frame_math.h - the arithmetic the renderer and the window must agree on.
//
// Letterbox: where the 1080 x 1920 reference canvas (and the 3D view behind
// it) sits inside a drawable of any shape. The renderer draws into that
// rectangle and the window maps pointer positions back through the same one,
// so a tap lands on the button that was drawn under it.
//
//   Letterbox box = letterbox(drawableWidth, drawableHeight);
//   glm::vec2 c = pixelToCanvas(box, drawablePixel);   // canvas units, y up
//
// Pixel coordinates here have their origin at the drawable's top-left corner
// with y down, as windows report them; canvas units have their origin at the
// canvas centre with y up.
//
// Camera: the world is left-handed (z forward) and the camera looks along +z of
// its rotation; OpenGL looks down -z, so the view matrix flips z.
#pragma once

#include "engine/core/render_frame.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace era {

struct Letterbox {
    int x = 0, y = 0;           // top-left corner of the canvas, drawable pixels
    int width = 0, height = 0;  // canvas size in drawable pixels (never 0)
    float pixelsPerUnitX() const { return float(width) / kCanvasWidth; }
    float pixelsPerUnitY() const { return float(height) / kCanvasHeight; }
};

// The largest canvas-shaped rectangle centred in the drawable, on whole pixels.
inline Letterbox letterbox(int drawableWidth, int drawableHeight) {
    drawableWidth = std::max(drawableWidth, 1);
    drawableHeight = std::max(drawableHeight, 1);
    float scale = std::min(drawableWidth / kCanvasWidth, drawableHeight / kCanvasHeight);
    Letterbox box;
    box.width = std::clamp(int(std::lround(kCanvasWidth * scale)), 1, drawableWidth);
    box.height = std::clamp(int(std::lround(kCanvasHeight * scale)), 1, drawableHeight);
    box.x = (drawableWidth - box.width) / 2;
    box.y = (drawableHeight - box.height) / 2;
    return box;
}

inline glm::vec2 pixelToCanvas(const Letterbox& box, glm::vec2 pixel) {
    return {(pixel.x - float(box.x)) / box.pixelsPerUnitX() - kCanvasWidth * 0.5f,
            kCanvasHeight * 0.5f - (pixel.y - float(box.y)) / box.pixelsPerUnitY()};
}

inline glm::vec2 canvasToPixel(const Letterbox& box, glm::vec2 canvas) {
    return {float(box.x) + (canvas.x + kCanvasWidth * 0.5f) * box.pixelsPerUnitX(),
            float(box.y) + (kCanvasHeight * 0.5f - canvas.y) * box.pixelsPerUnitY()};
}

// What of the canvas the whole drawable shows: the letterbox's scale and centre,
// over every pixel. Pointer mapping (pixelToCanvas) needs nothing else: it
// already runs on past the letterbox's edges.
inline CanvasView canvasViewOf(const Letterbox& box, int drawableWidth, int drawableHeight) {
    CanvasView view;
    view.extent = {float(std::max(drawableWidth, 1)) / box.pixelsPerUnitX(),
                   float(std::max(drawableHeight, 1)) / box.pixelsPerUnitY()};
    return view;
}

// Canvas units to clip space over the whole drawable, the same mapping as
// canvasToPixel: the reference canvas lands on the letterbox, the rest around it.
inline glm::mat4 canvasProjection(const Letterbox& box, int drawableWidth, int drawableHeight) {
    const glm::vec2 topLeft = pixelToCanvas(box, {0.0f, 0.0f});
    const glm::vec2 bottomRight =
        pixelToCanvas(box, {float(std::max(drawableWidth, 1)), float(std::max(drawableHeight, 1))});
    return glm::orthoRH_NO(topLeft.x, bottomRight.x, bottomRight.y, topLeft.y, -1.0f, 1.0f);
}

// The vertical field of view that shows the world across the screen's width as
// the reference canvas would: a screen narrower than 9:16 (a tall phone) sees
// more above and below, never less at the sides; a wider one more at the sides.
inline float fovYForAspect(float fovYDegrees, float aspect) {
    const float reference = kCanvasWidth / kCanvasHeight;
    if (!(aspect > 0.0f) || aspect >= reference) return fovYDegrees;
    const float half = std::atan(std::tan(glm::radians(fovYDegrees) * 0.5f) * reference / aspect);
    return glm::degrees(2.0f * half);
}

// Window coordinates (points) to drawable pixels; they differ on high-DPI screens.
inline glm::vec2 windowToDrawable(glm::vec2 point, glm::ivec2 windowSize, glm::ivec2 drawableSize) {
    return {point.x * float(drawableSize.x) / float(std::max(windowSize.x, 1)),
            point.y * float(drawableSize.y) / float(std::max(windowSize.y, 1))};
}

// Maps canvas units to clip space over the reference canvas alone (a viewport on the letterbox).
inline glm::mat4 canvasProjection() {
    return glm::orthoRH_NO(-kCanvasWidth * 0.5f, kCanvasWidth * 0.5f, -kCanvasHeight * 0.5f,
                           kCanvasHeight * 0.5f, -1.0f, 1.0f);
}

inline glm::mat4 cameraViewMatrix(const glm::vec3& position, const glm::quat& rotation) {
    glm::mat4 cameraToWorld = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation);
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(cameraToWorld);
}

// View-projection of a camera; also what a caller builds for CanvasItem::iconView.
inline glm::mat4 cameraViewProjection(const CameraView& camera, float aspect) {
    glm::mat4 projection = glm::perspectiveRH_NO(glm::radians(camera.fovYDegrees), aspect,
                                                 camera.nearPlane, camera.farPlane);
    return projection * cameraViewMatrix(camera.position, camera.rotation);
}

}  // namespace era
