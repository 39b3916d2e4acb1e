// shape_mesh.cpp - lathes and extrusions: checking a shape and building its mesh.
#include "engine/render/shape_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace era {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kCreaseCos = 0.5f;   // normals further apart than 60 degrees make a sharp edge
constexpr float kCubeSlack = 1e-3f;  // how far outside the unit cube a point may be (rounding)
constexpr float kSamePoint = 1e-6f;

}  // namespace

int latheSteps(const ShapeDef& d) {
    const int asked = std::clamp(d.segments, kMinLatheSegments, kMaxLatheSegments);
    const int waves = std::clamp(int(d.waves.x), 0, kMaxWaveCount);
    return std::max(asked, kStepsPerWave * waves);
}

namespace {

std::string at(const char* field, size_t i) { return std::string("/") + field + "/" + std::to_string(i); }

std::string number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
}

float cross2(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// Twice the signed area: positive when counter-clockwise.
float signedArea2(const std::vector<glm::vec2>& p) {
    float a = 0.0f;
    for (size_t i = 0; i < p.size(); ++i) a += cross2(p[i], p[(i + 1) % p.size()]);
    return a;
}

// Whether segments ab and cd cross or touch (collinear overlaps included).
bool segmentsMeet(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d) {
    auto side = [](glm::vec2 p, glm::vec2 q, glm::vec2 r) { return cross2(q - p, r - p); };
    auto within = [](glm::vec2 p, glm::vec2 q, glm::vec2 r) {  // r on the line pq: inside the segment?
        return std::min(p.x, q.x) - kSamePoint <= r.x && r.x <= std::max(p.x, q.x) + kSamePoint &&
               std::min(p.y, q.y) - kSamePoint <= r.y && r.y <= std::max(p.y, q.y) + kSamePoint;
    };
    float d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    const float eps = 1e-9f;
    if (std::fabs(d1) <= eps && within(c, d, a)) return true;
    if (std::fabs(d2) <= eps && within(c, d, b)) return true;
    if (std::fabs(d3) <= eps && within(a, b, c)) return true;
    if (std::fabs(d4) <= eps && within(a, b, d)) return true;
    return false;
}

// A profile point makes one ring, or two at a sharp edge; each cap another ring and a centre.
size_t latheVertexBound(const ShapeDef& d) {
    return (size_t(latheSteps(d)) + 1) * (2 * size_t(d.lathe.Count()) + 2) + 2;
}

std::string checkLathe(const ShapeDef& d, std::string& where) {
    const std::vector<glm::vec2>& p = d.lathe.vector();
    if (p.size() < 2) {
        where = "/lathe";
        return "a lathe needs at least 2 points [radius, y], got " + std::to_string(p.size());
    }
    if (p.size() > size_t(kMaxShapePoints)) {
        where = "/lathe";
        return "a lathe has at most " + std::to_string(kMaxShapePoints) + " points, got " + std::to_string(p.size());
    }
    if (d.segments < kMinLatheSegments || d.segments > kMaxLatheSegments) {
        where = "/segments";
        return "expected " + std::to_string(kMinLatheSegments) + " to " + std::to_string(kMaxLatheSegments) +
               " segments, got " + std::to_string(d.segments);
    }
    const float count = d.waves.x, depth = d.waves.y;
    if (count < 0.0f || count > float(kMaxWaveCount) || count != std::floor(count)) {
        where = "/waves/0";
        return "the wave count must be a whole number from 0 to " + std::to_string(kMaxWaveCount) + ", got " +
               number(count);
    }
    if (std::fabs(depth) > kMaxWaveDepth) {
        where = "/waves/1";
        return "the wave depth must lie within -" + number(kMaxWaveDepth) + ".." + number(kMaxWaveDepth) +
               ", got " + number(depth);
    }
    if (latheVertexBound(d) > 65535) {
        where = "/lathe";
        return "too many vertices for one shape (" + std::to_string(latheSteps(d)) + " steps around, " +
               std::to_string(p.size()) + " points): use fewer points, segments or waves";
    }
    const float widest = count > 0.0f ? 1.0f + std::fabs(depth) : 1.0f;
    float length = 0.0f;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i].x < 0.0f) {
            where = at("lathe", i);
            return "a radius cannot be negative, got " + number(p[i].x);
        }
        if (p[i].x * widest > 0.5f + kCubeSlack || std::fabs(p[i].y) > 0.5f + kCubeSlack) {
            where = at("lathe", i);
            return "the point lies outside the unit cube (radius" + std::string(widest > 1.0f ? " with its waves" : "") +
                   " up to 0.5, y from -0.5 to 0.5)";
        }
        if (i > 0) length += glm::length(p[i] - p[i - 1]);
    }
    if (length <= kSamePoint) {
        where = "/lathe";
        return "the profile's points are all at one place";
    }
    return "";
}

