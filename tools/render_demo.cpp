// render_demo.cpp - one hand-made RenderFrame, drawn in a window: a look at the
// renderer without the game.
//
//   render_demo [--frames N] [--screenshot FILE] [--width W] [--height H]
//
// Shows a runway with a gate and a capsule "person", a gate label in the world,
// a few particles, and a canvas with every fill method, a mesh icon and text in
// each alignment. Try a landscape size (--width 960 --height 540) for the bars.
#include "engine/window/sdl/sdl_window.h"
#include "engine/render/gl/frame_math.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace era;

namespace {

// The matrices multiply on the right, so a vertex is scaled first, then turned about y, then
// moved. The scale therefore acts along the mesh's own axes and never stretches the position.
glm::mat4 place(glm::vec3 position, glm::vec3 scale, float yawDegrees = 0.0f) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
    m = glm::rotate(m, glm::radians(yawDegrees), glm::vec3(0, 1, 0));
    return glm::scale(m, scale);
}

// Takes hex as 0xRRGGBB, with alpha passed apart. 0xffd166 gives 255, 209 and 102, so about (1.0,
// 0.82, 0.4). Bits above the lowest 24 are masked away.
glm::vec4 rgb(int hex, float alpha = 1.0f) {
    return {float((hex >> 16) & 255) / 255.0f, float((hex >> 8) & 255) / 255.0f, float(hex & 255) / 255.0f,
            alpha};
}

// Frame items point at these vectors, so a Scene must stay alive and in place for as long as a
// frame built from it is in use.
struct Scene {
    std::vector<SpriteShape> heart, button, star, ring, dressIconBackground;
    std::vector<MeshDraw> dressIcon;
};

void buildSprites(Scene& s) {
    using K = SpriteShape::Kind;
    // A heart from two circles and a turned square.
    s.heart = {{K::Circle, {-0.2f, 0.12f}, {0.5f, 0.5f}, 0.0f, glm::vec4(1)},
               {K::Circle, {0.2f, 0.12f}, {0.5f, 0.5f}, 0.0f, glm::vec4(1)},
               {K::Rect, {0.0f, -0.08f}, {0.5f, 0.5f}, 45.0f, glm::vec4(1)}};
    s.button = {{K::RoundRect, {0, 0}, {1, 1}, 0.0f, glm::vec4(1)}};
    // The same triangle twice, the second turned by half a circle and set 0.1 lower, so that the
    // two overlap into a star.
    s.star = {{K::Triangle, {0, 0.05f}, {1, 0.8f}, 0.0f, glm::vec4(1)},
              {K::Triangle, {0, -0.05f}, {1, 0.8f}, 180.0f, glm::vec4(1)}};
    s.ring = {{K::Circle, {0, 0}, {1, 1}, 0.0f, glm::vec4(1)}};
    // Here the shape carries the colour and the canvas item passes white. The shapes above are
    // white and their items carry the colour.
    s.dressIconBackground = {{K::RoundRect, {0, 0}, {1, 1}, 0.0f, rgb(0xfff3e6)}};
    // A little dress: a cone skirt, a cylinder bodice, a sphere for the head.
    s.dressIcon = {{Primitive::Cone, place({0, -0.35f, 0}, {1.1f, 1.1f, 1.1f}), rgb(0xd6336c)},
                   {Primitive::Cylinder, place({0, 0.45f, 0}, {0.5f, 0.6f, 0.4f}), rgb(0xb02a5b)},
                   {Primitive::Sphere, place({0, 1.0f, 0}, {0.45f, 0.45f, 0.45f}), rgb(0xf1c27d)}};
}

