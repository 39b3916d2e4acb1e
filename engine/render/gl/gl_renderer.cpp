#include "engine/render/gl/gl_renderer.h"

#include "engine/render/gl/font.h"
#include "engine/render/gl/frame_math.h"
#include "engine/render/gl/primitive_meshes.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <unordered_map>

namespace era {

namespace {

// ---- Shaders ----------------------------------------------------------------

// The light of a mesh's surface: one directional light, a sky/ground ambient,
// a soft fill from the eye and a faint rim, as base * factor + rim. Worked out
// per vertex, printed meshes too: a software rasteriser pays for every
// fragment, and the vertices are few (a print's colour is mixed per fragment,
// then lit by the interpolated factor).
const char* kMeshLighting = R"(
uniform vec3 uLightDirection;  // the way the light travels
uniform vec4 uEye;             // camera position (w = 1) or direction towards it (w = 0)
void light(vec3 normal, vec3 world, out vec3 factor, out float rim) {
    vec3 n = normalize(normal);
    vec3 toEye = normalize(uEye.xyz - world * uEye.w);
    if (dot(n, toEye) < 0.0) n = -n;  // open shapes (the plane) seen from behind
    vec3 toLight = -normalize(uLightDirection);
    float diffuse = max(dot(n, toLight), 0.0);
    vec3 ambient = mix(vec3(0.22, 0.21, 0.25), vec3(0.38, 0.41, 0.48), 0.5 + 0.5 * n.y);
    float facing = max(dot(n, toEye), 0.0);
    // A soft fill from the eye keeps faces turned away from the sun readable.
    float fill = 0.2 * facing;
    float away = 1.0 - facing;
    rim = away * away * away * 0.22;  // a cube: pow() is exp2(log2()) on a software rasteriser
    factor = ambient + 0.6 * diffuse + fill;
}
)";

// Meshes are drawn instanced: what differs between two draws of one mesh (its
// place, colour and print's colour and scale) comes per instance. The mesh
// shaders are compiled once per print (PATTERN 0 none, 1 dots, 2 stripes,
// 3 plaid, 4 checks, 5 zigzag, 6 swirl): a software rasteriser runs both sides
// of a branch, so an unprinted mesh must not carry the prints' arithmetic.
// FACETED is a mesh whose every normal lies along an axis (a box, the plane):
// each face then shows one projection of a flat print, chosen per vertex,
// where a curved surface blends the three per fragment.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 aModel;          // 2..5
layout(location = 6) in mat3 aNormalMatrix;   // 6..8
layout(location = 9) in vec4 aColor;
layout(location = 10) in vec4 aPatternColor;
layout(location = 11) in float aPatternScale;
uniform mat4 uViewProj;
// The depth pre-pass and the lit pass may run different programs: their
// depths must agree exactly.
invariant gl_Position;
out vec3 vLight;
out float vRim;
flat out vec4 vColor;
#if PATTERN != 0
flat out vec4 vPatternColor;
#if FACETED
out vec2 vFlat;
#else
out vec3 vLocal;
#if PATTERN != 2 && PATTERN != 4
out vec3 vLocalNormal;
#endif
#endif
#endif
void main() {
    vec4 world = aModel * vec4(aPosition, 1.0);
    light(aNormalMatrix * aNormal, world.xyz, vLight, vRim);
    vColor = aColor;
#if PATTERN != 0
    vPatternColor = aPatternColor;
#if FACETED
    vec3 an = abs(aNormal);
    vec2 q = an.x > max(an.y, an.z) ? aPosition.zy : (an.y > an.z ? aPosition.xz : aPosition.xy);
    vFlat = q * aPatternScale;
#else
    vLocal = aPosition * aPatternScale;
#if PATTERN != 2 && PATTERN != 4
    vLocalNormal = aNormal;
#endif
#endif
#endif
    gl_Position = uViewProj * world;
}
)";

const char* kMeshFragment = R"(
out vec4 fragColor;
in vec3 vLight;
in float vRim;
flat in vec4 vColor;
#if PATTERN != 0
flat in vec4 vPatternColor;    // alpha: how strongly the print covers the colour
#if FACETED
in vec2 vFlat;                 // the face's projection, in repeats
#else
in vec3 vLocal;                // the shape's own unit-cube coordinates, in repeats
#if PATTERN != 2 && PATTERN != 4
in vec3 vLocalNormal;
#endif
#endif

// Coverage of the side of an edge at signed distance d, antialiased over w.
float cover(float d, float w) { return clamp(0.5 - d / max(w, 1e-5), 0.0, 1.0); }
// Bands of `width` (of a period of 1) centred on whole numbers.
float stripe(float t, float width, float w) { return cover(abs(fract(t + 0.5) - 0.5) - 0.5 * width, w); }
// A square wave of period 1, -1 or 1, softened over w.
float square(float t, float w) { return clamp((abs(fract(t) - 0.5) - 0.25) * 2.0 / max(w, 1e-5), -1.0, 1.0); }

#if PATTERN != 2 && PATTERN != 4
// A flat print over one projection of the shape; p in repeats, w a pixel in them.
// No derivatives in here: the caller may skip projections per fragment.
float flatPrint(vec2 p, vec2 w) {
#if PATTERN == 1
    // polka dots, every other row shifted by half
    vec2 q = p;
    q.x += 0.5 * mod(floor(q.y), 2.0);
    return cover(length(fract(q) - 0.5) - 0.28, max(w.x, w.y));
#elif PATTERN == 3
    // plaid: broad crossing bands, darker where they cross, and a fine line
    float bands = 0.5 * (stripe(p.x, 0.36, w.x) + stripe(p.y, 0.36, w.y));
    float line = max(stripe(p.x + 0.5, 0.07, w.x), stripe(p.y + 0.5, 0.07, w.y));
    return max(bands, line);
#elif PATTERN == 5
    // zigzag bands
    return stripe(p.y + abs(fract(p.x) - 0.5), 0.45, w.x + w.y);
#else
    // swirl: each cell of two repeats turns a spiral about its centre
    vec2 c = fract(p * 0.5) - 0.5;
    float r = max(length(c), 1e-3);
    float s = sin(3.0 * atan(c.y, c.x) + 22.0 * r);
    float ws = sqrt(484.0 + 9.0 / (r * r)) * 0.5 * max(w.x, w.y);
    return clamp(0.5 + s / max(2.0 * ws, 1e-3), 0.0, 1.0);
#endif
}
#endif

float print() {
#if FACETED
    return flatPrint(vFlat, fwidth(vFlat));
#else
    vec3 p = vLocal;
    vec3 w = fwidth(p);
#if PATTERN == 2
    return stripe(p.y, 0.5, w.y);  // horizontal stripes
#elif PATTERN == 4
    return 0.5 - 0.5 * square(p.x, w.x) * square(p.y, w.y) * square(p.z, w.z);  // checks
#else
    // Flat prints: drawn on the plane the surface faces most, blended where it turns.
    vec3 k = normalize(vLocalNormal);
    k *= k;
    k = k * k * k;  // |n|^6, without pow()
    k /= (k.x + k.y + k.z);
    // A projection of (nearly) no weight is left out: under a 512th it cannot move
    // a colour by a level, and over a flat face (an extrusion's cap) a software
    // rasteriser then skips the projections the face does not show.
    const float kNoWeight = 1.0 / 512.0;
    float printed = 0.0;
    if (k.x > kNoWeight) printed += k.x * flatPrint(p.zy, w.zy);
    if (k.y > kNoWeight) printed += k.y * flatPrint(p.xz, w.xz);
    if (k.z > kNoWeight) printed += k.z * flatPrint(p.xy, w.xy);
    return printed;
#endif
#endif
}
#endif

