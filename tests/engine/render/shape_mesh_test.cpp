// Lathe and extrusion meshes: where their vertices lie, which way their normals
// point, and that a closed shape has no holes.
#include "engine/render/shape_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace era {
namespace {

constexpr float kPi = 3.14159265f;

ShapeDef latheDef(std::vector<glm::vec2> profile, int segments = 24, glm::vec2 waves = {0, 0}, bool capped = true) {
    ShapeDef d;
    d.name.name = "lathe";
    d.lathe.vector() = std::move(profile);
    d.segments = segments;
    d.waves = waves;
    d.capped = capped;
    return d;
}

ShapeDef extrudeDef(std::vector<glm::vec2> outline, ExtrudeAxis axis = ExtrudeAxis::z) {
    ShapeDef d;
    d.name.name = "extrude";
    d.extrude.vector() = std::move(outline);
    d.axis = axis;
    return d;
}

glm::vec3 at(const MeshData& m, size_t i) { return m.vertices[i].position; }

// Edges by position (vertices are duplicated at seams and sharp edges): in a
// closed surface every edge belongs to exactly two triangles.
int openEdges(const MeshData& m) {
    auto key = [&](uint16_t i) {
        glm::vec3 p = glm::round(at(m, i) * 1e4f);
        return std::make_tuple(int(p.x), int(p.y), int(p.z));
    };
    std::map<std::pair<std::tuple<int, int, int>, std::tuple<int, int, int>>, int> uses;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        for (int e = 0; e < 3; ++e) {
            auto a = key(m.indices[t + size_t(e)]), b = key(m.indices[t + size_t((e + 1) % 3)]);
            if (a == b) continue;  // a sliver at a pole
            uses[a < b ? std::make_pair(a, b) : std::make_pair(b, a)]++;
        }
    }
    int open = 0;
    for (const auto& [edge, n] : uses) open += n != 2;
    return open;
}

float triangleArea(const MeshData& m, size_t t) {
    glm::vec3 a = at(m, m.indices[t]), b = at(m, m.indices[t + 1]), c = at(m, m.indices[t + 2]);
    return 0.5f * glm::length(glm::cross(b - a, c - a));
}

void expectInUnitCubeWithUnitNormals(const MeshData& m) {
    ASSERT_FALSE(m.vertices.empty());
    for (const MeshVertex& v : m.vertices) {
        EXPECT_LE(glm::max(glm::abs(v.position).x, glm::max(glm::abs(v.position).y, glm::abs(v.position).z)),
                  0.5f + 1e-4f);
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
    }
    for (uint16_t i : m.indices) ASSERT_LT(i, m.vertices.size());
}

struct LatheCase {
    const char* name;
    ShapeDef def;
};
void PrintTo(const LatheCase& c, std::ostream* os) { *os << c.name; }

class Lathe : public ::testing::TestWithParam<LatheCase> {};

