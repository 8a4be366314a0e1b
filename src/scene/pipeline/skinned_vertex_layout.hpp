#pragma once

#include <array>
#include <cstddef>

#include "model/model_data.hpp"
#include "platform/gpu/webgpu_api.hpp"

namespace glint::scene {

// The character's vertices as the prelude's `VertexInputSkinned` reads them, per vertex from the
// 56-byte `SkinnedVertex`: location 0 the position, 1 the normal, 2 the colour, 3 the four joint
// indices (unsigned bytes, read as unsigned integers), 4 their weights. Used by the scene's and the
// intro's character pipelines.
inline constexpr std::array<WGPUVertexAttribute, 5> skinned_vertex_attributes{{
    {.format = WGPUVertexFormat::Float32x3,
     .offset = offsetof(model::SkinnedVertex, position),
     .shaderLocation = 0},
    {.format = WGPUVertexFormat::Float32x3,
     .offset = offsetof(model::SkinnedVertex, normal),
     .shaderLocation = 1},
    {.format = WGPUVertexFormat::Float32x3,
     .offset = offsetof(model::SkinnedVertex, colour),
     .shaderLocation = 2},
    {.format = WGPUVertexFormat::Uint8x4,
     .offset = offsetof(model::SkinnedVertex, joints),
     .shaderLocation = 3},
    {.format = WGPUVertexFormat::Float32x4,
     .offset = offsetof(model::SkinnedVertex, weights),
     .shaderLocation = 4},
}};
inline constexpr WGPUVertexBufferLayout skinned_vertex_layout{
    .stepMode = WGPUVertexStepMode::Vertex,
    .arrayStride = sizeof(model::SkinnedVertex),
    .attributeCount = skinned_vertex_attributes.size(),
    .attributes = skinned_vertex_attributes.data()};

}  // namespace glint::scene
