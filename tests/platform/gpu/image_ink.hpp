#pragma once

#include <gtest/gtest.h>

#include <array>

#include "core/geometry.hpp"
#include "platform/gpu/readback.hpp"

namespace glint::gpu::testing {

// A pixel of a read-back image as whole numbers, red, green, blue and alpha.
using Rgba = std::array<int, 4>;

// The pixel of the image at (x, y), cut to whole pixels.
Rgba at(const Image& image, float x, float y);

// Whether every channel of `got` lies within `tolerance` of `want`; says both when not.
::testing::AssertionResult near(Rgba got, Rgba want, int tolerance = 2);

// The pixels of a region that differ from a colour by more than a threshold in some colour
// channel: their bounding box (left > right when there are none), how many there are and, for
// each channel, the smallest and largest value among them.
struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
  Rgba darkest{255, 255, 255, 255};
  Rgba brightest{0, 0, 0, 0};
  bool any() const { return count > 0; }
};

// The ink of the image inside `region` (clipped to the image), against the colour `from`.
Ink ink(const Image& image, Rgba from, Rectangle region, int threshold = 40);

}  // namespace glint::gpu::testing
