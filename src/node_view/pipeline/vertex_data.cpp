/*
 * Fills the tube ring's triangle strip by pairing each of nine angles with a z = 0 vertex and a z
 * = 1 vertex.
 */
#include "node_view/pipeline/vertex_data.hpp"

#include <cmath>

namespace glint::nodes {

std::array<RingVertex, ring_vertex_count> ring_vertices() {
  constexpr float quarter_pi = 0.785398163f;
  std::array<RingVertex, ring_vertex_count> ring{};
  // k runs from 0 to 8; at k = 8 the angle is 2π, which closes the strip.
  for (std::size_t k = 0; k < ring_vertex_count / 2; ++k) {
    const float angle = static_cast<float>(k) * quarter_pi;
    const float x = std::cos(angle);
    const float y = std::sin(angle);
    ring[2 * k] = {{x, y, 0}};
    ring[2 * k + 1] = {{x, y, 1}};
  }
  return ring;
}

}  // namespace glint::nodes
