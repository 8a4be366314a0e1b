#pragma once

#include "core/geometry.hpp"

namespace glint::ui {

// Points, vectors, sizes and rectangles are the shared records of core/geometry.hpp, named here
// too so that toolkit code can say ui::Size; colours and paddings are the toolkit's own.
using glint::Point;
using glint::Rectangle;
using glint::Size;
using glint::Vector;

// Straight (not premultiplied) RGBA in linear 0..1 floats.
struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;
  bool operator==(const Color&) const = default;

  static constexpr Color from_rgb8(int r, int g, int b, float a = 1.0f) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a};
  }
  static constexpr Color transparent() { return {0, 0, 0, 0}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
};

struct Padding {
  float top = 0;
  float right = 0;
  float bottom = 0;
  float left = 0;
  static Padding all(float p) { return {p, p, p, p}; }
  static Padding symmetric(float vertical, float horizontal) {
    return {vertical, horizontal, vertical, horizontal};
  }
  float horizontal() const { return left + right; }
  float vertical() const { return top + bottom; }
};

}  // namespace glint::ui
