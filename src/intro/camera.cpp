/*
 * Builds the intro camera's matrices: a view matrix whose rows are the camera axes, each offset by
 * its dot product with the eye, and a reversed-depth projection.
 */
#include "intro/camera.hpp"

namespace glint::intro {

Mat4 look_at(Vec3 eye, Vec3 target, Vec3 up) {
  const Vec3 forward = normalize(target - eye);
  const Vec3 side = normalize(cross(forward, up));
  const Vec3 camera_up = cross(side, forward);
  Mat4 view;
  const Vec3 rows[3] = {side, camera_up, -1.0f * forward};
  for (int r = 0; r < 3; ++r) {
    view.at(r, 0) = rows[r].x;
    view.at(r, 1) = rows[r].y;
    view.at(r, 2) = rows[r].z;
    view.at(r, 3) = -dot(rows[r], eye);
  }
  view.at(3, 3) = 1.0f;
  return view;
}

Mat4 reversed_infinite_perspective(float cot_half_fov, float aspect, float near) {
  Mat4 projection;
  projection.at(0, 0) = cot_half_fov / aspect;
  projection.at(1, 1) = cot_half_fov;
  // Clip z is near and clip w is the distance, so with near 0.5 a point 5 units away gets depth
  // 0.5 / 5 = 0.1.
  projection.at(2, 3) = near;
  projection.at(3, 2) = -1.0f;
  return projection;
}

}  // namespace glint::intro
