// gl_renderer.h - draws a RenderFrame with OpenGL ES 3.0 (WebGL 2 in the browser).
//
//   GlRenderer renderer;
//   std::string error;
//   if (!renderer.init(getProc, error)) ...;      // a current ES 3.0 context is needed
//   renderer.draw(frame, drawableWidth, drawableHeight);   // then swap buffers
//   renderer.readLastFrame(rgba, w, h, error);   // e.g. for a screenshot
//
// A frame fills the whole drawable: the reference canvas sits on the letterbox
// (frame_math.h) and a screen of another shape shows more world and more canvas
// around it (a tall phone keeps the reference's width of world and sees more
// above and below). It is drawn in this order:
//   1. meshes wholly outside the view left out; the rest lit by one directional
//      light, a sky/ground ambient and a faint rim, per vertex (a print is
//      mixed into the colour per fragment, then lit by the interpolated light);
//      opaque ones near to far with blending off (a closed one's faces turned
//      away left out), translucent ones (alpha < 1) after, far to near;
//      a print (MeshDraw::pattern) is computed per fragment from the mesh's own
//      unit-cube coordinates; a library shape is uploaded the first time a frame
//      draws it and kept, by its content key, until shutdown
//   2. world texts, then particles (camera-facing, far ones first), blended over
//      the meshes without writing depth
//   3. the canvas, back to front: images (a rectangle, or the sprite's vector
//      shapes, cut by the fill method), icon meshes inside their image's
//      rectangle, and text
// World text lies in its rotation's x-y plane, centred on its position, reading
// along local +x; it reads correctly from a camera facing the same way.
//
// Without multisampling, and when the output framebuffer has a depth buffer of
// 24 bits, the frame is drawn straight into it; otherwise it is rendered off
// screen (multisampled where the driver allows) and then copied to the output.
// Either way a copy of the last frame stays readable after the window has
// swapped buffers, unless GlRendererOptions::keepLastFrame is off. The output
// framebuffer must be single-sampled (in the browser: a WebGL context made with
// antialias off), since the renderer does its own multisampling. The renderer owns GL objects: destroy it (or call
// shutdown) while its context is still current.
#pragma once

#include "engine/render/gl/gl_api.h"
#include "engine/core/render_frame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace era {

struct GlRendererOptions {
    int msaaSamples = 4;                           // 0 or 1: none; clamped to what GL offers
    // A software rasteriser (Mesa's llvmpipe, SwiftShader) spends most of a frame on
    // multisampling; on a small machine that costs the frame rate, so it is off there.
    bool multisampleInSoftware = false;
    glm::vec4 barColor{0.06f, 0.06f, 0.08f, 1.0f};  // outside the canvas
    unsigned outputFramebuffer = 0;                // where draw() presents
    // Opaque meshes grouped by print and mesh, each group one instanced draw. Off:
    // one draw per mesh, near to far (the benchmark's and the tests' yardstick).
    bool batchMeshes = true;
    // With batching: the opaque meshes' depth first, so each pixel is lit once.
    // Off: with a program per print the lighting is cheap enough on llvmpipe
    // that the second pass over the geometry costs more than it saves.
    bool depthPrepass = false;
    // Meshes wholly outside the view (the level ahead, side props behind the
    // camera) are left out before they cost vertex work and binning.
    bool cullMeshes = true;
    // An opaque closed mesh's faces turned away from the eye are left out: they
    // are behind its own faces, and a software rasteriser pays for setting up and
    // depth-testing each (about half of a frame's mesh fragments). Off: every face
    // drawn, the tests' yardstick.
    bool cullBackFaces = true;
    // A copy of each frame for readLastFrame after the swap. Without multisampling
    // and with a depth buffer in the output framebuffer, a frame is drawn straight
    // into it, and this copy is all the extra a frame costs: a game that takes no
    // screenshot turns it off.
    bool keepLastFrame = true;
    // The output framebuffer's depth buffer, as its context was made (0: none).
    int outputDepthBits = 0;
};

class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Loads GL through getProc (null in the browser build: the WebGL symbols),
    // compiles the shaders and builds the meshes and the font texture.
    bool init(GlGetProc getProc, std::string& error, const GlRendererOptions& options = {});
    bool ready() const;

    // Draws the frame into a drawable of this size (pixels) and copies it to the
    // output framebuffer. Pointers inside the frame are read during the call only.
    void draw(const RenderFrame& frame, int drawableWidth, int drawableHeight);

    // The last drawn frame as RGBA, top row first (false without keepLastFrame).
    bool readLastFrame(std::vector<uint8_t>& rgba, int& width, int& height,
                       std::string& error) const;

    // What the last draw() asked of GL: draw calls, and the state changes between
    // them (program, mesh arrays, texture, uniform and instance-data uploads,
    // depth and blend switches), for the render benchmark.
    struct FrameStats {
        int drawCalls = 0;
        int stateChanges = 0;
        int culled = 0;  // meshes left out: wholly outside the view
        int triangles = 0;  // triangles drawn (before faces turned away are left out)
    };
    FrameStats lastFrameStats() const;

    // "OpenGL ES 3.2 Mesa ..." once initialised, for a log line.
    std::string driverDescription() const;

    void shutdown();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace era
