#pragma once

#include <array>
#include <cmath>

namespace glint::intro {

// A 3D vector of 32-bit floats.
struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  friend constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend constexpr Vec3 operator*(float s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
  friend constexpr bool operator==(Vec3 a, Vec3 b) = default;
};

constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vec3 normalize(Vec3 a) { return (1.0f / std::sqrt(dot(a, a))) * a; }

// A 4x4 matrix of 32-bit floats, column-major: element (row r, column c) is m[4 c + r].
struct Mat4 {
  std::array<float, 16> m{};

  float at(int row, int column) const { return m[4 * column + row]; }
  float& at(int row, int column) { return m[4 * column + row]; }
  friend bool operator==(const Mat4&, const Mat4&) = default;
};

Mat4 operator*(const Mat4& a, const Mat4& b);

// The view matrix of a right-handed camera at `eye` looking at `target`: the camera's x axis is
// normalize(forward x up), its y axis x-axis x forward, and it looks down its negative z axis.
Mat4 look_at(Vec3 eye, Vec3 target, Vec3 up);

// A perspective projection with reversed depth and no far plane: x and y are scaled by
// cot(fov / 2) / aspect and cot(fov / 2), clip z is the constant `near` and clip w the distance in
// front of the eye, so depth is 1 at the near plane and falls towards 0 at infinity.
Mat4 reversed_infinite_perspective(float cot_half_fov, float aspect, float near);

}  // namespace glint::intro