// Each side vertex lies on the radius its profile (and the waves) give at its
// height, its normal is unit length, points away from the axis, and is square
// to the surface around it; the capped ends close the surface.
TEST_P(Lathe, VerticesLieOnTheProfileAndNormalsPointOutwardSquareToTheSurface) {
    const ShapeDef& d = GetParam().def;
    const MeshData m = buildShapeMesh(d).mesh;
    expectInUnitCubeWithUnitNormals(m);
    const std::vector<glm::vec2>& profile = d.lathe.vector();
    const float count = d.waves.x, depth = d.waves.y;
    auto wave = [&](float a) { return 1.0f + depth * std::cos(count * a); };

    int side = 0;
    for (const MeshVertex& v : m.vertices) {
        const float a = std::atan2(v.position.z, v.position.x);
        const float r = std::hypot(v.position.x, v.position.z);
        if (std::fabs(v.normal.y) > 0.9999f) continue;  // a cap's (checked below): no side here is flat
        ++side;
        // On a profile point: its height, and its radius times the wave there.
        bool onProfile = false;
        for (const glm::vec2& p : profile) {
            onProfile = onProfile || (std::fabs(p.y - v.position.y) < 1e-5f && std::fabs(p.x * wave(a) - r) < 1e-4f);
        }
        EXPECT_TRUE(onProfile) << "vertex (" << v.position.x << ", " << v.position.y << ", " << v.position.z
                               << ") is on no ring of the profile";
        if (r < 1e-4f) continue;
        // Outward: away from the axis, for these profiles that never fold back.
        EXPECT_GT(glm::dot(v.normal, glm::vec3(std::cos(a), 0, std::sin(a))), 0.0f);
        // Square to the direction around the ring at this point (the waves tilt it).
        const float h = 1e-3f;
        auto around = [&](float b) { return glm::vec3(std::cos(b), 0, std::sin(b)) * (r / wave(a)) * wave(b); };
        glm::vec3 tangent = glm::normalize(around(a + h) - around(a - h));
        EXPECT_NEAR(glm::dot(v.normal, tangent), 0.0f, 2e-3f);
    }
    EXPECT_GT(side, 0);
    EXPECT_EQ(openEdges(m), 0) << "a capped lathe is closed";
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, Lathe,
    ::testing::Values(LatheCase{"ConeListedTopDown", latheDef({{0.18f, 0.5f}, {0.5f, -0.5f}}, 32)},
                      LatheCase{"ConeListedBottomUp", latheDef({{0.5f, -0.5f}, {0.18f, 0.5f}}, 32)},
                      LatheCase{"Vase", latheDef({{0.2f, 0.5f}, {0.15f, 0.3f}, {0.35f, 0.0f}, {0.4f, -0.2f},
                                                  {0.25f, -0.5f}}, 48)},
                      LatheCase{"ClosedAtAPole", latheDef({{0.0f, 0.5f}, {0.3f, 0.3f}, {0.4f, 0.0f}, {0.3f, -0.5f}})},
                      LatheCase{"Pleated", latheDef({{0.2f, 0.5f}, {0.3f, -0.5f}}, 24, {24, 0.15f})},
                      LatheCase{"Ruffled", latheDef({{0.3f, 0.4f}, {0.35f, 0.0f}, {0.3f, -0.4f}}, 40, {7, -0.3f})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LatheCaps, FaceAwayFromTheBodyAndAreLeftOutWhereAskedOrWhereTheRadiusIsZero) {
    for (bool bottomUp : {false, true}) {
        std::vector<glm::vec2> profile = {{0.3f, 0.5f}, {0.5f, -0.5f}};
        if (bottomUp) std::swap(profile[0], profile[1]);
        const MeshData m = buildShapeMesh(latheDef(profile)).mesh;
        int up = 0, down = 0;
        for (const MeshVertex& v : m.vertices) {
            if (v.normal.y > 0.999f) {
                ++up;
                EXPECT_NEAR(v.position.y, 0.5f, 1e-6f);
            }
            if (v.normal.y < -0.999f) {
                ++down;
                EXPECT_NEAR(v.position.y, -0.5f, 1e-6f);
            }
        }
        EXPECT_GT(up, 0) << "the top is capped, facing up";
        EXPECT_GT(down, 0) << "the bottom is capped, facing down";
    }
    // Open: the two rims are the only open edges, a ring of 24 each.
    EXPECT_EQ(openEdges(buildShapeMesh(latheDef({{0.3f, 0.5f}, {0.5f, -0.5f}}, 24, {}, false)).mesh), 48);
    // A pole needs no cap: the profile closes there itself.
    const MeshData pole = buildShapeMesh(latheDef({{0.0f, 0.5f}, {0.5f, -0.5f}})).mesh;
    for (const MeshVertex& v : pole.vertices) EXPECT_LT(v.normal.y, 0.999f) << "no cap at the apex";
}

TEST(LatheWaves, GoRoundInEnoughStepsToShowEvenWhenSegmentsAreFewer) {
    // 24 waves sampled at 24 steps would land every vertex on a crest: no waves at all.
    const ShapeDef d = latheDef({{0.3f, 0.5f}, {0.3f, -0.5f}}, 24, {24, 0.2f}, false);
    EXPECT_GE(latheSteps(d), 24 * kStepsPerWave);
    float lo = 1.0f, hi = 0.0f;
    for (const MeshVertex& v : buildShapeMesh(d).mesh.vertices) {
        float r = std::hypot(v.position.x, v.position.z);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    EXPECT_NEAR(lo, 0.3f * 0.8f, 1e-4f);
    EXPECT_NEAR(hi, 0.3f * 1.2f, 1e-4f);
}

TEST(LatheEdges, ARepeatedPointOrASharpTurnSplitsTheNormalAndAGentleBendSharesIt) {
    auto normalsAt = [](const ShapeDef& d, glm::vec2 point) {
        std::vector<glm::vec3> found;  // distinct normals at the point, where the ring starts (angle 0)
        for (const MeshVertex& v : buildShapeMesh(d).mesh.vertices) {
            if (glm::length(glm::vec2(v.position.x, v.position.y) - point) > 1e-5f || std::fabs(v.position.z) > 1e-6f)
                continue;
            bool known = false;
            for (const glm::vec3& n : found) known = known || glm::dot(n, v.normal) > 0.9999f;
            if (!known) found.push_back(v.normal);
        }
        return found;
    };
    // Crown down to a brim: a right angle at (0.3, 0) is sharp; a gentle bend is too where its point repeats.
    for (auto profile : {std::vector<glm::vec2>{{0.3f, 0.5f}, {0.3f, 0.0f}, {0.5f, 0.0f}},
                         std::vector<glm::vec2>{{0.3f, 0.5f}, {0.3f, 0.0f}, {0.3f, 0.0f}, {0.4f, -0.5f}}}) {
        std::vector<glm::vec3> n = normalsAt(latheDef(profile, 24, {}, false), {0.3f, 0.0f});
        ASSERT_EQ(n.size(), 2u);
        EXPECT_NEAR(n[0].y, 0.0f, 1e-5f) << "the crown's own normal, unbent by the brim";
    }
    // A gentle bend (about 11 degrees) is one smooth ring.
    std::vector<glm::vec3> n = normalsAt(latheDef({{0.3f, 0.5f}, {0.3f, 0.0f}, {0.4f, -0.5f}}, 24, {}, false),
                                         {0.3f, 0.0f});
    ASSERT_EQ(n.size(), 1u);
}

// The T-strap shoe of the content: concave, so a wrong ear would cover the notch.
const std::vector<glm::vec2> kShoe = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, -0.1f}, {0.1f, 0.2f}, {-0.5f, 0.5f}};
// A notch from the top, listed from its inner corner: the first corner an ear clipper meets is no ear.
const std::vector<glm::vec2> kNotched = {{0.0f, -0.2f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}};

float polygonArea(const std::vector<glm::vec2>& p) {
    float a = 0.0f;
    for (size_t i = 0; i < p.size(); ++i) a += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
    return 0.5f * std::fabs(a);
}

bool insidePolygon(glm::vec2 q, const std::vector<glm::vec2>& p) {
    bool in = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        if ((p[i].y > q.y) != (p[j].y > q.y) &&
            q.x < (p[j].x - p[i].x) * (q.y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
            in = !in;
    }
    return in;
}

TEST(Extrusion, CapsCoverTheOutlineExactlyAndTheSidesCloseItWithNormalsOutward) {
    for (const auto& outline : {kShoe, kNotched}) {
        for (bool clockwise : {false, true}) {
            std::vector<glm::vec2> given = outline;
            if (clockwise) std::reverse(given.begin(), given.end());
            const MeshData m = buildShapeMesh(extrudeDef(given)).mesh;
            expectInUnitCubeWithUnitNormals(m);
            EXPECT_EQ(openEdges(m), 0);
            float front = 0.0f, back = 0.0f;
            for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
                const MeshVertex& v = m.vertices[m.indices[t]];
                if (v.normal.z > 0.999f) front += triangleArea(m, t);
                if (v.normal.z < -0.999f) back += triangleArea(m, t);
            }
            // Triangles outside the outline, or overlapping ones, would add area.
            EXPECT_NEAR(front, polygonArea(outline), 1e-5f);
            EXPECT_NEAR(back, polygonArea(outline), 1e-5f);
            for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
                const MeshVertex* v[3] = {&m.vertices[m.indices[t]], &m.vertices[m.indices[t + 1]],
                                          &m.vertices[m.indices[t + 2]]};
                glm::vec3 n = v[0]->normal + v[1]->normal + v[2]->normal;
                if (std::fabs(n.z) > 2.9f) {
                    for (const MeshVertex* c : v) EXPECT_NEAR(c->position.z, 0.5f * n.z / 3.0f, 1e-6f);
                    continue;  // a cap, on its face of the cube
                }
                for (const MeshVertex* c : v) EXPECT_NEAR(c->normal.z, 0.0f, 1e-6f) << "a side's normal is in the outline's plane";
                // From the middle of the side, a step along its normal leaves the outline.
                glm::vec2 middle = glm::vec2(v[0]->position + v[1]->position + v[2]->position) / 3.0f;
                EXPECT_FALSE(insidePolygon(middle + 0.01f * glm::normalize(glm::vec2(n)), outline))
                    << "the side at (" << middle.x << ", " << middle.y << ") faces into the shape";
            }
        }
    }
}

