#include "nodes/graph/elements/hit_region.hpp"

#include <cmath>

namespace glint {
namespace {

constexpr float degrees = 0.017453292f;
constexpr Vec2 line_step_socket_arc_centre{0.4085f, 0.0f};
constexpr float line_step_socket_arc_radius = 1.4400945f;

constexpr Vec2 body_disc_centre{0.408459f, 0.10773f};
constexpr float body_disc_radius_squared = 0.16283001f;
constexpr Vec2 line_step_body_centre{0.408459f, 0.0f};
constexpr float line_step_body_radius_squared = 1.3408226f;
constexpr float line_step_body_angle_below = -1.9612184f;

constexpr float socket_radius_squared = 0.09f;
constexpr float bubble_radius_squared = 0.16f;

bool within(Vec2 a, Vec2 b, float radius_squared) {
  return length_squared(a - b) <= radius_squared;
}

bool in_body(ShaderFunction function, Vec2 d) {
  if (-0.9f < d.x && d.x < 0.8f && -0.25f < d.y && d.y < 0.2f) return true;
  if (length_squared(d - body_disc_centre) < body_disc_radius_squared) return true;
  if (function == ShaderFunction::LineStep) {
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
  switch (function) {
    case ShaderFunction::Abs:
    case ShaderFunction::Sqrt:
    case ShaderFunction::Sin:
    case ShaderFunction::Output:
      return {-1.1f, 0.0f};
    case ShaderFunction::LineStep: {
      const float angle = static_cast<float>(168 + 24 * socket) * degrees;
      return line_step_socket_arc_centre + Vec2{line_step_socket_arc_radius * std::cos(angle),
                                                line_step_socket_arc_radius * std::sin(angle)};
    }
    default:
      return {-0.95f, 0.3f - 0.6f * static_cast<float>(socket)};
  }
}

SocketHit socket_at(ShaderFunction function, Vec2 position, std::size_t socket_count, Vec2 point) {
  const Vec2 d = point - position;
  const float bottom = function == ShaderFunction::LineStep ? -1.45f : -1.2f;
  if (!(d.y < 0.8f && -2.1f < d.x && d.x < 1.4f && d.y > bottom)) return {};

  for (std::size_t i = 0; i < socket_count; ++i) {
    const Vec2 centre = input_socket_centre(function, i);
    const auto socket = static_cast<std::uint32_t>(i);
    if (within(d, centre, socket_radius_squared)) return {HitRegion::InSocket, socket};
    const Vec2 bubble = centre - Vec2{literal_bubble_offset, 0.0f};
    if (within(d, bubble, bubble_radius_squared)) return {HitRegion::LiteralBubble, socket};
  }
  if (within(d, output_socket_centre, socket_radius_squared)) return {HitRegion::OutSocket, 0};
  if (in_body(function, d)) return {HitRegion::Body, 0};
  if (within(d, help_button_centre, socket_radius_squared)) return {HitRegion::HelpButton, 0};
  return {};
}

}  // namespace glint
