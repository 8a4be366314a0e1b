#pragma once

#include <cstddef>

#include "intro/pipeline/vector_math.hpp"

namespace glint::intro {

// The uniform block of the tube shaders (compute, vertex and fragment): 144 bytes of 32-bit
// floats, each three-component vector followed by the scalar that fills its 16-byte slot, exactly
// as the WGSL struct `Uniforms` of the tube header lays them out.
struct TubeUniforms {
  // World to clip space.
  Mat4 camera;
  // Towards the sun.
  Vec3 light_direction;
  // Seconds, slowed down: moves the noise field.
  float time = 0.0f;
  Vec3 ambient;
  // Length of one strand segment per unit of the field's speed.
  float step_size = 0.0f;
  // The sphere the strands flow around; it carries a point light.
  Vec3 sphere_position;
  float sphere_radius = 0.0f;
  float noise_scale = 0.0f;
  float noise_strength = 0.0f;
  float tube_thickness = 0.0f;
  // Distance between the strands' starting points.
  float grid_spacing = 0.0f;
  Vec3 camera_position;
  float roughness = 0.0f;

  friend bool operator==(const TubeUniforms&, const TubeUniforms&) = default;
};

static_assert(sizeof(TubeUniforms) == 144);
static_assert(offsetof(TubeUniforms, camera) == 0);
static_assert(offsetof(TubeUniforms, light_direction) == 64);
static_assert(offsetof(TubeUniforms, time) == 76);
static_assert(offsetof(TubeUniforms, ambient) == 80);
static_assert(offsetof(TubeUniforms, step_size) == 92);
static_assert(offsetof(TubeUniforms, sphere_position) == 96);
static_assert(offsetof(TubeUniforms, sphere_radius) == 108);
static_assert(offsetof(TubeUniforms, noise_scale) == 112);
static_assert(offsetof(TubeUniforms, noise_strength) == 116);
static_assert(offsetof(TubeUniforms, tube_thickness) == 120);
static_assert(offsetof(TubeUniforms, grid_spacing) == 124);
static_assert(offsetof(TubeUniforms, camera_position) == 128);
static_assert(offsetof(TubeUniforms, roughness) == 140);

}  // namespace glint::intro