void main() {
    vec3 base = vColor.rgb;
#if PATTERN != 0
    base = mix(base, vPatternColor.rgb, print() * vPatternColor.a);
#endif
    fragColor = vec4(base * vLight + vec3(vRim), vColor.a);
}
)";

// One shader for everything flat: vector sprite shapes, round dots and glyphs.
// vLocal is the shape's own -0.5..0.5 square (atlas uv for glyphs); vFill is
// the image's -0.5..0.5 square the fill method cuts; vSize is the shape's size
// in output units, so edges are measured in real distance and antialiased.
// A quad's size, colour and parameters are the same at its four corners: flat.
const char* kFlatVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec2 aFill;
layout(location = 3) in vec2 aSize;
layout(location = 4) in vec4 aColor;
layout(location = 5) in vec4 aParams;  // kind, fill method, fill amount, -
uniform mat4 uViewProj;
out vec2 vLocal;
out vec2 vFill;
flat out vec2 vSize;
flat out vec4 vColor;
flat out vec4 vParams;
void main() {
    vLocal = aLocal;
    vFill = aFill;
    vSize = aSize;
    vColor = aColor;
    vParams = aParams;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// The kind and the fill are one quad's, so the branches on them take the same
// way over every 2 x 2 block of fragments (derivatives stay defined inside),
// and a software rasteriser skips a branch no fragment of a block takes: a
// shape pays neither for the glyphs' texture nor for a fill it does not have.
const char* kFlatFragment = R"(#version 300 es
precision highp float;
in vec2 vLocal;
in vec2 vFill;
flat in vec2 vSize;
flat in vec4 vColor;
flat in vec4 vParams;
uniform sampler2D uAtlas;
uniform float uSdfOnEdge;
out vec4 fragColor;

const float kTwoPi = 6.28318531;

float coverage(float signedDistance, float pixel) {
    return clamp(0.5 - signedDistance / max(pixel, 1e-6), 0.0, 1.0);
}

void main() {
    int kind = int(vParams.x + 0.5);
    float alpha;
    if (kind == 5) {  // the inside of a shape, wholly covered
        alpha = 1.0;
    } else if (kind == 4) {  // glyph
        float sdf = texture(uAtlas, vLocal).r;
        float sdfPixel = fwidth(sdf);
        alpha = smoothstep(uSdfOnEdge - 0.7 * sdfPixel, uSdfOnEdge + 0.7 * sdfPixel, sdf);
    } else {
        vec2 p = vLocal * vSize;
        vec2 pixelAxes = fwidth(p);
        float pixel = 0.5 * (pixelAxes.x + pixelAxes.y);
        vec2 h = 0.5 * vSize;
        if (kind == 1) {  // ellipse
            vec2 q = p / h;
            float lq = max(length(q), 1e-4);
            vec2 gradient = (q / h) / lq;
            alpha = coverage((lq - 1.0) / max(length(gradient), 1e-6), pixel);
        } else if (kind == 2) {  // triangle, apex up
            vec2 nl = normalize(vec2(-2.0 * h.y, h.x));
            vec2 nr = vec2(-nl.x, nl.y);
            float d = max(-(p.y + h.y), max(dot(p - vec2(-h.x, -h.y), nl), dot(p - vec2(h.x, -h.y), nr)));
            alpha = coverage(d, pixel);
        } else if (kind == 3) {  // rounded rectangle
            float r = 0.2 * min(vSize.x, vSize.y);
            vec2 q = abs(p) - h + r;
            float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
            alpha = coverage(d, pixel);
        } else {  // rectangle, each axis at its own pixel size
            vec2 d = (abs(p) - h) / max(pixelAxes, vec2(1e-6));
            alpha = clamp(0.5 - max(d.x, d.y), 0.0, 1.0);
        }
    }

    int method = int(vParams.y + 0.5);
    float amount = vParams.z;
    if (method != 0 && amount < 1.0) {
        vec2 fillPixel = fwidth(vFill);
        if (amount <= 0.0) discard;
        if (method == 1) {
            alpha *= coverage(vFill.x + 0.5 - amount, fillPixel.x);
        } else if (method == 2) {
            alpha *= coverage(vFill.y + 0.5 - amount, fillPixel.y);
        } else {  // radial, clockwise from the top
            float turn = atan(vFill.x, vFill.y) / kTwoPi;
            if (turn < 0.0) turn += 1.0;
            float r = length(vFill);
            float px = 0.5 * (fillPixel.x + fillPixel.y);
            alpha *= coverage((turn - amount) * kTwoPi * r, px);
            alpha *= coverage(-turn * kTwoPi * r, px);
        }
    }
    alpha *= vColor.a;
    if (alpha < 0.004) discard;
    fragColor = vec4(vColor.rgb, alpha);
}
)";

enum FlatKind : int {
    kFlatRect = 0,
    kFlatEllipse = 1,
    kFlatTriangle = 2,
    kFlatRoundRect = 3,
    kFlatGlyph = 4,
    kFlatInside = 5,  // the part of a rectangle every fragment of which is covered
};

struct FlatVertex {
    glm::vec3 position;
    glm::vec2 local;
    glm::vec2 fill;
    glm::vec2 size;
    glm::vec4 color;
    glm::vec4 params;
};

constexpr size_t kMaxQuadsPerBatch = 16384;  // 16-bit indices

// A 2D frame placed in 3D: where an image's units land (canvas or world).
struct Placement {
    glm::vec3 origin;
    glm::vec3 axisX;
    glm::vec3 axisY;
    glm::vec3 at(glm::vec2 p) const { return origin + axisX * p.x + axisY * p.y; }
};