std::string checkExtrude(const ShapeDef& d, std::string& where) {
    const std::vector<glm::vec2>& p = d.extrude.vector();
    if (p.size() < 3) {
        where = "/extrude";
        return "an outline needs at least 3 points, got " + std::to_string(p.size());
    }
    if (p.size() > size_t(kMaxShapePoints)) {
        where = "/extrude";
        return "an outline has at most " + std::to_string(kMaxShapePoints) + " points, got " + std::to_string(p.size());
    }
    if (d.waves != glm::vec2(0.0f)) {
        where = "/waves";
        return "waves shape a lathe, not an extrusion";
    }
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        if (std::fabs(p[i].x) > 0.5f + kCubeSlack || std::fabs(p[i].y) > 0.5f + kCubeSlack) {
            where = at("extrude", i);
            return "the point lies outside the unit cube (-0.5 to 0.5)";
        }
        if (glm::length(p[(i + 1) % n] - p[i]) <= kSamePoint) {
            where = at("extrude", (i + 1) % n);
            return "the outline repeats a point";
        }
    }
    // A simple polygon: no two edges meet, except neighbours at their shared point.
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;
            if (segmentsMeet(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) {
                where = at("extrude", j);
                return "the outline crosses itself (edges from points " + std::to_string(i) + " and " +
                       std::to_string(j) + " meet)";
            }
        }
    }
    if (std::fabs(signedArea2(p)) <= 1e-8f) {
        where = "/extrude";
        return "the outline encloses no area";
    }
    return "";
}

// ---- Lathe ----

struct Ring {
    glm::vec2 point;   // radius, y
    glm::vec2 normal;  // in the (radius, y) plane
};

uint16_t index(size_t i) { return uint16_t(i); }

void addTriangle(MeshData& m, size_t a, size_t b, size_t c) {
    m.indices.insert(m.indices.end(), {index(a), index(b), index(c)});
}

