/*
 * Samples pixels from read-back images and compares them. near checks all four channels against a
 * tolerance, while ink scans a clipped region and gathers the bounding box, count and channel
 * extremes of the pixels that stand out from a reference colour.
 */
#include "image_ink.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace glint::gpu::testing {

Rgba at(const Image& image, float x, float y) {
  // Coordinates are truncated, so (2.9, 0.5) reads pixel (2, 0).
  const auto p = image.pixel(std::uint32_t(x), std::uint32_t(y));
  return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult near(Rgba got, Rgba want, int tolerance) {
  for (int i = 0; i < 4; ++i) {
    // Alpha counts here, unlike in ink, and a difference equal to the tolerance still passes.
    if (std::abs(got[i] - want[i]) > tolerance) {
      return ::testing::AssertionFailure()
             << "got (" << got[0] << "," << got[1] << "," << got[2] << "," << got[3] << ") want ("
             << want[0] << "," << want[1] << "," << want[2] << "," << want[3] << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

Ink ink(const Image& image, Rgba from, Rectangle region, int threshold) {
  Ink box;
  const int x0 = std::max(0, int(region.x)), y0 = std::max(0, int(region.y));
  // The left and top edges truncate and the right and bottom edges round up. For example, x 1.5
  // with width 2 scans columns 1 to 3, since x1 = ceil(3.5) = 4.
  const int x1 = std::min(int(image.width), int(std::ceil(region.x + region.width)));
  const int y1 = std::min(int(image.height), int(std::ceil(region.y + region.height)));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const Rgba p = at(image, float(x), float(y));
      bool differs = false;
      // Only red, green and blue decide; a pixel differing by exactly the threshold is not ink.
      for (int i = 0; i < 3; ++i) differs |= std::abs(p[i] - from[i]) > threshold;
      if (!differs) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
      ++box.count;
      for (int i = 0; i < 4; ++i) {
        box.darkest[i] = std::min(box.darkest[i], p[i]);
        box.brightest[i] = std::max(box.brightest[i], p[i]);
      }
    }
  }
  return box;
}

}  // namespace glint::gpu::testing