glm::vec2 rotate(glm::vec2 v, float degrees) {
    float a = glm::radians(degrees);
    float c = std::cos(a), s = std::sin(a);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

int flatKind(SpriteShape::Kind kind) {
    switch (kind) {
        case SpriteShape::Kind::Rect: return kFlatRect;
        case SpriteShape::Kind::Circle: return kFlatEllipse;
        case SpriteShape::Kind::Triangle: return kFlatTriangle;
        case SpriteShape::Kind::RoundRect: return kFlatRoundRect;
    }
    return kFlatRect;
}

// A model that mirrors (a negative scale) turns its triangles' winding over.
bool isMirrored(const glm::mat4& model) {
    return glm::dot(glm::vec3(model[0]), glm::cross(glm::vec3(model[1]), glm::vec3(model[2]))) < 0.0f;
}

// Normals of a scaled mesh: the cofactor matrix is the inverse transpose up to
// a scale, and stays defined when a tween squashes an axis to zero; a mirroring
// model turns it round, so normals keep pointing out.
glm::mat3 normalMatrix(const glm::mat4& model) {
    glm::vec3 a(model[0]), b(model[1]), c(model[2]);
    glm::mat3 cof(glm::cross(b, c), glm::cross(c, a), glm::cross(a, b));
    return isMirrored(model) ? -cof : cof;
}

// Winds every triangle counter-clockwise seen from the side its vertex normals
// point to, and says whether the mesh is closed: each edge between two places
// walked as often one way as the other. A closed mesh seen from outside hides
// its faces turned away behind its own faces turned towards the eye, so they
// can be left out unseen (false: an open shape, such as the plane or a
// garment's open hem, or a face whose normals lie in its own plane).
bool orientClosed(const std::vector<MeshVertex>& vertices, std::vector<uint16_t>& indices) {
    if (indices.empty() || indices.size() % 3 != 0) return false;
    // Vertices at one place (a seam, a crease, a pole) are one point of the surface;
    // a seam's two ends, turned by 0 and by 360 degrees, may differ in the last bits.
    struct PlaceHash {
        size_t operator()(const glm::ivec3& p) const {
            return std::hash<int>()(p.x) ^ (std::hash<int>()(p.y) * 31) ^ (std::hash<int>()(p.z) * 131);
        }
    };
    std::unordered_map<glm::ivec3, uint32_t, PlaceHash> places;
    std::vector<uint32_t> place(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const glm::ivec3 at(glm::round(vertices[i].position * 65536.0f));
        place[i] = places.emplace(at, uint32_t(places.size())).first->second;
    }
    bool closed = true;
    std::unordered_map<uint64_t, int> edges;  // the lower place's way counts +1
    for (size_t t = 0; t < indices.size(); t += 3) {
        uint16_t* tri = &indices[t];
        if (tri[0] >= vertices.size() || tri[1] >= vertices.size() || tri[2] >= vertices.size()) return false;
        const MeshVertex &a = vertices[tri[0]], &b = vertices[tri[1]], &c = vertices[tri[2]];
        const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        const glm::vec3 normal = a.normal + b.normal + c.normal;
        const float along = glm::dot(face, normal);
        const float size = glm::length(face) * glm::length(normal);
        if (size > 1e-12f) {
            if (std::fabs(along) <= 1e-3f * size) closed = false;  // edge-on to its own normals
            if (along < 0.0f) std::swap(tri[1], tri[2]);
        }
        for (int e = 0; e < 3; ++e) {
            const uint32_t u = place[tri[e]], v = place[tri[(e + 1) % 3]];
            if (u == v) continue;
            const uint64_t key = (uint64_t(std::min(u, v)) << 32) | std::max(u, v);
            edges[key] += u < v ? 1 : -1;
        }
    }
    for (const auto& edge : edges) closed = closed && edge.second == 0;
    return closed;
}

}  // namespace

// ---- The renderer ----------------------------------------------------------------

struct GlRenderer::Impl {
    GlApi gl;
    GlRendererOptions options;
    bool ready = false;

