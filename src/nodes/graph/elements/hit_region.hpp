#pragma once

#include <cstddef>
#include <cstdint>

#include "core/vec2.hpp"
#include "nodes/graph/elements/shader_function.hpp"

namespace glint {

// The part of a node under a point.
enum class HitRegion : std::uint8_t {
  Body,
  InSocket,
  OutSocket,
  LiteralBubble,
  HelpButton,
  Outside,
};

// A region and the socket it belongs to; the socket is meaningful only with InSocket and
// LiteralBubble.
struct SocketHit {
  HitRegion region = HitRegion::Outside;
  std::uint32_t socket = 0;

  friend constexpr bool operator==(const SocketHit&, const SocketHit&) = default;
};

// Centre of input socket i relative to the node position, in graph units (y up).
Vec2 input_socket_centre(ShaderFunction function, std::size_t socket);
// Centre of the output socket relative to the node position.
inline constexpr Vec2 output_socket_centre{0.95f, 0.0f};
// The literal bubble of a socket sits this far to the left of the socket centre.
inline constexpr float literal_bubble_offset = 0.6f;
// Centre of the help button relative to the node position.
inline constexpr Vec2 help_button_centre{1.1f, 0.23f};

// Whether an offset from a node's position lies in the box or the disc that the body of every
// kind has (the whole body but for the part of a line step's that reaches down to its sockets).
constexpr bool in_body_box_or_disc(Vec2 d) {
  if (-0.9f < d.x && d.x < 0.8f && -0.25f < d.y && d.y < 0.2f) return true;
  constexpr Vec2 disc_centre{0.408459f, 0.10773f};
  return length_squared(d - disc_centre) < 0.16283001f;
}

// Which part of a node of the given kind, position and socket count lies under `point` (graph
// units).
SocketHit socket_at(ShaderFunction function, Vec2 position, std::size_t socket_count, Vec2 point);

}  // namespace glint
