/*
 * Raytraces the cube node. cube_camera puts a camera on a circle of radius 5 at height 2.5,
 * turning half a radian per second and always facing the origin. raytrace_cube casts a ray through
 * the image point, intersects it with the box from -1 to 1 on each axis, and shades the face it
 * hits with two fixed lights plus 0.2 ambient. The overload that takes the time builds the camera
 * and forwards to the camera overload, so both give the same bits.
 */
#include "nodes/graph/elements/evaluate_node.hpp"

#include <math.h>  // sincosf

#include <algorithm>

namespace glint {
namespace {

struct Vec3 {
  float x, y, z;
};

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(float s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float length(Vec3 a) { return std::sqrt(dot(a, a)); }
Vec3 normalise(Vec3 a) {
  const float l = length(a);
  return {a.x / l, a.y / l, a.z / l};
}
// +1 or -1 by the sign bit, NaN for NaN; never 0.
float sign_of(float r) { return std::isnan(r) ? r : std::copysign(1.0f, r); }

// Both light directions are unit vectors, so each dot product below is the cosine between the face
// normal and that light.
constexpr Vec3 first_light_direction{-0.5656854f, -0.4242641f, 0.7071068f};
constexpr Vec3 second_light_direction{0.8728715f, 0.4364358f, 0.2182179f};
// At image point x = 1 the ray leaves along forward plus half of right.
constexpr float field_of_view = 0.5f;

}  // namespace

CubeCamera cube_camera(float t) {
  const float angle = 0.5f * t;
  float sin_a;
  float cos_a;
  ::sincosf(angle, &sin_a, &cos_a);
  const Vec3 p{5.0f * cos_a, 5.0f * sin_a, 2.5f};
  const float distance = length(p);
  const Vec3 d{-p.x / distance, -p.y / distance, -p.z / distance};
  // At t = 0: p = (5, 0, 2.5) and d ≈ (-0.894, 0, -0.447), so right = (0, 1, 0) and up ≈ (-0.447,
  // 0, 0.894).
  const Vec3 right = normalise(cross(d, Vec3{0.0f, 0.0f, 1.0f}));
  const Vec3 up = cross(right, d);
  return CubeCamera{
      {p.x, p.y, p.z}, {d.x, d.y, d.z}, {right.x, right.y, right.z}, {up.x, up.y, up.z}};
}

float raytrace_cube(float x, float y, float t, float first_light) {
  return raytrace_cube(cube_camera(t), x, y, first_light);
}

float raytrace_cube(const CubeCamera& camera, float x, float y, float first_light) {
  const Vec3 p{camera.position[0], camera.position[1], camera.position[2]};
  const Vec3 d{camera.forward[0], camera.forward[1], camera.forward[2]};
  const Vec3 right{camera.right[0], camera.right[1], camera.right[2]};
  const Vec3 up{camera.up[0], camera.up[1], camera.up[2]};
  const Vec3 r = normalise(d + (field_of_view * x) * right + (field_of_view * y) * up);

  const float rv[3] = {r.x, r.y, r.z};
  const float pv[3] = {p.x, p.y, p.z};
  float t1[3];
  float t2[3];
  // The ray p + s r crosses the planes at ±1 on axis i where s = (±1 − p) / r; with m = 1 / r, t1
  // is the nearer crossing and t2 the farther.
  for (int i = 0; i < 3; ++i) {
    const float m = 1.0f / rv[i];
    const float n = m * pv[i];
    const float k = std::fabs(m);
    t1[i] = -n - k;
    t2[i] = -n + k;
  }
  const float t_near = std::max(std::max(t1[0], t1[1]), t1[2]);
  const float t_far = std::min(std::min(t2[0], t2[1]), t2[2]);
  // A miss is an entry after the exit, or a box wholly behind the camera.
  if (t_near > t_far || t_far < 0.0f) return 0.0f;

  float normal[3];
  for (int i = 0; i < 3; ++i) {
    // With the entry ahead, the hit face is on the axis whose entry set t_near; with the camera
    // inside, it is the exit face.
    const bool face = t_near > 0.0f ? t1[i] >= t_near : t2[i] <= t_far;
    normal[i] = (face ? 1.0f : 0.0f) * -sign_of(rv[i]);
  }
  const Vec3 n{normal[0], normal[1], normal[2]};
  // Faces turned away from a light get a negative term; nothing is clamped here.
  return first_light * dot(n, first_light_direction) + 0.2f * dot(n, second_light_direction) + 0.2f;
}

}  // namespace glint
