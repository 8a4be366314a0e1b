#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace glint::model {

// Vertex layouts as the GPU reads them: packed little-endian floats, matching the WGSL vertex
// structures field for field. Uploaded unchanged, so the sizes and offsets below are fixed.

// Static meshes (node body, symbols): RGBA colour.
struct ModelVertex {
  std::array<float, 3> position;
  std::array<float, 3> normal;
  std::array<float, 4> colour;
};

// The walker character: RGB colour, four joint indices and their weights.
struct SkinnedVertex {
  std::array<float, 3> position;
  std::array<float, 3> normal;
  std::array<float, 3> colour;
  std::array<std::uint8_t, 4> joints;
  std::array<float, 4> weights;
};

// The preview tray: RGB colour and one morph target's position and normal.
struct MorphVertex {
  std::array<float, 3> position;
  std::array<float, 3> normal;
  std::array<float, 3> colour;
  std::array<float, 3> morph_position;
  std::array<float, 3> morph_normal;
};

static_assert(sizeof(ModelVertex) == 40);
static_assert(offsetof(ModelVertex, normal) == 12);
static_assert(offsetof(ModelVertex, colour) == 24);

static_assert(sizeof(SkinnedVertex) == 56);
static_assert(offsetof(SkinnedVertex, normal) == 12);
static_assert(offsetof(SkinnedVertex, colour) == 24);
static_assert(offsetof(SkinnedVertex, joints) == 36);
static_assert(offsetof(SkinnedVertex, weights) == 40);

static_assert(sizeof(MorphVertex) == 60);
static_assert(offsetof(MorphVertex, normal) == 12);
static_assert(offsetof(MorphVertex, colour) == 24);
static_assert(offsetof(MorphVertex, morph_position) == 36);
static_assert(offsetof(MorphVertex, morph_normal) == 48);

// A loaded mesh: its vertices and a triangle list of 32-bit indices (three per triangle).
template <class V>
struct ModelData {
  std::vector<V> vertices;
  std::vector<std::uint32_t> indices;
};

}  // namespace glint::model