// Rebuilds the whole frame for time t in seconds. Only the turning box and the particles depend on
// t.
void buildFrame(const Scene& s, RenderFrame& f, float t) {
    // The caller reuses one RenderFrame, and everything below appends to it.
    f.clear();
    f.camera.position = {0.0f, 3.4f, -6.5f};
    // The scene lies towards +z, and a positive turn about x tips that direction down. From a
    // height of 3.4 at 16 degrees, the middle of the view meets the ground about 11.9 units ahead,
    // near z = 5.4.
    f.camera.rotation = glm::angleAxis(glm::radians(16.0f), glm::vec3(1, 0, 0));
    f.camera.fovYDegrees = 60.0f;

    // The world: runway, a gate, a person and some props.
    f.meshes.push_back({Primitive::Plane, place({0, 0, 20}, {60, 1, 80}), rgb(0x9ccf7a)});
    // With a box one unit in size, the runway's top is at y = 0.05, just clear of the ground plane
    // at 0.
    f.meshes.push_back({Primitive::Box, place({0, 0.0f, 20}, {4.0f, 0.1f, 60}), rgb(0xf2a7c3)});
    f.meshes.push_back({Primitive::Box, place({-1.9f, 1.3f, 7}, {0.25f, 2.6f, 0.25f}), rgb(0xffd166)});
    f.meshes.push_back({Primitive::Box, place({1.9f, 1.3f, 7}, {0.25f, 2.6f, 0.25f}), rgb(0xffd166)});
    // The posts' outer faces are at 1.9 + 0.125 = 2.025, which is half of this beam's 4.05 width,
    // so the ends line up.
    f.meshes.push_back({Primitive::Box, place({0, 2.6f, 7}, {4.05f, 0.3f, 0.3f}), rgb(0xffd166)});
    f.meshes.push_back({Primitive::Capsule, place({0, 0.9f, 1.5f}, {0.6f, 1.6f, 0.5f}), rgb(0x3a86ff)});
    f.meshes.push_back({Primitive::Sphere, place({0, 1.95f, 1.5f}, {0.45f, 0.45f, 0.45f}), rgb(0xf1c27d)});
    f.meshes.push_back({Primitive::Cone, place({0, 2.35f, 1.5f}, {0.5f, 0.4f, 0.5f}), rgb(0x222222)});
    f.meshes.push_back({Primitive::Cylinder, place({-3.2f, 0.6f, 4}, {0.9f, 1.2f, 0.9f}), rgb(0xef476f)});
    f.meshes.push_back({Primitive::Cone, place({3.2f, 0.75f, 5}, {1.2f, 1.5f, 1.2f}), rgb(0x06d6a0)});
    f.meshes.push_back({Primitive::Box, place({3.0f, 0.5f, 11}, {1, 1, 1}, 30.0f + t * 20.0f), rgb(0x8338ec)});

    // glm::quat takes w first, so this is the identity: the label stands upright.
    f.worldTexts.push_back({{0, 3.25f, 7}, glm::quat(1, 0, 0, 0), "1920s", 0.7f, rgb(0xffffff)});
    // A quarter turn about x lays the text flat. Its height of 0.07 keeps it just above the
    // runway's top at 0.05.
    f.worldTexts.push_back({{0, 0.07f, 0.0f}, glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)), "GO!", 0.8f,
                            rgb(0x7b2cbf)});

    for (int i = 0; i < 8; ++i) {
        // 0.785 is about a quarter of pi, so eight particles spread evenly round a full turn. One
        // orbit takes about 6.3 seconds.
        float a = float(i) * 0.785f + t;
        // Height uses twice the angle, so each particle bobs twice per orbit, between 0.9 and 1.9.
        // Odd ones use the star, even ones have no sprite.
        f.particles.push_back({{1.1f * std::cos(a), 1.4f + 0.5f * std::sin(a * 2.0f), 1.5f + 0.6f * std::sin(a)},
                               0.18f, i % 2 ? rgb(0xffd166) : rgb(0xff5d8f, 0.8f), i % 2 ? &s.star : nullptr});
    }

    // The canvas.
    auto image = [&](glm::vec2 c, glm::vec2 size, glm::vec4 color, const std::vector<SpriteShape>* sprite = nullptr,
                     FillMethod fill = FillMethod::None, float amount = 1.0f) {
        CanvasItem item;
        item.center = c;
        item.size = size;
        item.color = color;
        item.sprite = sprite;
        item.fill = fill;
        item.fillAmount = amount;
        f.canvas.push_back(item);
    };
    auto text = [&](glm::vec2 c, glm::vec2 size, std::string str, float fontSize, TextAlign align, glm::vec4 color) {
        CanvasItem item;
        item.kind = CanvasItem::Kind::Text;
        item.center = c;
        item.size = size;
        // str ends with this call, so the item takes what the frame's keepText returns instead of
        // referring to str.
        item.text = f.keepText(str);
        item.fontSize = fontSize;
        item.align = align;
        item.color = color;
        f.canvas.push_back(item);
    };

    // Top: level progress (horizontal fill) and the hearts.
    image({0, 860}, {1080, 200}, rgb(0x000000, 0.35f));
    text({0, 900}, {1000, 80}, "Level 3", 64, TextAlign::Center, rgb(0xffffff));
    image({0, 815}, {700, 40}, rgb(0xffffff, 0.5f), &s.button);
    // Same centre and size as the pale track pushed just before it; 0.6 fills 420 of the 700
    // units.
    image({0, 815}, {700, 40}, rgb(0x06d6a0), &s.button, FillMethod::Horizontal, 0.6f);
    // The escaped bytes are the UTF-8 heart sign. This box spans x from -500 to 0 and the next one
    // 0 to 500, so the two texts sit at opposite margins.
    text({-250, 900}, {500, 60}, "\xe2\x99\xa5 3", 56, TextAlign::Left, rgb(0xff5d8f));
    text({250, 900}, {500, 60}, "25\xc2\xb0", 56, TextAlign::Right, rgb(0xffd166));

    // Left: a vertical timer bar at 30%; right: a radial timer at 75%.
    image({-460, 300}, {60, 400}, rgb(0x000000, 0.4f));
    image({-460, 300}, {60, 400}, rgb(0xef476f), nullptr, FillMethod::Vertical, 0.3f);
    image({420, 380}, {180, 180}, rgb(0x000000, 0.4f), &s.ring);
    // 0.75 covers 270 of the 360 degrees.
    image({420, 380}, {180, 180}, rgb(0xffd166), &s.ring, FillMethod::Radial, 0.75f);
    image({420, 380}, {110, 110}, rgb(0xffffff), &s.heart);

    // Bottom: two choice buttons, one with a mesh icon, and a rotated star.
    image({-250, -700}, {360, 360}, rgb(0xffffff), &s.dressIconBackground);
    CanvasItem icon;
    icon.center = {-250, -700};
    icon.size = {320, 320};
    icon.iconMeshes = &s.dressIcon;
    CameraView iconCamera;
    iconCamera.position = {1.4f, 1.5f, -4.6f};
    // quatLookAtLH needs a unit direction, hence the normalize. The left-handed form looks along
    // +z, as the main camera does.
    iconCamera.rotation = glm::quatLookAtLH(glm::normalize(glm::vec3(0, 0.0f, 0) - iconCamera.position),
                                            glm::vec3(0, 1, 0));
    iconCamera.fovYDegrees = 36.0f;
    // The aspect is 1 because the icon is 320 by 320; another shape would need its own ratio or
    // the dress would look stretched.
    icon.iconView = cameraViewProjection(iconCamera, 1.0f);
    f.canvas.push_back(icon);
    image({250, -700}, {360, 360}, rgb(0x3a86ff), &s.button);
    text({250, -700}, {360, 100}, "Flapper\ndress", 60, TextAlign::Center, rgb(0xffffff));
    image({0, -380}, {120, 120}, rgb(0xffd166), &s.star);
    image({0, -380}, {70, 70}, rgb(0xef476f), nullptr, FillMethod::None, 1.0f);
    // image() has no rotation parameter, so the angle is set on the item just pushed. Nothing may
    // be pushed between the two lines.
    f.canvas.back().rotationDegrees = 45.0f;
    text({0, -500}, {1000, 60}, "Pick the right era!", 52, TextAlign::Center, rgb(0x1d1d1d));
}

}  // namespace

