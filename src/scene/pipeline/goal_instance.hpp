#pragma once

#include <array>
#include <cstddef>

namespace glint::scene {

// One goal ring, read by the goal pipeline as per-instance vertex data (24 bytes).
struct Instance {
  // World position of the goal.
  float position_x = 0;
  float position_y = 0;
  // Ring radius in world units.
  float size = 0;
  // RGB; the green channel also steers the ring's speed and shape.
  std::array<float, 3> colour{};

  bool operator==(const Instance&) const = default;
};

static_assert(sizeof(Instance) == 24);
static_assert(offsetof(Instance, position_x) == 0);
static_assert(offsetof(Instance, position_y) == 4);
static_assert(offsetof(Instance, size) == 8);
static_assert(offsetof(Instance, colour) == 12);

}  // namespace glint::scene
