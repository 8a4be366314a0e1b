/*
 * Value arithmetic on 2D float vectors. The compound operators change the vector in place and
 * return it for chaining, while the free operators build new values. dot and length_squared
 * measure magnitude without a square root.
 */
#pragma once

namespace glint {

// A 2D vector of 32-bit floats: positions and offsets in graph units, screen points.
struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vec2& operator+=(Vec2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  constexpr Vec2& operator-=(Vec2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  constexpr Vec2& operator*=(float s) {
    x *= s;
    y *= s;
    return *this;
  }
  friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
  friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend constexpr Vec2 operator*(float s, Vec2 a) { return {s * a.x, s * a.y}; }
  // Division by zero follows IEEE float rules and gives infinities or NaN rather than trapping.
  friend constexpr Vec2 operator/(Vec2 a, float s) { return {a.x / s, a.y / s}; }
  // The defaulted equality compares floats exactly, so 0.0 equals -0.0 and any NaN component makes
  // two vectors unequal.
  friend constexpr bool operator==(Vec2 a, Vec2 b) = default;
};

constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
constexpr float length_squared(Vec2 a) { return dot(a, a); }

}  // namespace glint
