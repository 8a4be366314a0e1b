#pragma once

#include <cstddef>
#include <cstdint>

#include "core/vec2.hpp"

namespace glint::nodes {

// The uniform block of the node view programs: 44 bytes of little-endian floats, written at
// offset 0 of a 48-byte buffer (the WGSL struct is padded to its 8-byte alignment).
struct Uniforms {
  // Clip units per graph unit: 1 / zoom.
  float scale = 0;
  // Width over height of the widget.
  float aspect_ratio = 0;
  // The view's pan, in clip units.
  Vec2 offset;
  // The pointer in graph space; the node lamp hangs above it.
  Vec2 mouse_position;
  Vec2 inspector_uvs_fixed;
  Vec2 inspector_uvs_hover;
  float time = 0;

  bool operator==(const Uniforms&) const = default;
};

static_assert(sizeof(Uniforms) == 44);
static_assert(offsetof(Uniforms, scale) == 0);
static_assert(offsetof(Uniforms, aspect_ratio) == 4);
static_assert(offsetof(Uniforms, offset) == 8);
static_assert(offsetof(Uniforms, mouse_position) == 16);
static_assert(offsetof(Uniforms, inspector_uvs_fixed) == 24);
static_assert(offsetof(Uniforms, inspector_uvs_hover) == 32);
static_assert(offsetof(Uniforms, time) == 40);

inline constexpr std::size_t uniform_buffer_size = 48;

// The literal slots as the programs read them: 128 four-component vectors, 512 floats.
inline constexpr std::size_t literal_slot_count = 512;
inline constexpr std::size_t literals_buffer_size = literal_slot_count * sizeof(float);

}  // namespace glint::nodes
