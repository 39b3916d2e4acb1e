// primitive_meshes.h - the unit meshes every scene shape is built from.
//
// Each primitive fills the cube -0.5..0.5 on every axis (the plane lies in it at
// y = 0, facing +y), so a MeshDraw's scale is the shape's size in the world:
//   Box       the cube itself
//   Sphere    radius 0.5
//   Cylinder  radius 0.5, y from -0.5 to 0.5, capped
//   Cone      base of radius 0.5 at y = -0.5, apex at y = 0.5
//   Capsule   radius 0.5, a straight middle half with half-ellipsoid ends, so a
//             scale of (d, 2d, d) gives a true capsule of diameter d and height 2d
//   Plane     1 x 1 in x and z
// Normals point outward; smooth shapes have smooth normals, edges stay sharp.
#pragma once

#include "engine/core/render_frame.h"

#include <cstdint>
#include <vector>

namespace era {

MeshData buildPrimitiveMesh(Primitive primitive);

}  // namespace era
