#include "engine/render/gl/primitive_meshes.h"

#include <cmath>

namespace era {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kSegments = 24;

// A point of a profile turned about the y axis: radius, height, and the normal
// in the (radius, height) plane.
struct ProfilePoint {
    float r, y, nr, ny;
};

void addQuad(MeshData& mesh, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
}

// Turns a profile (top to bottom) about the y axis. Consecutive points at the
// same place mark a sharp edge and produce no band between them.
MeshData lathe(const std::vector<ProfilePoint>& profile) {
    MeshData mesh;
    const int ring = kSegments + 1;  // the seam is duplicated for clean indexing
    for (const ProfilePoint& p : profile) {
        for (int s = 0; s <= kSegments; ++s) {
            float a = 2.0f * kPi * float(s) / float(kSegments);
            float c = std::cos(a), sn = std::sin(a);
            glm::vec3 n{p.nr * c, p.ny, p.nr * sn};
            mesh.vertices.push_back({{p.r * c, p.y, p.r * sn}, glm::normalize(n)});
        }
    }
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        const ProfilePoint& p = profile[i];
        const ProfilePoint& q = profile[i + 1];
        if (p.r == q.r && p.y == q.y) continue;
        for (int s = 0; s < kSegments; ++s) {
            auto at = [&](size_t row, int col) { return uint16_t(row * ring + col); };
            addQuad(mesh, at(i, s), at(i, s + 1), at(i + 1, s + 1), at(i + 1, s));
        }
    }
    return mesh;
}

MeshData box() {
    MeshData mesh;
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        glm::vec3 u = std::fabs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        glm::vec3 v = glm::cross(n, u);
        auto base = uint16_t(mesh.vertices.size());
        for (glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)})
            mesh.vertices.push_back({0.5f * (n + corner.x * u + corner.y * v), n});
        addQuad(mesh, base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 3));
    }
    return mesh;
}

MeshData plane() {
    MeshData mesh;
    for (glm::vec2 c : {glm::vec2(-0.5f, -0.5f), glm::vec2(0.5f, -0.5f), glm::vec2(0.5f, 0.5f),
                        glm::vec2(-0.5f, 0.5f)})
        mesh.vertices.push_back({{c.x, 0.0f, c.y}, {0.0f, 1.0f, 0.0f}});
    addQuad(mesh, 0, 1, 2, 3);
    return mesh;
}

// Half-ellipsoid cap of radius 0.5 and height `h` on a centre at `y0`; `dir` is
// +1 for the top cap (walked from the pole down) and -1 for the bottom one.
void addCap(std::vector<ProfilePoint>& profile, float y0, float h, float dir, int steps) {
    for (int i = 0; i <= steps; ++i) {
        float t = float(i) / float(steps) * 0.5f * kPi;
        if (dir < 0) t = 0.5f * kPi - t;
        float s = std::sin(t), c = std::cos(t);
        // Normal of an ellipse with semi-axes 0.5 (r) and h (y).
        profile.push_back({0.5f * s, y0 + dir * h * c, s / 0.5f, dir * c / h});
    }
}

}  // namespace

MeshData buildPrimitiveMesh(Primitive primitive) {
    switch (primitive) {
        case Primitive::Box: return box();
        case Primitive::Plane: return plane();
        case Primitive::Sphere: {
            std::vector<ProfilePoint> profile;
            addCap(profile, 0.0f, 0.5f, 1.0f, 8);
            addCap(profile, 0.0f, 0.5f, -1.0f, 8);
            return lathe(profile);
        }
        case Primitive::Capsule: {
            std::vector<ProfilePoint> profile;
            addCap(profile, 0.25f, 0.25f, 1.0f, 6);
            addCap(profile, -0.25f, 0.25f, -1.0f, 6);
            return lathe(profile);
        }
        case Primitive::Cylinder:
            return lathe({{0.0f, 0.5f, 0, 1},
                          {0.5f, 0.5f, 0, 1},
                          {0.5f, 0.5f, 1, 0},
                          {0.5f, -0.5f, 1, 0},
                          {0.5f, -0.5f, 0, -1},
                          {0.0f, -0.5f, 0, -1}});
        case Primitive::Cone:
            // The side's normal leans up by the slope: the side rises 1 over 0.5 inward.
            return lathe({{0.0f, 0.5f, 1, 0.5f},
                          {0.5f, -0.5f, 1, 0.5f},
                          {0.5f, -0.5f, 0, -1},
                          {0.0f, -0.5f, 0, -1}});
    }
    return box();
}

}  // namespace era