void buildLathe(const ShapeDef& d, MeshData& m) {
    const std::vector<glm::vec2>& p = d.lathe.vector();
    // Outward is to the right of a profile walked upwards: the sign that makes
    // the (dy, -dr) normals point that way, from the way the profile runs overall.
    const float rise = p.back().y - p.front().y;
    float sign = rise < 0.0f ? -1.0f : 1.0f;
    if (std::fabs(rise) <= kSamePoint) sign = p.back().x > p.front().x ? -1.0f : 1.0f;  // flat: face up

    struct Segment {
        glm::vec2 a, b, normal;
        bool breakBefore;
    };
    std::vector<Segment> segments;
    bool pendingBreak = false;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        glm::vec2 step = p[i + 1] - p[i];
        float len = glm::length(step);
        if (len <= kSamePoint) {
            pendingBreak = true;  // a repeated point: a sharp edge
            continue;
        }
        glm::vec2 dir = step / len;
        segments.push_back({p[i], p[i + 1], sign * glm::vec2(dir.y, -dir.x), pendingBreak});
        pendingBreak = false;
    }

    std::vector<Ring> rings;
    std::vector<std::pair<size_t, size_t>> bands;
    size_t lastEnd = 0;
    for (size_t k = 0; k < segments.size(); ++k) {
        const Segment& s = segments[k];
        auto smoothWith = [&](size_t next) {
            return next < segments.size() && !segments[next].breakBefore &&
                   glm::dot(segments[next - 1].normal, segments[next].normal) >= kCreaseCos;
        };
        size_t start;
        if (k > 0 && smoothWith(k)) {
            start = lastEnd;
        } else {
            start = rings.size();
            rings.push_back({s.a, s.normal});
        }
        glm::vec2 endNormal = smoothWith(k + 1) ? glm::normalize(s.normal + segments[k + 1].normal) : s.normal;
        lastEnd = rings.size();
        rings.push_back({s.b, endNormal});
        bands.emplace_back(start, lastEnd);
    }

    const int n = latheSteps(d);
    const float count = d.waves.x, depth = count > 0.0f ? d.waves.y : 0.0f;
    const size_t ringSize = size_t(n) + 1;  // the seam is duplicated for clean indexing
    // Every ring and cap turns through the same angles: their sines and the
    // waves' widths once, not again for each ring.
    struct Around {
        float c, sn, w, dw;
    };
    std::vector<Around> turn(ringSize);
    for (int s = 0; s <= n; ++s) {
        float a = 2.0f * kPi * float(s % n) / float(n);
        turn[size_t(s)] = {std::cos(a), std::sin(a), 1.0f + depth * std::cos(count * a),
                           -depth * count * std::sin(count * a)};
    }
    for (const Ring& ring : rings) {
        for (const auto [c, sn, w, dw] : turn) {
            glm::vec3 radial(c, 0.0f, sn), around(-sn, 0.0f, c);
            float r = ring.point.x * w;
            // The surface r(t) w(a) e_r + y(t) e_y: its normal, with the waves' tilt around.
            glm::vec3 normal = ring.normal.x * w * radial + ring.normal.y * w * w * glm::vec3(0, 1, 0) -
                               ring.normal.x * dw * around;
            m.vertices.push_back({glm::vec3(r * c, ring.point.y, r * sn), glm::normalize(normal)});
        }
    }
    for (auto [top, bottom] : bands) {
        // At a pole a band's quads are triangles: no slivers of two points at one place.
        const bool topPole = rings[top].point.x <= kSamePoint, bottomPole = rings[bottom].point.x <= kSamePoint;
        for (int s = 0; s < n; ++s) {
            size_t a = top * ringSize + size_t(s), b = bottom * ringSize + size_t(s);
            if (!topPole) addTriangle(m, a, a + 1, b + 1);
            if (!bottomPole) addTriangle(m, a, b + 1, b);
        }
    }

    if (!d.capped) return;
    // The first cap faces back along the profile, the last one on beyond it.
    auto cap = [&](glm::vec2 point, float facing) {
        if (point.x <= kSamePoint) return;
        const glm::vec3 up(0.0f, facing, 0.0f);
        size_t centre = m.vertices.size();
        m.vertices.push_back({glm::vec3(0.0f, point.y, 0.0f), up});
        for (const Around& t : turn) {
            float r = point.x * t.w;
            m.vertices.push_back({glm::vec3(r * t.c, point.y, r * t.sn), up});
        }
        for (int s = 0; s < n; ++s) addTriangle(m, centre, centre + 1 + size_t(s), centre + 2 + size_t(s));
    };
    cap(p.front(), -sign);
    cap(p.back(), sign);
}

// ---- Extrusion ----

// Ear clipping of a simple counter-clockwise polygon, into `out` as index triples.
void triangulate(const std::vector<glm::vec2>& p, std::vector<size_t>& out) {
    std::vector<size_t> left(p.size());
    for (size_t i = 0; i < p.size(); ++i) left[i] = i;
    auto inside = [&](glm::vec2 q, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
        return cross2(b - a, q - a) >= 0.0f && cross2(c - b, q - b) >= 0.0f && cross2(a - c, q - c) >= 0.0f;
    };
    while (left.size() > 3) {
        size_t m = left.size();
        bool clipped = false;
        for (size_t i = 0; i < m && !clipped; ++i) {
            size_t ia = left[(i + m - 1) % m], ib = left[i], ic = left[(i + 1) % m];
            glm::vec2 a = p[ia], b = p[ib], c = p[ic];
            if (cross2(b - a, c - b) <= 0.0f) continue;  // a reflex (or flat) corner is no ear
            bool empty = true;
            for (size_t j = 0; j < m && empty; ++j) {
                size_t q = left[j];
                if (q == ia || q == ib || q == ic) continue;
                if (p[q] == a || p[q] == b || p[q] == c) continue;
                empty = !inside(p[q], a, b, c);
            }
            if (!empty) continue;
            out.insert(out.end(), {ia, ib, ic});
            left.erase(left.begin() + ptrdiff_t(i));
            clipped = true;
        }
        // Only flat corners are left (points on a line): drop one, it covers nothing.
        if (!clipped) {
            for (size_t i = 0; i < m && !clipped; ++i) {
                glm::vec2 a = p[left[(i + m - 1) % m]], b = p[left[i]], c = p[left[(i + 1) % m]];
                if (std::fabs(cross2(b - a, c - b)) <= 1e-9f) {
                    left.erase(left.begin() + ptrdiff_t(i));
                    clipped = true;
                }
            }
            if (!clipped) left.erase(left.begin());  // unreachable for a checked outline
        }
    }
    if (left.size() == 3) out.insert(out.end(), {left[0], left[1], left[2]});
}

