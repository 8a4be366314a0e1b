/*
 * Places each layout's input sockets relative to the node position and finds the part of a node
 * under a point. socket_at first rejects any point outside the node's bounding box. It then tests
 * each socket followed by its literal bubble, in socket order, then the output socket, the body
 * and the help button. The first region that contains the point wins.
 */
#include "nodes/graph/elements/hit_region.hpp"

#include <cmath>

#include "core/fatal.hpp"
#include "nodes/graph/elements/node_kinds.hpp"

namespace glint {
namespace {

// Radians per degree.
constexpr float degrees = 0.017453292f;
constexpr Vec2 line_step_socket_arc_centre{0.4085f, 0.0f};
constexpr float line_step_socket_arc_radius = 1.4400945f;

constexpr Vec2 line_step_body_centre{0.408459f, 0.0f};
constexpr float line_step_body_radius_squared = 1.3408226f;
constexpr float line_step_body_angle_below = -1.9612184f;

constexpr float socket_radius_squared = 0.09f;
constexpr float bubble_radius_squared = 0.16f;

bool within(Vec2 a, Vec2 b, float radius_squared) {
  return length_squared(a - b) <= radius_squared;
}

// The Arc body adds the part of a disc about the line step centre whose angle from that centre
// lies below line_step_body_angle_below, the lower left sector that reaches down to its sockets.
bool in_body(SocketLayout layout, Vec2 d) {
  if (in_body_box_or_disc(d)) return true;
  if (layout == SocketLayout::Arc) {
    const Vec2 r = d - line_step_body_centre;
    if (length_squared(r) < line_step_body_radius_squared &&
        std::atan2(r.y, r.x) < line_step_body_angle_below) {
      return true;
    }
  }
  return false;
}

}  // namespace

Vec2 input_socket_centre(ShaderFunction function, std::size_t socket) {
  switch (node_kind(function).socket_layout) {
    case SocketLayout::Column:
      // Column sockets are 0.6 apart from y = 0.3 downwards: 0.3, -0.3, -0.9, -1.5.
      return {-0.95f, 0.3f - 0.6f * static_cast<float>(socket)};
    case SocketLayout::Single:
      return {-1.1f, 0.0f};
    case SocketLayout::Arc: {
      // Arc socket i sits at 168 + 24 i degrees on the arc: 168, 192, 216 and 240 for four
      // sockets, running from the upper left round to the bottom.
      const float angle = static_cast<float>(168 + 24 * socket) * degrees;
      return line_step_socket_arc_centre + Vec2{line_step_socket_arc_radius * std::cos(angle),
                                                line_step_socket_arc_radius * std::sin(angle)};
    }
  }
  fatal("unknown socket layout");
}

SocketHit socket_at(ShaderFunction function, Vec2 position, std::size_t socket_count, Vec2 point) {
  const SocketLayout layout = node_kind(function).socket_layout;
  const Vec2 d = point - position;
  // Arc nodes reach lower, so their box ends at -1.45 rather than -1.2; since the test is negated,
  // a NaN point counts as outside.
  const float bottom = layout == SocketLayout::Arc ? -1.45f : -1.2f;
  if (!(d.y < 0.8f && -2.1f < d.x && d.x < 1.4f && d.y > bottom)) return {};

  for (std::size_t i = 0; i < socket_count; ++i) {
    const Vec2 centre = input_socket_centre(function, i);
    const auto socket = static_cast<std::uint32_t>(i);
    // Bubbles have radius 0.4 while sockets lie 0.6 apart, so areas can overlap; the earlier
    // socket, and a socket before its own bubble, take the hit.
    if (within(d, centre, socket_radius_squared)) return {HitRegion::InSocket, socket};
    const Vec2 bubble = centre - Vec2{literal_bubble_offset, 0.0f};
    if (within(d, bubble, bubble_radius_squared)) return {HitRegion::LiteralBubble, socket};
  }
  if (within(d, output_socket_centre, socket_radius_squared)) return {HitRegion::OutSocket, 0};
  if (in_body(layout, d)) return {HitRegion::Body, 0};
  if (within(d, help_button_centre, socket_radius_squared)) return {HitRegion::HelpButton, 0};
  return {};
}

}  // namespace glint
