#pragma once

#include <algorithm>
#include <limits>

namespace glint {

// The small geometry records shared by the text, toolkit and GPU layers, in float pixels (logical
// or physical, as the user says). A point is a place, a vector the offset between two places.
struct Point {
  float x = 0;
  float y = 0;
  bool operator==(const Point&) const = default;
};

struct Vector {
  float x = 0;
  float y = 0;
  bool operator==(const Vector&) const = default;
};

inline Point operator+(Point p, Vector v) { return {p.x + v.x, p.y + v.y}; }
inline Point operator-(Point p, Vector v) { return {p.x - v.x, p.y - v.y}; }
inline Vector operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }

struct Size {
  float width = 0;
  float height = 0;
  bool operator==(const Size&) const = default;
  static constexpr float infinite = std::numeric_limits<float>::infinity();
  static Size unbounded() { return {infinite, infinite}; }
};

// An axis-aligned rectangle with its top-left corner at (x, y); its inside is half-open:
// x <= px < x + width, y <= py < y + height.
struct Rectangle {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool operator==(const Rectangle&) const = default;

  Point position() const { return {x, y}; }
  Size size() const { return {width, height}; }
  Point center() const { return {x + width / 2, y + height / 2}; }
  bool contains(Point p) const {
    return x <= p.x && p.x < x + width && y <= p.y && p.y < y + height;
  }
  Rectangle translated(Vector v) const { return {x + v.x, y + v.y, width, height}; }
  Rectangle scaled(float s) const { return {x * s, y * s, width * s, height * s}; }
  // The common part of two rectangles; empty (zero size) when they do not overlap.
  Rectangle intersection(const Rectangle& o) const {
    float left = std::max(x, o.x), top = std::max(y, o.y);
    float right = std::min(x + width, o.x + o.width), bottom = std::min(y + height, o.y + o.height);
    if (!(right > left) || !(bottom > top)) return {left, top, 0, 0};
    return {left, top, right - left, bottom - top};
  }
};

}  // namespace glint
