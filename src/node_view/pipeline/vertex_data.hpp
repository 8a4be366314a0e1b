#pragma once

#include <array>
#include <cstddef>

namespace glint::nodes {

// A vertex of the tube ring: x and y the cross-section, z the place along the segment (0 or 1).
struct RingVertex {
  std::array<float, 3> position;
};
static_assert(sizeof(RingVertex) == 12);

inline constexpr std::size_t ring_vertex_count = 18;

// An eight-sided tube around the z axis from z = 0 to z = 1 as an 18-vertex triangle strip:
// vertex 2k is (cos(k·π/4), sin(k·π/4), 0) and vertex 2k + 1 the same point at z = 1, in 32-bit
// floats (vertex 16 repeats vertex 0 up to rounding).
std::array<RingVertex, ring_vertex_count> ring_vertices();

}  // namespace glint::nodes
