#include "intro/intro_program.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "intro/camera.hpp"

namespace glint::intro {
namespace {

constexpr float half_pi = 1.5707964f;

float smooth(float x) { return x * x * (3.0f - 2.0f * x); }

// Phase 1: born at 3.5 s, the character pops up to its full size by 6 s with an overshoot, and
// its feet open into a stride; the noise grows from nothing.
IntroValues growing(float t, float aspect) {
  const float f = std::clamp((t - 3.5f) / 2.5f, 0.0f, 1.0f);
  // 0.64000005 is 0.8 squared in single precision, so the pop is exactly 0 at f = 0; 1.0666667
  // is 16/15, so it is 1 at f = 1 after peaking at f = 0.8.
  const float k = 1.0666667f * (1.0f - (f - 0.8f) * (f - 0.8f) / 0.64000005f);
  return {.size = 0.1f * std::sqrt(k),
          .pop = k,
          .stride = smooth(f),
          .sphere_radius = 0.4f * k,
          .noise_strength = 1.5f * std::tanh(0.5f * t),
          .angle = 0.0f,
          .centre = {0.5f * aspect, 0.45f}};
}

// Phase 2: grown, striding on the spot.
IntroValues holding(float aspect) {
  return {.size = 0.1f,
          .pop = 1.0f,
          .stride = 1.0f,
          .sphere_radius = 0.4f,
          .noise_strength = 1.5f,
          .angle = 0.0f,
          .centre = {0.5f * aspect, 0.45f}};
}

// Phase 3: over 2.5 s the character grows to 2.5 times, turns a quarter and moves to the right
// edge while the sphere shrinks away and the noise strengthens.
IntroValues turning(Duration since_start, float aspect) {
  const float h = std::min(since_start.as_secs_f32() / 2.5f, 1.0f);
  const float q = smooth(h);
  return {.size = 0.1f * (1.5f * q + 1.0f),
          .pop = 1.0f,
          .stride = 1.0f,
          .sphere_radius = 0.4f * (1.0f - q),
          .noise_strength = 0.6f * q + 1.5f,
          .angle = half_pi * q,
          .centre = {0.5f * aspect * (1.0f - q) + aspect * q, 0.3f * q + 0.45f * (1.0f - q)}};
}

// Phase 4: over 1.5 s the character shrinks to a walker of the scene, turns back and settles at
// the walkers' start, its feet closing in.
IntroValues settling(float t, float aspect) {
  const float c = std::min((t - 24.0f) / 1.5f, 1.0f);
  const float q = smooth(c);
  const float l = 1.0f - q;
  return {.size = 0.025f * c + 0.35f * (1.0f - c),
          .pop = 1.0f - 0.5f * q,
          .stride = l,
          .sphere_radius = 0.0f,
          .noise_strength = 2.5f * l,
          .angle = half_pi * l,
          .centre = {0.25f * q + aspect * l, 0.75f * q + 0.3f * l}};
}

}  // namespace

IntroValues intro_values(Duration time, float aspect) {
  const float t = time.as_secs_f32();
  if (time < phase_two_start) return growing(t, aspect);
  if (time < phase_three_start) return holding(aspect);
  if (time < phase_four_start) return turning(time - phase_three_start, aspect);
  return settling(t, aspect);
}

Pose intro_pose(const IntroValues& v, float t) {
  const float w = 0.62831855f * t;
  const float phi = (1.0f - v.pop) * 3.1415927f * 0.5f;
  const float c = std::cos(v.angle);
  const float s = std::sin(v.angle);
  auto at = [&](float x, float y) { return v.centre + Vec2{x * c - y * s, x * s + y * c}; };
  const float reach = v.size * v.stride;
  const float near_reach = 0.9f * v.size * v.stride;
  const float lift = 0.2f * v.size * v.pop;
  Pose pose;
  pose.front = {.feet = {at(reach, lift * std::sin(w)), at(near_reach, lift * std::sin(w + 0.02f))},
                .angle = v.angle + 0.1f * std::sin(w - phi),
                .sway = 0.0f,
                .faces_positive_x = true};
  pose.rear = {
      .feet = {at(-reach, lift * std::cos(w - 0.01f)), at(-near_reach, lift * std::cos(w - 0.02f))},
      .angle = v.angle + phi + 0.1f * std::cos(w),
      .sway = 0.0f,
      .faces_positive_x = true};
  pose.rear_follows = false;
  return pose;
}

Mat4 intro_camera(float aspect) {
  // cot(15 degrees).
  const float cot_half_fov = static_cast<float>(1.0 / std::tan(std::numbers::pi / 12.0));
  const Mat4 view = look_at({-5.0f, 0.0f, 0.0f}, {1.6f, 4.0f, 1.6f}, {0.0f, 1.0f, -1.0f});
  return reversed_infinite_perspective(cot_half_fov, aspect, 0.5f) * view;
}

TubeUniforms intro_tube_uniforms(const IntroValues& v, float t, float aspect) {
  return {.camera = intro_camera(aspect),
          .light_direction = normalize({-0.5f, -0.2f, 1.0f}),
          .time = 0.01f * t,
          .ambient = {0.01f, 0.01f, 0.02f},
          .step_size = 0.04f * v.noise_strength,
          .sphere_position = {1.6f, 4.0f, 1.6f},
          .sphere_radius = v.sphere_radius,
          .noise_scale = 0.5f,
          .noise_strength = v.noise_strength,
          .tube_thickness = 0.01f,
          .grid_spacing = 0.1f,
          .camera_position = {-5.0f, 0.0f, 0.0f},
          .roughness = 0.3f};
}

Primitive draw_intro(Duration time, ui::Rectangle bounds, const BindPositions& bind) {
  const float aspect = bounds.width / bounds.height;
  const float t = time.as_secs_f32();
  const IntroValues v = intro_values(time, aspect);
  constexpr float infinity = std::numeric_limits<float>::infinity();
  Primitive p;
  p.uniforms = {.time = t,
                .character_size = v.size,
                .camera_position = {0.0f, 0.0f},
                .character_position = {0.0f, 0.0f},
                .aspect_ratio = 1.0f / aspect,
                .numeral_size = 0.0f,
                .inspector_uvs_strong = {infinity, infinity},
                .inspector_uvs_soft = {infinity, infinity},
                .offset = {0.0f, 0.0f},
                .quadtree = 0.0f};
  p.tube_uniforms = intro_tube_uniforms(v, t, aspect);
  p.bones = skeleton_bones(intro_pose(v, t), v.size, bind);
  p.bounds = bounds;
  return p;
}

}  // namespace glint::intro