void buildExtrusion(const ShapeDef& d, MeshData& m) {
    std::vector<glm::vec2> p = d.extrude.vector();
    if (signedArea2(p) < 0.0f) std::reverse(p.begin(), p.end());
    const size_t n = p.size();
    // Outline (u, v) at depth w, in the shape's space.
    const bool alongX = d.axis == ExtrudeAxis::x;
    auto place = [&](glm::vec2 q, float w) { return alongX ? glm::vec3(w, q.y, q.x) : glm::vec3(q.x, q.y, w); };
    auto turn = [&](glm::vec2 nrm) { return alongX ? glm::vec3(0.0f, nrm.y, nrm.x) : glm::vec3(nrm, 0.0f); };

    std::vector<glm::vec2> edgeNormal(n);
    for (size_t i = 0; i < n; ++i) {
        glm::vec2 dir = glm::normalize(p[(i + 1) % n] - p[i]);
        edgeNormal[i] = glm::vec2(dir.y, -dir.x);  // the right of a counter-clockwise walk: outside
    }
    auto pointNormal = [&](size_t edge, size_t other) {
        if (glm::dot(edgeNormal[edge], edgeNormal[other]) < kCreaseCos) return edgeNormal[edge];
        return glm::normalize(edgeNormal[edge] + edgeNormal[other]);
    };
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        glm::vec3 na = turn(pointNormal(i, (i + n - 1) % n)), nb = turn(pointNormal(i, j));
        size_t base = m.vertices.size();
        m.vertices.push_back({place(p[i], 0.5f), na});
        m.vertices.push_back({place(p[j], 0.5f), nb});
        m.vertices.push_back({place(p[j], -0.5f), nb});
        m.vertices.push_back({place(p[i], -0.5f), na});
        addTriangle(m, base, base + 1, base + 2);
        addTriangle(m, base, base + 2, base + 3);
    }

    std::vector<size_t> triangles;
    triangulate(p, triangles);
    for (float w : {0.5f, -0.5f}) {
        const glm::vec3 facing = alongX ? glm::vec3(w * 2.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 0.0f, w * 2.0f);
        size_t base = m.vertices.size();
        for (const glm::vec2& q : p) m.vertices.push_back({place(q, w), facing});
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
            addTriangle(m, base + triangles[t], base + triangles[t + 1], base + triangles[t + 2]);
    }
}

uint64_t contentKey(const MeshData& m) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* data, size_t bytes) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    const uint64_t sizes[2] = {m.vertices.size(), m.indices.size()};
    mix(sizes, sizeof sizes);
    mix(m.vertices.data(), m.vertices.size() * sizeof(MeshVertex));
    mix(m.indices.data(), m.indices.size() * sizeof(uint16_t));
    return h;
}

}  // namespace

std::string ShapeDef::check(std::string& where) const {
    if (name.name.empty()) return "the shape has no \"name\"";
    const bool isLathe = !lathe.empty(), isExtrusion = !extrude.empty();
    if (isLathe && isExtrusion) return "a shape is a \"lathe\" or an \"extrude\", not both";
    if (!isLathe && !isExtrusion) return "the shape has neither a \"lathe\" nor an \"extrude\"";
    return isLathe ? checkLathe(*this, where) : checkExtrude(*this, where);
}

ShapeMesh buildShapeMesh(const ShapeDef& def) {
    ShapeMesh out;
    if (!def.lathe.empty())
        buildLathe(def, out.mesh);
    else if (def.extrude.Count() >= 3)
        buildExtrusion(def, out.mesh);
    out.key = contentKey(out.mesh);
    return out;
}

}  // namespace era
