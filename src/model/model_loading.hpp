#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/model_data.hpp"

namespace glint::model {

// The bind translation (x, y) of each of the character's seven skin joints, in skin joint order.
using BindPositions = std::array<std::array<float, 2>, 7>;

// Each loader parses one binary glTF file anew and keeps nothing. The files are the program's own
// embedded assets, so every defect in one is fatal (a fixed message on standard error, then abort).

// First primitive of the first mesh with RGBA colours.
ModelData<ModelVertex> load_static_model(std::span<const std::uint8_t> glb);
// As above with RGB colours, 8-bit joints and weights of set 0.
ModelData<SkinnedVertex> load_skinned_model(std::span<const std::uint8_t> glb);
// As above with RGB colours and the positions and normals of the first morph target.
ModelData<MorphVertex> load_morph_model(std::span<const std::uint8_t> glb);
// The translations of the first seven inverse bind matrices of the first skin.
BindPositions load_bind_positions(std::span<const std::uint8_t> glb);

// The embedded symbol models, one per node kind, numbered in the node kinds' order; the node view
// pairs kinds with them.
inline constexpr std::size_t symbol_model_count = 16;
// Embedded symbol model `index` (0 … 15); another index is a broken invariant.
ModelData<ModelVertex> load_symbol_model(std::size_t index);

}  // namespace glint::model
