#pragma once

#include <cstddef>

#include "core/vec2.hpp"

namespace glint::scene {

// The uniform block of the scene and of the intro: 60 bytes of little-endian floats, written into
// a 64-byte buffer (the WGSL struct of the same name is padded to its 8-byte alignment).
struct Uniforms {
  // Playback time in seconds.
  float time = 0;
  // World units per model unit of the character mesh.
  float character_size = 0;
  // World position of the lower-left corner of the view.
  Vec2 camera_position;
  // World position of the first walker: centre of the lit disc and of the moving light.
  Vec2 character_position;
  // Height over width of the view.
  float aspect_ratio = 0;
  // Seconds since the numerals started; 0 shows none.
  float numeral_size = 0;
  // Texture coordinates of the strong and the soft cross lines; infinity draws no line.
  Vec2 inspector_uvs_strong;
  Vec2 inspector_uvs_soft;
  // Not read by the scene or intro shaders; kept at (0, 0).
  Vec2 offset;
  // Radius control of the lit disc: tiles closer than tan(pi * quadtree / 2) are lit.
  float quadtree = 0;

  bool operator==(const Uniforms&) const = default;
};

static_assert(sizeof(Uniforms) == 60);
static_assert(offsetof(Uniforms, time) == 0);
static_assert(offsetof(Uniforms, character_size) == 4);
static_assert(offsetof(Uniforms, camera_position) == 8);
static_assert(offsetof(Uniforms, character_position) == 16);
static_assert(offsetof(Uniforms, aspect_ratio) == 24);
static_assert(offsetof(Uniforms, numeral_size) == 28);
static_assert(offsetof(Uniforms, inspector_uvs_strong) == 32);
static_assert(offsetof(Uniforms, inspector_uvs_soft) == 40);
static_assert(offsetof(Uniforms, offset) == 48);
static_assert(offsetof(Uniforms, quadtree) == 56);

// The size of the GPU buffer that holds it.
inline constexpr std::size_t uniform_buffer_size = 64;

}  // namespace glint::scene