TEST(Extrusion, AlongXTheOutlineIsForwardAndUp) {
    const MeshData m = buildShapeMesh(extrudeDef(kShoe, ExtrudeAxis::x)).mesh;
    expectInUnitCubeWithUnitNormals(m);
    EXPECT_EQ(openEdges(m), 0);
    for (const MeshVertex& v : m.vertices) {
        bool onOutline = false;
        for (const glm::vec2& p : kShoe) onOutline = onOutline || glm::length(glm::vec2(v.position.z, v.position.y) - p) < 1e-6f;
        EXPECT_TRUE(onOutline);
        EXPECT_NEAR(std::fabs(v.position.x), 0.5f, 1e-6f);
        EXPECT_TRUE(std::fabs(v.normal.x) > 0.999f || std::fabs(v.normal.x) < 1e-6f);
    }
}

TEST(Extrusion, ARoundOutlineHasSmoothSidesAndASquareOneSharpCorners) {
    std::vector<glm::vec2> round;
    for (int i = 0; i < 32; ++i) round.push_back(0.5f * glm::vec2(std::cos(2 * kPi * i / 32), std::sin(2 * kPi * i / 32)));
    for (const MeshVertex& v : buildShapeMesh(extrudeDef(round)).mesh.vertices) {
        if (std::fabs(v.normal.z) > 0.5f) continue;
        // Smooth: the normal at each outline point is the radial direction itself.
        EXPECT_NEAR(glm::dot(glm::vec2(v.normal), glm::normalize(glm::vec2(v.position))), 1.0f, 1e-4f);
    }
    for (const MeshVertex& v : buildShapeMesh(extrudeDef({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}))
                                   .mesh.vertices) {
        glm::vec3 a = glm::abs(v.normal);
        EXPECT_NEAR(std::max({a.x, a.y, a.z}), 1.0f, 1e-6f) << "a box's corners stay sharp";
    }
}

TEST(ShapeKey, FollowsTheMeshContentsOnly) {
    const ShapeDef a = latheDef({{0.3f, 0.5f}, {0.5f, -0.5f}});
    ShapeDef renamed = a;
    renamed.name.name = "another name";
    ShapeDef wider = latheDef({{0.3f, 0.5f}, {0.45f, -0.5f}});
    EXPECT_EQ(buildShapeMesh(a).key, buildShapeMesh(renamed).key);
    EXPECT_NE(buildShapeMesh(a).key, buildShapeMesh(wider).key);
    EXPECT_NE(buildShapeMesh(a).key, buildShapeMesh(extrudeDef(kShoe)).key);
}

}  // namespace
}  // namespace era
