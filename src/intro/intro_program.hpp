#pragma once

#include <memory>

#include "character/skeleton.hpp"
#include "core/duration.hpp"
#include "core/vec2.hpp"
#include "intro/pipeline/tube_uniforms.hpp"
#include "intro/pipeline/vector_math.hpp"
#include "intro/primitive.hpp"
#include "platform/ui/widgets/shader.hpp"

namespace glint::intro {

// Where the intro's four phases begin and end on the playback clock: the character grows and
// strides (phase 1) until 8.5 s, holds (phase 2) until 12.5 s, grows, turns and moves (phase 3)
// until 24 s, then shrinks to a walker of the scene (phase 4); the view stops drawing it at 25.5 s.
inline constexpr Duration phase_two_start = Duration::from_millis(8'500);
inline constexpr Duration phase_three_start = Duration::from_millis(12'500);
inline constexpr Duration phase_four_start = Duration::from_secs(24);
inline constexpr Duration intro_end = Duration::from_millis(25'500);

// The eight values of a phase at one instant.
struct IntroValues {
  float size = 0.0f;            // world units per model unit of the character
  float pop = 0.0f;             // 0 at birth, overshooting to 16/15, 1 when grown
  float stride = 0.0f;          // how far the feet stand from the centre, in character sizes
  float sphere_radius = 0.0f;   // of the sphere the tubes flow around
  float noise_strength = 0.0f;  // of the curl noise that bends the tubes
  float angle = 0.0f;           // the character's turn, radians
  Vec2 centre;                  // of the character, in view units (the view is A wide, 1 high)

  friend bool operator==(const IntroValues&, const IntroValues&) = default;
};

// The phase values at playback time `time` in a view of aspect `aspect` (width over height).
IntroValues intro_values(Duration time, float aspect);

// The character's pose at `t` seconds with those values: the feet sway on one ten-second cycle,
// the halves tilt against each other while the character is not fully grown.
Pose intro_pose(const IntroValues& values, float t);

// The tube camera of a view of aspect `aspect`: a look from (-5, 0, 0) at the sphere's centre
// (1.6, 4, 1.6) with up (0, 1, -1), through a 30 degree vertical field of view, near plane 0.5,
// reversed depth and no far plane.
Mat4 intro_camera(float aspect);

// The tube uniforms at `t` seconds with those values.
TubeUniforms intro_tube_uniforms(const IntroValues& values, float t, float aspect);

// The whole frame of the intro at playback time `time` in a widget at `bounds`, with the
// character posed over the given bind positions.
Primitive draw_intro(Duration time, ui::Rectangle bounds, const BindPositions& bind);

// The intro's shader-widget program: a posed character in a field of lit tubes, from the playback
// time alone. The bind positions must outlive it.
template <class Message>
class IntroProgram final : public ui::ShaderProgram<Message> {
 public:
  IntroProgram(Duration time, const BindPositions& bind) : time_(time), bind_(&bind) {}

  std::shared_ptr<ui::ShaderPrimitive> draw(ui::Cursor, ui::Rectangle bounds) const override {
    return std::make_shared<Primitive>(draw_intro(time_, bounds, *bind_));
  }

 private:
  Duration time_;
  const BindPositions* bind_;
};

}  // namespace glint::intro
