/*
 * Small 3D vector and 4x4 matrix helpers for the intro's data. Vec3 offers sums, differences,
 * scaling, dot and cross products and normalisation. Mat4 stores its elements column by column,
 * and the product walks them with at().
 */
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
// Divides by the length. A zero vector gives 1 / 0 = infinity, times 0, so every component is NaN.
inline Vec3 normalize(Vec3 a) { return (1.0f / std::sqrt(dot(a, a))) * a; }

// A 4x4 matrix of 32-bit floats, column-major: element (row r, column c) is m[4 c + r].
struct Mat4 {
  std::array<float, 16> m{};

  // Column-major indexing: at(1, 2) is m[9].
  constexpr float at(int row, int column) const { return m[4 * column + row]; }
  constexpr float& at(int row, int column) { return m[4 * column + row]; }
  friend constexpr bool operator==(const Mat4&, const Mat4&) = default;
};

constexpr Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 product;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      float sum = 0.0f;
      // Entry (r, c) of a * b is the sum over k of a(r, k) b(k, c), row r of a against column c of
      // b.
      for (int k = 0; k < 4; ++k) sum += a.at(r, k) * b.at(k, c);
      product.at(r, c) = sum;
    }
  }
  return product;
}

}  // namespace glint::intro
