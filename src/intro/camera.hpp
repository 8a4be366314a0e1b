#pragma once

#include "intro/pipeline/vector_math.hpp"

namespace glint::intro {

// The view matrix of a right-handed camera at `eye` looking at `target`: the camera's x axis is
// normalize(forward x up), its y axis x-axis x forward, and it looks down its negative z axis.
Mat4 look_at(Vec3 eye, Vec3 target, Vec3 up);

// A perspective projection with reversed depth and no far plane: x and y are scaled by
// cot(fov / 2) / aspect and cot(fov / 2), clip z is the constant `near` and clip w the distance in
// front of the eye, so depth is 1 at the near plane and falls towards 0 at infinity.
Mat4 reversed_infinite_perspective(float cot_half_fov, float aspect, float near);

}  // namespace glint::intro
