#pragma once

#include <array>
#include <cstddef>

#include "platform/gpu/webgpu_api.hpp"

namespace glint::gpu {

// A vertex of the unit quad: position and texture coordinate.
struct QuadVertex {
  std::array<float, 3> position;
  std::array<float, 2> uv;
};
static_assert(sizeof(QuadVertex) == 20);
static_assert(offsetof(QuadVertex, uv) == 12);

// The unit square from (0, 0) to (1, 1) at z = 0, its texture coordinates equal to its x and y,
// counter-clockwise as a four-vertex triangle strip (80 bytes).
inline constexpr std::array<QuadVertex, 4> unit_quad = {{
    {{0, 0, 0}, {0, 0}},
    {{1, 0, 0}, {1, 0}},
    {{0, 1, 0}, {0, 1}},
    {{1, 1, 0}, {1, 1}},
}};

// Its vertex layout: per vertex, location 0 the position, location 1 the texture coordinate.
inline constexpr std::array<WGPUVertexAttribute, 2> quad_vertex_attributes{{
    {.format = WGPUVertexFormat::Float32x3,
     .offset = offsetof(QuadVertex, position),
     .shaderLocation = 0},
    {.format = WGPUVertexFormat::Float32x2,
     .offset = offsetof(QuadVertex, uv),
     .shaderLocation = 1},
}};
inline constexpr WGPUVertexBufferLayout quad_vertex_layout{
    .stepMode = WGPUVertexStepMode::Vertex,
    .arrayStride = sizeof(QuadVertex),
    .attributeCount = quad_vertex_attributes.size(),
    .attributes = quad_vertex_attributes.data()};

}  // namespace glint::gpu