// Exit codes: 2 for bad arguments, 1 if the window or the screenshot fails, otherwise 0, also when
// the user quits early.
int main(int argc, char** argv) {
    // ---- Initialization ----
    int frames = 120;
    const char* screenshotPath = nullptr;
    SdlWindowOptions options;
    for (int i = 1; i < argc; ++i) {
        // Returns null if the current argument is not name. On a match it steps i onto the value,
        // so the loop's own ++i then reaches the next flag. A flag with nothing after it ends the
        // program.
        auto value = [&](const char* name) -> const char* {
            if (std::strcmp(argv[i], name) != 0) return nullptr;
            if (i + 1 >= argc) {
                std::fprintf(stderr, "render_demo: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        // atoi gives 0 for text that is not a number, and with 0 frames the main loop is skipped.
        if (const char* v = value("--frames")) frames = std::atoi(v);
        else if (const char* v = value("--screenshot")) screenshotPath = v;
        else if (const char* v = value("--width")) options.width = std::atoi(v);
        else if (const char* v = value("--height")) options.height = std::atoi(v);
        else {
            std::fprintf(stderr, "usage: render_demo [--frames N] [--screenshot FILE] [--width W] [--height H]\n");
            return 2;
        }
    }
    std::string reason;
    auto window = SdlWindow::create(options, reason);
    if (!window) {
        std::fprintf(stderr, "render_demo: %s\n", reason.c_str());
        return 1;
    }
    std::printf("render_demo: %s, drawable %dx%d\n", window->renderer().driverDescription().c_str(),
                window->drawableWidth(), window->drawableHeight());
    // Declared before frame, so it is destroyed after it and the frame's pointers stay valid.
    Scene scene;
    buildSprites(scene);
    RenderFrame frame;

    // ---- Main loop ----
    double next = window->now();
    for (int i = 0; i < frames; ++i) {
        WindowEvents events;
        window->poll(events);
        // Quitting only leaves the loop; a requested screenshot is still written.
        if (events.quit) break;
        for (const PointerEvent& p : events.pointer)
            if (p.kind != PointerEvent::Kind::Move)
                std::printf("pointer %s finger %d at (%.0f, %.0f)\n", p.kind == PointerEvent::Kind::Down ? "down" : "up",
                            p.finger, double(p.canvas.x), double(p.canvas.y));
        // Time comes from the frame index, not the clock, so a given frame has the same content on
        // every run: frame 30 is always t = 1.0.
        buildFrame(scene, frame, float(i) / 30.0f);
        window->present(frame);
        // The deadline advances in fixed steps rather than from the current time, so one late
        // frame does not push back the later ones. The default 120 frames take about 4 seconds.
        next += 1.0 / 30.0;
        window->sleepUntil(next);
    }

    // ---- De-initialization ----
    if (screenshotPath) {
        std::string error;
        if (!window->screenshot(screenshotPath, error)) {
            std::fprintf(stderr, "render_demo: %s\n", error.c_str());
            return 1;
        }
        std::printf("render_demo: wrote %s\n", screenshotPath);
    }
    return 0;
}