    struct MeshProgram {
        GLuint program = 0;
        GLint viewProj = -1, light = -1, eye = -1;
    };
    static constexpr size_t kPatterns = 7;  // Pattern::None .. Pattern::Swirl
    // Two a print: for curved meshes and for faceted ones (only the flat prints differ).
    static constexpr size_t kMeshPrograms = 2 * kPatterns;
    static bool flatPrint(size_t pattern) { return pattern == 1 || pattern == 3 || pattern == 5 || pattern == 6; }
    static size_t programIndex(int pattern, bool faceted) {
        const size_t p = size_t(pattern) < kPatterns ? size_t(pattern) : 0;
        return 2 * p + (faceted && flatPrint(p) ? 1 : 0);
    }
    std::array<MeshProgram, kMeshPrograms> meshPrograms{};
    const MeshProgram* meshInUse = nullptr;  // the program drawing meshes now
    glm::mat4 meshViewProj{1.0f};
    glm::vec3 meshLight{0.0f};
    glm::vec4 meshEye{0.0f};
    bool viewMirrors = false;  // the view turns the winding over (a left-handed camera)
    uint32_t meshPass = 0;                          // counts beginMeshes calls
    std::array<uint32_t, kMeshPrograms> programPass{};  // the pass each program last got its view for
    struct {
        GLuint program = 0;
        GLint viewProj = -1, atlas = -1, onEdge = -1;
    } flat;

    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        int id = 0;  // upload order: draws group by it the same way every run
        bool faceted = false;  // every normal along an axis (see kMeshVertex)
        bool closed = false;   // opaque, its faces turned away can be left out (orientClosed)
    };
    std::array<GpuMesh, 6> meshes{};
    // Library shapes, uploaded the first time a frame draws them, by content key.
    std::unordered_map<uint64_t, GpuMesh> shapeMeshes;

    GLuint flatVao = 0, flatVbo = 0, flatIbo = 0;
    std::vector<FlatVertex> flatVertices;
    glm::mat4 flatViewProj{1.0f};
    GLuint fontTexture = 0;

    // Where a frame is drawn. Straight into the output framebuffer when it has a
    // depth buffer and there is no multisampling (no copy at the end, which a
    // software rasteriser pays for like a full-screen draw); off screen otherwise:
    // drawFbo is multisampled when samples > 1, resolveFbo holds the frame and
    // is copied to the output. resolveFbo also keeps the last frame readable
    // after a swap, when options.keepLastFrame asks for it (without it and
    // drawing straight, there is none).
    int samples = 0;
    bool direct = false;
    bool haveTargets = false;
    int targetWidth = 0, targetHeight = 0;
    GLuint drawFbo = 0, resolveFbo = 0;
    GLuint msaaColor = 0, msaaDepth = 0, resolveColor = 0, resolveDepth = 0;
    bool haveFrame = false;
    GLuint drawTarget() const { return direct ? options.outputFramebuffer : drawFbo; }

    // Per frame
    int drawableWidth = 0, drawableHeight = 0;
    Letterbox box;
    std::vector<GlyphQuad> glyphs;
    std::vector<const ParticleDraw*> particleOrder;
    struct SortedMesh {
        float distance;
        bool translucent;
        size_t program;
        const GpuMesh* gpu;
        const MeshDraw* draw;
    };
    std::vector<SortedMesh> meshOrder;
    // What one instanced draw of a mesh takes per instance (attributes 2..11).
    struct MeshInstance {
        glm::mat4 model;
        glm::mat3 normals;
        glm::vec4 color;
        glm::vec4 patternColor;
        float patternScale;
    };
    // Consecutive instances of one mesh with one program and one depth-write state,
    // with their back faces left out or not, all mirrored (their model turns the
    // winding over) or none.
    struct MeshRun {
        const GpuMesh* gpu;
        size_t program;
        bool depthWrite;
        bool cullBack;
        bool mirrored;

        GLsizei first, count;
    };
    std::vector<MeshInstance> meshInstances;
    std::vector<MeshRun> meshRuns;
    GLuint instanceVbo = 0;
    int nextMeshId = 0;
    GlRenderer::FrameStats stats;

    GLuint compile(GLenum type, const char* source) {
        GLuint shader = gl.CreateShader(type);
        gl.ShaderSource(shader, 1, &source, nullptr);
        gl.CompileShader(shader);
        return shader;
    }

    // Only the link's status is asked for: each question waits for the driver
    // (in a browser, a round trip to its GPU process), and a shader that does
    // not compile fails the link too, when its log is read for the error.
    GLuint link(const char* vertex, const char* fragment, std::string& error) {
        const GLuint shaders[2] = {compile(GL_VERTEX_SHADER, vertex), compile(GL_FRAGMENT_SHADER, fragment)};
        GLuint program = gl.CreateProgram();
        for (GLuint shader : shaders) gl.AttachShader(program, shader);
        gl.LinkProgram(program);
        GLint ok = 0;
        gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
        char log[2048] = {};
        if (!ok) {
            error = "shaders do not link: ";
            for (GLuint shader : shaders) {
                GLint compiled = 0;
                gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
                if (!compiled) {
                    gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
                    error = "shader does not compile: ";
                    break;
                }
            }
            if (!*log) gl.GetProgramInfoLog(program, sizeof log, nullptr, log);
            error += log;
            gl.DeleteProgram(program);
            program = 0;
        }
        for (GLuint shader : shaders) gl.DeleteShader(shader);
        return program;
    }

    bool init(GlGetProc getProc, std::string& error) {
        if (!gl.load(getProc, error)) return false;
        while (gl.GetError() != GL_NO_ERROR) {
        }

        for (size_t i = 0; i < meshPrograms.size(); ++i) {
            const size_t p = i / 2;
            const bool faceted = i % 2 == 1;
            if (faceted && !flatPrint(p)) continue;  // the same program as the curved one's
            // highp: world positions reach hundreds of units, too far for mediump.
            const std::string head = "#version 300 es\n#define PATTERN " + std::to_string(p) +
                                     "\n#define FACETED " + (faceted ? "1" : "0") + "\nprecision highp float;\n";
            MeshProgram& mesh = meshPrograms[i];
            mesh.program = link((head + kMeshLighting + kMeshVertex).c_str(), (head + kMeshFragment).c_str(), error);
            if (!mesh.program) return false;
            mesh.viewProj = gl.GetUniformLocation(mesh.program, "uViewProj");
            mesh.light = gl.GetUniformLocation(mesh.program, "uLightDirection");
            mesh.eye = gl.GetUniformLocation(mesh.program, "uEye");
        }

        flat.program = link(kFlatVertex, kFlatFragment, error);
        if (!flat.program) return false;
        flat.viewProj = gl.GetUniformLocation(flat.program, "uViewProj");
        flat.atlas = gl.GetUniformLocation(flat.program, "uAtlas");
        flat.onEdge = gl.GetUniformLocation(flat.program, "uSdfOnEdge");

        for (int p = 0; p < 6; ++p) uploadMesh(meshes[size_t(p)], buildPrimitiveMesh(Primitive(p)));
        createFlatBuffers();
        gl.GenBuffers(1, &instanceVbo);
        if (!createFontTexture()) {
#ifdef __EMSCRIPTEN__
            error = "the page has no decoded font atlas of the program's size";
#else
            error = "the font atlas built into the program does not unpack";
#endif
            return false;
        }

        // Every program is linked: the compiler's own tables go now, before the
        // first frame, so a driver that builds shader variants while it draws
        // (llvmpipe: 6.6 MB of GLSL built-ins) can reuse that memory.
        gl.ReleaseShaderCompiler();
        GLint maxSamples = 0;
        gl.GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        samples = std::clamp(options.msaaSamples, 0, int(maxSamples));
        if (samples == 1) samples = 0;
        if (!options.multisampleInSoftware) {
            const GLubyte* name = gl.GetString(GL_RENDERER);
            std::string renderer = name ? reinterpret_cast<const char*>(name) : "";
            for (const char* software : {"llvmpipe", "softpipe", "SwiftShader"}) {
                if (renderer.find(software) != std::string::npos) samples = 0;
            }
        }

        GLenum glError = gl.GetError();
        if (glError != GL_NO_ERROR) {
            error = "OpenGL error " + std::to_string(glError) + " while setting up the renderer";
            return false;
        }
        ready = true;
        return true;
    }

    void uploadMesh(GpuMesh& gpu, const MeshData& data) {
        std::vector<uint16_t> indices = data.indices;
        gpu.closed = orientClosed(data.vertices, indices);
        gl.GenVertexArrays(1, &gpu.vao);
        gl.GenBuffers(1, &gpu.vbo);
        gl.GenBuffers(1, &gpu.ibo);
        gl.BindVertexArray(gpu.vao);
        gl.BindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(MeshVertex)),
                      data.vertices.data(), GL_STATIC_DRAW);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)),
                      indices.data(), GL_STATIC_DRAW);
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                               reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
        gl.EnableVertexAttribArray(1);
        gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                               reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
        // The per-instance attributes: where they read is set for each run of draws.
        for (GLuint a = 2; a <= 11; ++a) {
            gl.EnableVertexAttribArray(a);
            gl.VertexAttribDivisor(a, 1);
        }
        gl.BindVertexArray(0);
        gpu.indexCount = GLsizei(data.indices.size());
        gpu.id = nextMeshId++;
        gpu.faceted = !data.vertices.empty() && std::all_of(data.vertices.begin(), data.vertices.end(), [](const MeshVertex& v) {
            const glm::vec3 a = glm::abs(v.normal);
            return std::max({a.x, a.y, a.z}) > 0.9999f;
        });
    }

    void createFlatBuffers() {
        gl.GenVertexArrays(1, &flatVao);
        gl.GenBuffers(1, &flatVbo);
        gl.GenBuffers(1, &flatIbo);
        gl.BindVertexArray(flatVao);
        gl.BindBuffer(GL_ARRAY_BUFFER, flatVbo);
        std::vector<uint16_t> indices;
        indices.reserve(kMaxQuadsPerBatch * 6);
        for (size_t q = 0; q < kMaxQuadsPerBatch; ++q) {
            auto b = uint16_t(q * 4);
            indices.insert(indices.end(), {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2),
                                           uint16_t(b + 3)});
        }
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, flatIbo);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)),
                      indices.data(), GL_STATIC_DRAW);
        struct Attribute {
            GLint components;
            size_t offset;
        };
        const Attribute attributes[] = {{3, offsetof(FlatVertex, position)}, {2, offsetof(FlatVertex, local)},
                                        {2, offsetof(FlatVertex, fill)},     {2, offsetof(FlatVertex, size)},
                                        {4, offsetof(FlatVertex, color)},    {4, offsetof(FlatVertex, params)}};
        for (GLuint i = 0; i < 6; ++i) {
            gl.EnableVertexAttribArray(i);
            gl.VertexAttribPointer(i, attributes[i].components, GL_FLOAT, GL_FALSE, sizeof(FlatVertex),
                                   reinterpret_cast<const void*>(attributes[i].offset));
        }
        gl.BindVertexArray(0);
        flatVertices.reserve(4096);
    }

    bool createFontTexture() {
#ifdef __EMSCRIPTEN__
        gl.GenTextures(1, &fontTexture);
        gl.BindTexture(GL_TEXTURE_2D, fontTexture);
        if (!uploadPageFontAtlas(fontTexture)) return false;
#else
        const FontAtlas atlas = fontAtlas();  // unpacked for the upload only
        if (atlas.pixels.empty()) return false;
        gl.GenTextures(1, &fontTexture);
        gl.BindTexture(GL_TEXTURE_2D, fontTexture);
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                      atlas.pixels.data());
#endif
        gl.GenerateMipmap(GL_TEXTURE_2D);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return true;
    }

    void destroyTargets() {
        GLuint fbos[] = {drawFbo, resolveFbo};
        gl.DeleteFramebuffers(2, fbos);
        GLuint rbs[] = {msaaColor, msaaDepth, resolveColor, resolveDepth};
        gl.DeleteRenderbuffers(4, rbs);
        drawFbo = resolveFbo = msaaColor = msaaDepth = resolveColor = resolveDepth = 0;
        targetWidth = targetHeight = 0;
        haveTargets = direct = false;
        haveFrame = false;
    }

    GLuint renderbuffer(GLenum format, int sampleCount, int w, int h) {
        GLuint rb = 0;
        gl.GenRenderbuffers(1, &rb);
        gl.BindRenderbuffer(GL_RENDERBUFFER, rb);
        if (sampleCount > 1)
            gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, sampleCount, format, w, h);
        else
            gl.RenderbufferStorage(GL_RENDERBUFFER, format, w, h);
        return rb;
    }

    void ensureTargets(int w, int h) {
        if (w == targetWidth && h == targetHeight && haveTargets) return;
        destroyTargets();
        targetWidth = w;
        targetHeight = h;
        haveTargets = true;
        // 24 bits as off screen, so the depth tests come out the same either way.
        if (samples <= 1 && options.outputDepthBits >= 24) {
            direct = true;
            if (options.keepLastFrame) {
                gl.GenFramebuffers(1, &resolveFbo);
                gl.BindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
                resolveColor = renderbuffer(GL_RGBA8, 0, w, h);
                gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor);
            }
            return;
        }
        gl.GenFramebuffers(1, &resolveFbo);
        gl.BindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
        resolveColor = renderbuffer(GL_RGBA8, 0, w, h);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor);
        if (samples > 1) {
            gl.GenFramebuffers(1, &drawFbo);
            gl.BindFramebuffer(GL_FRAMEBUFFER, drawFbo);
            msaaColor = renderbuffer(GL_RGBA8, samples, w, h);
            msaaDepth = renderbuffer(GL_DEPTH_COMPONENT24, samples, w, h);
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
            if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                // Some drivers refuse this sample count at this size: draw without it.
                samples = 0;
                destroyTargets();
                ensureTargets(w, h);
                return;
            }
        } else {
            resolveDepth = renderbuffer(GL_DEPTH_COMPONENT24, 0, w, h);
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, resolveDepth);
            drawFbo = resolveFbo;
        }
        targetWidth = w;
        targetHeight = h;
    }

    // ---- Meshes ----

    // The view, light and eye of the meshes drawn next; each program is given
    // them the first time it draws in this pass.
    void beginMeshes(const glm::mat4& viewProj, const glm::vec3& light, const glm::vec4& eye) {
        meshViewProj = viewProj;
        meshLight = glm::length(light) > 1e-6f ? light : glm::vec3(0.0f, -1.0f, 0.0f);
        meshEye = eye;
        // A right-handed view through GL's left-handed clip space has a negative determinant.
        viewMirrors = glm::determinant(viewProj) > 0.0f;
        ++meshPass;
        meshInUse = nullptr;
        useMeshProgram(0);
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(GL_LEQUAL);
        gl.DepthMask(GL_TRUE);
        stats.stateChanges += 3;
    }

    const GpuMesh* gpuMesh(const MeshDraw& draw) {
        if (!draw.shape) {
            size_t index = size_t(draw.primitive);
            return index < meshes.size() ? &meshes[index] : nullptr;
        }
        auto it = shapeMeshes.find(draw.shape->key);
        if (it == shapeMeshes.end()) {
            GpuMesh gpu;
            uploadMesh(gpu, draw.shape->mesh);
            it = shapeMeshes.emplace(draw.shape->key, gpu).first;
        }
        return &it->second;
    }

    // A program (programIndex), given this pass's view, light and eye the first time it draws in it.
    const MeshProgram& useMeshProgram(size_t p) {
        const MeshProgram& mesh = meshPrograms[p];
        if (meshInUse != &mesh) {
            gl.UseProgram(mesh.program);
            meshInUse = &mesh;
            ++stats.stateChanges;
        }
        if (programPass[p] != meshPass) {
            gl.UniformMatrix4fv(mesh.viewProj, 1, GL_FALSE, glm::value_ptr(meshViewProj));
            gl.Uniform3fv(mesh.light, 1, glm::value_ptr(meshLight));
            gl.Uniform4fv(mesh.eye, 1, glm::value_ptr(meshEye));
            programPass[p] = meshPass;
            stats.stateChanges += 3;
        }
        return mesh;
    }

    // Queues one draw; consecutive ones of the same mesh, print and depth write
    // become one instanced draw at flushMeshes().
    void queueMesh(const MeshDraw& draw, const GpuMesh* gpu, const glm::vec4& tint, bool depthWrite) {
        glm::vec4 color = draw.color * tint;
        if (color.a <= 0.0f || !gpu || gpu->indexCount == 0) return;
        const int pattern = int(draw.pattern);
        const size_t program = programIndex(pattern, gpu->faceted);
        MeshInstance instance{draw.model, normalMatrix(draw.model), color, glm::vec4(0.0f), draw.patternScale};
        if (pattern != 0) instance.patternColor = draw.patternColor * glm::vec4(glm::vec3(tint), 1.0f);
        meshInstances.push_back(instance);
        // A closed mesh's back faces are hidden when it is opaque; through a
        // translucent one (an icon fading in writes depth too) they show.
        const bool cullBack = options.cullBackFaces && depthWrite && gpu->closed && color.a >= 1.0f;
        // Only a run whose back faces are left out cares which way it winds.
        const bool mirrored = cullBack && isMirrored(draw.model);
        if (!meshRuns.empty()) {
            MeshRun& last = meshRuns.back();
            if (options.batchMeshes && last.gpu == gpu && last.program == program &&
                last.depthWrite == depthWrite && last.cullBack == cullBack && last.mirrored == mirrored) {
                ++last.count;
                return;
            }
        }
        meshRuns.push_back({gpu, program, depthWrite, cullBack, mirrored, GLsizei(meshInstances.size() - 1), 1});
    }

    // opaqueUnblended: the runs that write depth are wholly opaque (alpha 1), so
    // they are drawn with blending off, the same pixels without reading back
    // the colour under each fragment.
    void flushMeshes(bool prepass = false, bool opaqueUnblended = false) {
        if (meshRuns.empty()) {
            meshInstances.clear();
            return;
        }
        gl.BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(meshInstances.size() * sizeof(MeshInstance)),
                      meshInstances.data(), GL_STREAM_DRAW);
        ++stats.stateChanges;
        const GpuMesh* boundMesh = nullptr;
        // An opaque closed mesh's faces turned away are left out before they are
        // set up and rasterised: each is behind one of its own faces turned towards
        // the eye. The winding GL takes for front is counter-clockwise unless
        // either the view or the model mirrors.
        bool culling = false, clockwise = false;
        auto cullFor = [&](const MeshRun& run) {
            const bool cull = run.cullBack;
            if (cull != culling) {
                if (cull)
                    gl.Enable(GL_CULL_FACE);
                else
                    gl.Disable(GL_CULL_FACE);
                culling = cull;
                ++stats.stateChanges;
            }
            const bool cw = run.mirrored != viewMirrors;
            if (cull && cw != clockwise) {
                gl.FrontFace(cw ? GL_CW : GL_CCW);
                clockwise = cw;
                ++stats.stateChanges;
            }
        };
        auto drawRun = [&](const MeshRun& run) {
            gl.DrawElementsInstanced(GL_TRIANGLES, run.gpu->indexCount, GL_UNSIGNED_SHORT, nullptr, run.count);
            ++stats.drawCalls;
            stats.triangles += run.gpu->indexCount / 3 * run.count;
        };
        if (prepass) {
            // Depth first, colour off: the shading pass then lights each pixel once.
            useMeshProgram(0);
            gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            for (const MeshRun& run : meshRuns) {
                if (!run.depthWrite) break;  // the translucent ones come last
                if (run.gpu != boundMesh) {
                    gl.BindVertexArray(run.gpu->vao);
                    boundMesh = run.gpu;
                    ++stats.stateChanges;
                }
                pointInstances(size_t(run.first) * sizeof(MeshInstance));
                cullFor(run);
                drawRun(run);
            }
            gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            stats.stateChanges += 2;
        }
        bool depthWrite = true;
        if (opaqueUnblended) {
            gl.Disable(GL_BLEND);
            ++stats.stateChanges;
        }
        for (const MeshRun& run : meshRuns) {
            if (run.gpu != boundMesh) {
                gl.BindVertexArray(run.gpu->vao);
                boundMesh = run.gpu;
                ++stats.stateChanges;
            }
            pointInstances(size_t(run.first) * sizeof(MeshInstance));
            useMeshProgram(run.program);
            if (run.depthWrite != depthWrite) {
                gl.DepthMask(run.depthWrite ? GL_TRUE : GL_FALSE);
                depthWrite = run.depthWrite;
                ++stats.stateChanges;
                if (opaqueUnblended && !depthWrite) {
                    gl.Enable(GL_BLEND);
                    ++stats.stateChanges;
                }
            }
            cullFor(run);
            drawRun(run);
        }
        if (culling) gl.Disable(GL_CULL_FACE);
        if (clockwise) gl.FrontFace(GL_CCW);
        if (!depthWrite) gl.DepthMask(GL_TRUE);
        if (opaqueUnblended && depthWrite) gl.Enable(GL_BLEND);
        meshInstances.clear();
        meshRuns.clear();
    }

    // The bound mesh's instance attributes, from `offset` in the instance buffer.
    void pointInstances(size_t offset) {
        auto at = [&](size_t field) { return reinterpret_cast<const void*>(offset + field); };
        constexpr GLsizei stride = sizeof(MeshInstance);
        for (GLuint c = 0; c < 4; ++c)
            gl.VertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, stride,
                                   at(offsetof(MeshInstance, model) + c * sizeof(glm::vec4)));
        for (GLuint c = 0; c < 3; ++c)
            gl.VertexAttribPointer(6 + c, 3, GL_FLOAT, GL_FALSE, stride,
                                   at(offsetof(MeshInstance, normals) + c * sizeof(glm::vec3)));
        gl.VertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshInstance, color)));
        gl.VertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshInstance, patternColor)));
        gl.VertexAttribPointer(11, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshInstance, patternScale)));
        ++stats.stateChanges;  // one re-pointing of the instance data
    }

    // Opaque meshes grouped by print and mesh, so each group is one draw, and
    // near to far inside a group, so hidden fragments fail the depth test early;
    // translucent ones after them, far to near, without writing depth.
    void drawSorted(const std::vector<MeshDraw>& draws, const glm::vec3& eye, const glm::vec4& tint) {
        meshOrder.clear();
        // The view's six clip planes (x, y, z against w), normalised so a
        // sphere's centre is measured in world units.
        const glm::mat4 rows = glm::transpose(meshViewProj);
        std::array<glm::vec4, 6> planes = {rows[3] + rows[0], rows[3] - rows[0], rows[3] + rows[1],
                                           rows[3] - rows[1], rows[3] + rows[2], rows[3] - rows[2]};
        for (glm::vec4& p : planes) p /= std::max(glm::length(glm::vec3(p)), 1e-12f);
        for (const MeshDraw& m : draws) {
            // A mesh lies in the unit cube: its bounding sphere is the cube's,
            // scaled by the model's longest axis.
            if (options.cullMeshes) {
                const glm::vec3 c(m.model[3]);
                const float axis2 = std::max({glm::dot(glm::vec3(m.model[0]), glm::vec3(m.model[0])),
                                              glm::dot(glm::vec3(m.model[1]), glm::vec3(m.model[1])),
                                              glm::dot(glm::vec3(m.model[2]), glm::vec3(m.model[2]))});
                const float r = 0.8660254f * std::sqrt(axis2);
                bool outside = false;
                for (const glm::vec4& p : planes) outside = outside || glm::dot(glm::vec3(p), c) + p.w < -r;
                if (outside) {
                    ++stats.culled;
                    continue;
                }
            }
            float distance = glm::length(glm::vec3(m.model[3]) - eye);
            bool translucent = m.color.a * tint.a < 1.0f;
            const GpuMesh* gpu = gpuMesh(m);
            meshOrder.push_back({distance, translucent, programIndex(int(m.pattern), gpu && gpu->faceted), gpu, &m});
        }
        const bool group = options.batchMeshes;
        std::sort(meshOrder.begin(), meshOrder.end(), [group](const SortedMesh& a, const SortedMesh& b) {
            if (a.translucent != b.translucent) return b.translucent;
            if (a.translucent) return a.distance > b.distance;
            if (!group) return a.distance < b.distance;
            if (a.program != b.program) return a.program < b.program;
            const int ia = a.gpu ? a.gpu->id : -1, ib = b.gpu ? b.gpu->id : -1;
            if (ia != ib) return ia < ib;
            return a.distance < b.distance;
        });
        for (const SortedMesh& m : meshOrder) queueMesh(*m.draw, m.gpu, tint, !m.translucent);
        flushMeshes(options.batchMeshes && options.depthPrepass, true);
    }

    // ---- Flat quads ----

    void beginFlat(const glm::mat4& viewProj) {
        flushFlat();
        flatViewProj = viewProj;
    }

    void flushFlat() {
        if (flatVertices.empty()) return;
        gl.UseProgram(flat.program);
        meshInUse = nullptr;
        gl.UniformMatrix4fv(flat.viewProj, 1, GL_FALSE, glm::value_ptr(flatViewProj));
        gl.Uniform1i(flat.atlas, 0);
        gl.Uniform1f(flat.onEdge, fontSdfOnEdge());
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, fontTexture);
        gl.BindVertexArray(flatVao);
        gl.BindBuffer(GL_ARRAY_BUFFER, flatVbo);
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(flatVertices.size() * sizeof(FlatVertex)),
                      flatVertices.data(), GL_STREAM_DRAW);
        gl.DrawElements(GL_TRIANGLES, GLsizei(flatVertices.size() / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
        stats.stateChanges += 8;  // program, three uniforms, texture unit and binding, arrays, upload
        ++stats.drawCalls;
        stats.triangles += int(flatVertices.size() / 2);
        flatVertices.clear();
    }

    void pushQuad(const std::array<FlatVertex, 4>& quad) {
        if (flatVertices.size() + 4 > kMaxQuadsPerBatch * 4) flushFlat();
        flatVertices.insert(flatVertices.end(), quad.begin(), quad.end());
    }

    // One sprite shape of an image. `imageSize` is the image in placement units;
    // `pad` (placement units) widens the quad so antialiased edges are not cut.
    void pushShape(const Placement& place, glm::vec2 imageSize, const SpriteShape& shape,
                   const glm::vec4& tint, FillMethod fill, float fillAmount, float pad) {
        glm::vec2 shapeSize = glm::abs(shape.size * imageSize);
        if (shapeSize.x <= 0.0f || shapeSize.y <= 0.0f) return;
        glm::vec2 grow = 1.0f + 2.0f * pad / shapeSize;
        const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
        const int kind = flatKind(shape.kind);
        glm::vec4 params(float(kind), float(int(fill)), amount, 0.0f);
        glm::vec4 color = shape.color * tint;
        auto vertex = [&](glm::vec2 local, const glm::vec4& p) {
            glm::vec2 inImage = shape.center + rotate(local * shape.size, shape.rotationDegrees);
            return FlatVertex{place.at(inImage * imageSize), local, inImage, shapeSize, color, p};
        };
        // A large (rounded) rectangle, uncut, as the panels and cards: its inside,
        // where every fragment is covered, skips the edge's distance and
        // antialiasing, and only a frame of quads around it measures them. A
        // 3 x 3 grid shares each edge's corners exactly, so no pixel is drawn twice.
        // `pad` is a pixel and a half: two of them inside the edge (and inside a
        // round corner's radius) a fragment is covered at any rotation.
        const bool uncut = fill == FillMethod::None || amount >= 1.0f;
        const float inset = kind == kFlatRoundRect ? std::max(0.2f * std::min(shapeSize.x, shapeSize.y), 2.0f * pad)
                                                   : 2.0f * pad;
        if (pad > 0.0f && uncut && (kind == kFlatRect || kind == kFlatRoundRect) &&
            std::min(shapeSize.x, shapeSize.y) - 2.0f * inset > 8.0f * pad) {
            const glm::vec2 in = 0.5f - inset / shapeSize, out = 0.5f * grow;
            const float xs[4] = {-out.x, -in.x, in.x, out.x}, ys[4] = {-out.y, -in.y, in.y, out.y};
            const glm::vec4 inside(float(kFlatInside), 0.0f, 1.0f, 0.0f);
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    const glm::vec4& p = i == 1 && j == 1 ? inside : params;
                    pushQuad({vertex({xs[i], ys[j]}, p), vertex({xs[i + 1], ys[j]}, p),
                              vertex({xs[i + 1], ys[j + 1]}, p), vertex({xs[i], ys[j + 1]}, p)});
                }
            return;
        }
        std::array<FlatVertex, 4> quad;
        const glm::vec2 corners[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        for (int i = 0; i < 4; ++i) quad[size_t(i)] = vertex(corners[i] * grow, params);
        pushQuad(quad);
    }

    void pushText(const Placement& place, std::string_view text, float fontSize, TextAlign align,
                  float boxWidth, const glm::vec4& color) {
        glyphs.clear();
        layoutText(text, fontSize, align, boxWidth, glyphs);
        const glm::vec4 params(float(kFlatGlyph), 0.0f, 1.0f, 0.0f);
        for (const GlyphQuad& g : glyphs) {
            glm::vec2 size = g.max - g.min;
            std::array<FlatVertex, 4> quad = {
                FlatVertex{place.at(g.min), {g.uvMin.x, g.uvMax.y}, {}, size, color, params},
                FlatVertex{place.at({g.max.x, g.min.y}), g.uvMax, {}, size, color, params},
                FlatVertex{place.at(g.max), {g.uvMax.x, g.uvMin.y}, {}, size, color, params},
                FlatVertex{place.at({g.min.x, g.max.y}), g.uvMin, {}, size, color, params}};
            pushQuad(quad);
        }
    }

    // ---- The frame ----

    void draw(const RenderFrame& frame, int w, int h) {
        stats = {};
        w = std::max(w, 1);
        h = std::max(h, 1);
        drawableWidth = w;
        drawableHeight = h;
        box = letterbox(w, h);
        ensureTargets(w, h);

        gl.BindFramebuffer(GL_FRAMEBUFFER, drawTarget());
        gl.Disable(GL_SCISSOR_TEST);
        gl.Viewport(0, 0, w, h);
        gl.DepthMask(GL_TRUE);
        gl.ClearColor(options.barColor.r, options.barColor.g, options.barColor.b, 1.0f);
        gl.ClearDepthf(1.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        setCanvasViewport();
        const glm::vec4& sky = frame.camera.clearColor;
        gl.ClearColor(sky.r, sky.g, sky.b, 1.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        gl.Enable(GL_BLEND);
        gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

        drawWorld(frame);
        drawCanvas(frame);

        gl.Disable(GL_SCISSOR_TEST);
        if (direct) {
            if (resolveFbo) {  // kept for readLastFrame
                gl.BindFramebuffer(GL_READ_FRAMEBUFFER, options.outputFramebuffer);
                gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
                gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            }
        } else {
            if (drawFbo != resolveFbo) {
                gl.BindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo);
                gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
                gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            }
            gl.BindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo);
            gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, options.outputFramebuffer);
            gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER, options.outputFramebuffer);
        haveFrame = true;
    }

    // The world and the canvas fill the whole drawable; the reference canvas sits
    // on the letterbox inside it (frame_math.h), the rest of the canvas around it.
    void setCanvasViewport() {
        gl.Viewport(0, 0, drawableWidth, drawableHeight);
        gl.Enable(GL_SCISSOR_TEST);
        gl.Scissor(0, 0, drawableWidth, drawableHeight);
    }

    void drawWorld(const RenderFrame& frame) {
        const CameraView& cam = frame.camera;
        const float aspect = float(drawableWidth) / float(drawableHeight);
        CameraView wide = cam;
        wide.fovYDegrees = fovYForAspect(cam.fovYDegrees, aspect);
        glm::mat4 viewProj = cameraViewProjection(wide, aspect);

        beginMeshes(viewProj, frame.lightDirection, glm::vec4(cam.position, 1.0f));
        drawSorted(frame.meshes, cam.position, glm::vec4(1.0f));

        // Blended items test depth against the meshes but do not hide each other.
        gl.DepthMask(GL_FALSE);
        beginFlat(viewProj);
        for (const WorldText& t : frame.worldTexts) {
            if (t.text.empty() || t.height <= 0.0f) continue;
            Placement place{t.position, t.rotation * glm::vec3(1, 0, 0), t.rotation * glm::vec3(0, 1, 0)};
            pushText(place, t.text, t.height / fontLineHeight(), TextAlign::Center, 0.0f, t.color);
        }

        glm::vec3 right = cam.rotation * glm::vec3(1, 0, 0);
        glm::vec3 up = cam.rotation * glm::vec3(0, 1, 0);
        glm::vec3 forward = cam.rotation * glm::vec3(0, 0, 1);
        particleOrder.clear();
        for (const ParticleDraw& p : frame.particles) particleOrder.push_back(&p);
        std::sort(particleOrder.begin(), particleOrder.end(), [&](const ParticleDraw* a, const ParticleDraw* b) {
            return glm::dot(a->position - cam.position, forward) > glm::dot(b->position - cam.position, forward);
        });
        static const std::vector<SpriteShape> dot = {{SpriteShape::Kind::Circle, {0, 0}, {1, 1}, 0.0f, glm::vec4(1.0f)}};
        for (const ParticleDraw* p : particleOrder) {
            if (p->size <= 0.0f) continue;
            Placement place{p->position, right, up};
            for (const SpriteShape& s : p->sprite ? *p->sprite : dot)
                pushShape(place, glm::vec2(p->size), s, p->color, FillMethod::None, 1.0f, 0.0f);
        }
        flushFlat();
        gl.DepthMask(GL_TRUE);
    }

    void drawCanvas(const RenderFrame& frame) {
        gl.Disable(GL_DEPTH_TEST);
        const glm::mat4 projection = canvasProjection(box, drawableWidth, drawableHeight);
        beginFlat(projection);
        const float pad = 1.5f / box.pixelsPerUnitX();  // a pixel and a half, in canvas units
        static const std::vector<SpriteShape> plain = {{SpriteShape::Kind::Rect, {0, 0}, {1, 1}, 0.0f, glm::vec4(1.0f)}};

        for (const CanvasItem& item : frame.canvas) {
            glm::vec2 x = rotate({1.0f, 0.0f}, item.rotationDegrees);
            glm::vec2 y = rotate({0.0f, 1.0f}, item.rotationDegrees);
            Placement place{glm::vec3(item.center, 0.0f), glm::vec3(x, 0.0f), glm::vec3(y, 0.0f)};
            if (item.kind == CanvasItem::Kind::Text) {
                if (!item.text.empty() && item.color.a > 0.0f)
                    pushText(place, item.text, item.fontSize, item.align, item.size.x, item.color);
                continue;
            }
            const std::vector<SpriteShape>* shapes = item.sprite;
            if (!shapes && !item.iconMeshes) shapes = &plain;
            if (shapes && item.color.a > 0.0f)
                for (const SpriteShape& s : *shapes)
                    pushShape(place, item.size, s, item.color, item.fill, item.fillAmount, pad);
            if (item.iconMeshes && !item.iconMeshes->empty()) {
                flushFlat();
                drawIcon(item);
                gl.Disable(GL_DEPTH_TEST);
                setCanvasViewport();
                stats.stateChanges += 4;  // depth test, viewport, scissor test and box
            }
        }
        flushFlat();
    }

    // A piece's icon: its meshes, seen through iconView, inside the image's rectangle.
    void drawIcon(const CanvasItem& item) {
        glm::vec2 topLeft = canvasToPixel(box, item.center + glm::vec2(-0.5f, 0.5f) * glm::abs(item.size));
        glm::vec2 bottomRight = canvasToPixel(box, item.center + glm::vec2(0.5f, -0.5f) * glm::abs(item.size));
        int x0 = int(std::floor(topLeft.x)), x1 = int(std::ceil(bottomRight.x));
        int y0 = int(std::floor(topLeft.y)), y1 = int(std::ceil(bottomRight.y));
        if (x1 <= x0 || y1 <= y0) return;
        int glY = drawableHeight - y1;
        gl.Viewport(x0, glY, x1 - x0, y1 - y0);
        // The scissor keeps the icon inside both its rectangle and the drawable.
        int sx0 = std::max(x0, 0), sx1 = std::min(x1, drawableWidth);
        int sy0 = std::max(y0, 0), sy1 = std::min(y1, drawableHeight);
        if (sx1 <= sx0 || sy1 <= sy0) return;
        gl.Scissor(sx0, drawableHeight - sy1, sx1 - sx0, sy1 - sy0);
        stats.stateChanges += 2;
        gl.Clear(GL_DEPTH_BUFFER_BIT);

        // The eye, from the view-projection: the point (or, for an orthographic
        // view, the direction) that projects to clip w = 0.
        glm::vec4 eye = glm::inverse(item.iconView) * glm::vec4(0.0f, 0.0f, -1.0f, 0.0f);
        if (std::fabs(eye.w) > 1e-6f)
            eye = glm::vec4(glm::vec3(eye) / eye.w, 1.0f);
        else
            eye = glm::vec4(glm::normalize(glm::vec3(eye)), 0.0f);
        // The icon is lit from the viewer's upper left, whatever way the piece is
        // turned: the scene's light may fall on the side the icon shows from behind.
        glm::vec3 light = glm::inverse(glm::mat3(item.iconView)) * glm::vec3(0.45f, -0.6f, 0.65f);
        beginMeshes(item.iconView, light, eye);
        // Icons are a handful of meshes: drawn in their own order, which the piece's author chose.
        for (const MeshDraw& m : *item.iconMeshes) queueMesh(m, gpuMesh(m), item.color, true);
        flushMeshes();
    }

    bool readLastFrame(std::vector<uint8_t>& rgba, int& width, int& height, std::string& error) {
        if (!ready || !haveFrame) {
            error = "no frame has been drawn yet";
            return false;
        }
        if (!resolveFbo) {
            error = "the renderer keeps no frame (keepLastFrame is off)";
            return false;
        }
        width = targetWidth;
        height = targetHeight;
        rgba.resize(size_t(width) * size_t(height) * 4);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo);
        gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, options.outputFramebuffer);
        GLenum glError = gl.GetError();
        if (glError != GL_NO_ERROR) {
            error = "OpenGL error " + std::to_string(glError) + " while reading the frame";
            return false;
        }
        // GL rows run bottom to top.
        const size_t stride = size_t(width) * 4;
        for (int row = 0; row < height / 2; ++row)
            std::swap_ranges(rgba.begin() + ptrdiff_t(size_t(row) * stride),
                             rgba.begin() + ptrdiff_t(size_t(row + 1) * stride),
                             rgba.begin() + ptrdiff_t(size_t(height - 1 - row) * stride));
        return true;
    }

    void shutdown() {
        if (!ready) return;
        destroyTargets();
        auto release = [&](GpuMesh& m) {
            gl.DeleteVertexArrays(1, &m.vao);
            gl.DeleteBuffers(1, &m.vbo);
            gl.DeleteBuffers(1, &m.ibo);
            m = {};
        };
        for (GpuMesh& m : meshes) release(m);
        for (auto& entry : shapeMeshes) release(entry.second);
        shapeMeshes.clear();
        gl.DeleteVertexArrays(1, &flatVao);
        gl.DeleteBuffers(1, &flatVbo);
        gl.DeleteBuffers(1, &flatIbo);
        gl.DeleteBuffers(1, &instanceVbo);
        gl.DeleteTextures(1, &fontTexture);
        for (MeshProgram& m : meshPrograms) gl.DeleteProgram(m.program);
        meshInUse = nullptr;
        gl.DeleteProgram(flat.program);
        ready = false;
    }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() { shutdown(); }

bool GlRenderer::init(GlGetProc getProc, std::string& error, const GlRendererOptions& options) {
    shutdown();
    impl_ = std::make_unique<Impl>();
    impl_->options = options;
    if (!impl_->init(getProc, error)) {
        impl_->ready = false;
        return false;
    }
    return true;
}

bool GlRenderer::ready() const { return impl_->ready; }

void GlRenderer::draw(const RenderFrame& frame, int drawableWidth, int drawableHeight) {
    if (!impl_->ready) return;
    impl_->draw(frame, drawableWidth, drawableHeight);
}

bool GlRenderer::readLastFrame(std::vector<uint8_t>& rgba, int& width, int& height,
                               std::string& error) const {
    return impl_->readLastFrame(rgba, width, height, error);
}

GlRenderer::FrameStats GlRenderer::lastFrameStats() const { return impl_->stats; }

std::string GlRenderer::driverDescription() const {
    if (!impl_->ready) return {};
    auto text = [&](GLenum name) {
        const GLubyte* s = impl_->gl.GetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return text(GL_VERSION) + " (" + text(GL_RENDERER) + ")";
}

void GlRenderer::shutdown() {
    if (impl_) impl_->shutdown();
}

}  // namespace era
