/*
 * Describes, as compile-time WebGPU vertex buffer layouts, how each vertex and instance record
 * feeds the node-view vertex programs. The attribute tables give each struct field a format and a
 * shader location. The layout template pairs a table with its record's stride and step mode. The
 * combined arrays at the end list the buffer slots that a pipeline row passes as its buffers span.
 * Everything has static storage, so the attribute pointers and spans stay valid for any pipeline
 * creation.
 */
#pragma once

#include <array>
#include <cstddef>

#include "model/model_data.hpp"
#include "node_view/pipeline/instances.hpp"
#include "node_view/pipeline/vertex_data.hpp"
#include "platform/gpu/unit_quad.hpp"
#include "platform/gpu/webgpu_api.hpp"

namespace glint::nodes::layouts {

// The vertex buffers of the node view's pipelines: slot 0 per vertex (a model, the tube ring or
// the unit quad), slot 1 per instance (one of the instance records), each attribute at the
// location its vertex program reads it from.

constexpr auto F32 = WGPUVertexFormat::Float32;
constexpr auto F32x2 = WGPUVertexFormat::Float32x2;
constexpr auto F32x3 = WGPUVertexFormat::Float32x3;
constexpr auto F32x4 = WGPUVertexFormat::Float32x4;
constexpr auto U32 = WGPUVertexFormat::Uint32;

using model::ModelVertex;
using model::MorphVertex;

// Offsets come from offsetof, so moving a field keeps the layout right, but a format must still be
// changed by hand if a field's type changes.
inline constexpr WGPUVertexAttribute model_vertex_attributes[] = {
    {.format = F32x3, .offset = offsetof(ModelVertex, position), .shaderLocation = 0},
    {.format = F32x3, .offset = offsetof(ModelVertex, normal), .shaderLocation = 1},
    {.format = F32x4, .offset = offsetof(ModelVertex, colour), .shaderLocation = 2},
};
// Unlike ModelVertex, colour is read here as three floats; locations 0 to 4 leave 5 onward free
// for node_instance in morph_and_node.
inline constexpr WGPUVertexAttribute morph_vertex_attributes[] = {
    {.format = F32x3, .offset = offsetof(MorphVertex, position), .shaderLocation = 0},
    {.format = F32x3, .offset = offsetof(MorphVertex, normal), .shaderLocation = 1},
    {.format = F32x3, .offset = offsetof(MorphVertex, colour), .shaderLocation = 2},
    {.format = F32x3, .offset = offsetof(MorphVertex, morph_position), .shaderLocation = 3},
    {.format = F32x3, .offset = offsetof(MorphVertex, morph_normal), .shaderLocation = 4},
};
inline constexpr WGPUVertexAttribute ring_vertex_attributes[] = {
    {.format = F32x3, .offset = offsetof(RingVertex, position), .shaderLocation = 0},
};
// Starts at location 5 so it fits after morph_vertex's 0 to 4 as well as model_vertex's 0 to 2;
// the node programs therefore read locations 5 to 10 from slot 1.
inline constexpr WGPUVertexAttribute node_instance_attributes[] = {
    {.format = F32x2, .offset = offsetof(NodeInstance, position), .shaderLocation = 5},
    {.format = F32, .offset = offsetof(NodeInstance, selected), .shaderLocation = 6},
    {.format = F32, .offset = offsetof(NodeInstance, menu), .shaderLocation = 7},
    {.format = F32, .offset = offsetof(NodeInstance, open), .shaderLocation = 8},
    {.format = F32x3, .offset = offsetof(NodeInstance, colour_main), .shaderLocation = 9},
    {.format = F32x3, .offset = offsetof(NodeInstance, colour_body), .shaderLocation = 10},
};
// Follows model_vertex's locations 0 to 2, starting at 3.
inline constexpr WGPUVertexAttribute symbol_instance_attributes[] = {
    {.format = F32x2, .offset = offsetof(SymbolInstance, position), .shaderLocation = 3},
    {.format = F32, .offset = offsetof(SymbolInstance, selected), .shaderLocation = 4},
    {.format = F32, .offset = offsetof(SymbolInstance, menu), .shaderLocation = 5},
};
// Follows ring_vertex's single location 0, starting at 2, so location 1 is not fed by
// ring_and_link.
inline constexpr WGPUVertexAttribute link_instance_attributes[] = {
    {.format = F32x3, .offset = offsetof(LinkInstance, colour), .shaderLocation = 2},
    {.format = F32x2, .offset = offsetof(LinkInstance, start_position), .shaderLocation = 3},
    {.format = F32x2, .offset = offsetof(LinkInstance, end_position), .shaderLocation = 4},
    {.format = F32x2, .offset = offsetof(LinkInstance, start_direction), .shaderLocation = 5},
    {.format = F32x2, .offset = offsetof(LinkInstance, end_direction), .shaderLocation = 6},
    {.format = F32, .offset = offsetof(LinkInstance, radius), .shaderLocation = 7},
};
inline constexpr WGPUVertexAttribute socket_instance_attributes[] = {
    {.format = F32x2, .offset = offsetof(SocketInstance, position), .shaderLocation = 3},
    {.format = F32, .offset = offsetof(SocketInstance, selected), .shaderLocation = 4},
};
// node is read as an unsigned integer, not a float, so the vertex program must declare it as u32
// at location 3.
inline constexpr WGPUVertexAttribute preview_instance_attributes[] = {
    {.format = F32x2, .offset = offsetof(PreviewInstance, position), .shaderLocation = 2},
    {.format = U32, .offset = offsetof(PreviewInstance, node), .shaderLocation = 3},
    {.format = F32, .offset = offsetof(PreviewInstance, visibility), .shaderLocation = 4},
};

// N is deduced from the attribute array and the stride is the whole record, so one record is
// consumed per vertex or per instance.
template <class Record, std::size_t N>
constexpr WGPUVertexBufferLayout layout(WGPUVertexStepMode step,
                                        const WGPUVertexAttribute (&attributes)[N]) {
  return {.stepMode = step,
          .arrayStride = sizeof(Record),
          .attributeCount = N,
          .attributes = attributes};
}
constexpr auto per_vertex = WGPUVertexStepMode::Vertex;
constexpr auto per_instance = WGPUVertexStepMode::Instance;

inline constexpr WGPUVertexBufferLayout model_vertex =
    layout<ModelVertex>(per_vertex, model_vertex_attributes);
inline constexpr WGPUVertexBufferLayout morph_vertex =
    layout<MorphVertex>(per_vertex, morph_vertex_attributes);
inline constexpr WGPUVertexBufferLayout ring_vertex =
    layout<RingVertex>(per_vertex, ring_vertex_attributes);
inline constexpr WGPUVertexBufferLayout node_instance =
    layout<NodeInstance>(per_instance, node_instance_attributes);
inline constexpr WGPUVertexBufferLayout symbol_instance =
    layout<SymbolInstance>(per_instance, symbol_instance_attributes);
inline constexpr WGPUVertexBufferLayout link_instance =
    layout<LinkInstance>(per_instance, link_instance_attributes);
inline constexpr WGPUVertexBufferLayout socket_instance =
    layout<SocketInstance>(per_instance, socket_instance_attributes);
inline constexpr WGPUVertexBufferLayout preview_instance =
    layout<PreviewInstance>(per_instance, preview_instance_attributes);

// Slot 0, then slot 1.
inline constexpr WGPUVertexBufferLayout model_and_node[] = {model_vertex, node_instance};
inline constexpr WGPUVertexBufferLayout model_and_symbol[] = {model_vertex, symbol_instance};
inline constexpr WGPUVertexBufferLayout morph_and_node[] = {morph_vertex, node_instance};
inline constexpr WGPUVertexBufferLayout ring_and_link[] = {ring_vertex, link_instance};
inline constexpr WGPUVertexBufferLayout quad_and_socket[] = {gpu::quad_vertex_layout,
                                                             socket_instance};
inline constexpr WGPUVertexBufferLayout quad_and_preview[] = {gpu::quad_vertex_layout,
                                                              preview_instance};
// A single slot with no instance buffer, for pipelines that draw the quad alone.
inline constexpr WGPUVertexBufferLayout quad_only[] = {gpu::quad_vertex_layout};

}  // namespace glint::nodes::layouts
