// shape_mesh.h - the meshes of a ShapeLibrary's shapes, made on the CPU.
//
// A lathe turns its [radius, y] profile about the y axis, `segments` steps
// around (at least 4 per wave; the seam duplicated), with smooth normals along the profile except
// where it turns by more than 60 degrees or repeats a point (a sharp edge, as
// a brim meets a crown). `waves` scale each ring's radius by
// 1 + depth * cos(count * angle); the normals follow the waves. `capped` closes
// the first and last rings, where their radius is above 0, with flat discs.
//
// An extrusion is its outline (either winding; it is made counter-clockwise)
// swept from -0.5 to 0.5 along its axis: two flat caps, triangulated by ear
// clipping, and sides smooth along the outline except at corners sharper than
// 60 degrees.
//
// Every vertex of either lies in the unit cube and every normal is unit length
// and points out of the shape. ShapeDef::check refuses what could not be built
// so (too few points, a self-crossing outline, a wave deeper than the radius).
#pragma once

#include "engine/core/render_frame.h"
#include "engine/render/shape_library.h"

#include <string>

namespace era {

// Limits that keep a shape within 16-bit indices, far above what a piece needs.
constexpr int kMaxShapePoints = 256;
constexpr int kMinLatheSegments = 3;
constexpr int kMaxLatheSegments = 64;
constexpr float kMaxWaveDepth = 0.9f;
constexpr int kMaxWaveCount = 64;

// A wave needs a few steps to show: a lathe with waves goes round in at least
// this many steps per wave, more than `segments` when that is too few.
constexpr int kStepsPerWave = 4;
int latheSteps(const ShapeDef& def);

// The mesh of a shape that passes ShapeDef::check, with its content key.
ShapeMesh buildShapeMesh(const ShapeDef& def);

}  // namespace era
