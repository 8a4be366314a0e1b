#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/gpu/handle.hpp"

namespace glint::nodes {

// The fixed states of the node view's render pipelines.
enum class Blending { Replace, Alpha, Premultiplied };
enum class Depth { None, WriteGreater, TestGreater };

// One render pipeline of the node view, as a row of its pipeline table, and the pipeline it makes.
struct PipelineRow {
  gpu::RenderPipeline* target;
  std::string_view label;
  WGPUPipelineLayout layout;
  WGPUShaderModule vertex;
  std::span<const WGPUVertexBufferLayout> buffers;
  WGPUShaderModule fragment;
  std::string_view entry;
  WGPUPrimitiveTopology topology;
  Blending blending;
  Depth depth;
  std::uint32_t samples;
};

inline constexpr auto list = WGPUPrimitiveTopology::TriangleList;
inline constexpr auto strip = WGPUPrimitiveTopology::TriangleStrip;

// Makes the row's pipeline into its target. Common to all: vertex entry "vs_main", front faces
// counter-clockwise, back faces culled, one colour target of `format` writing all four channels,
// all samples, no alpha to coverage; a depth state tests "greater" on a 32-bit float depth target
// without stencil.
void create_pipeline(WGPUDevice device, WGPUTextureFormat format, const PipelineRow& row);

// The preview pipeline, made at creation with the placeholder fragment program and again for
// every new preview program: quads with the preview instances, alpha blending, depth tested and
// not written.
PipelineRow preview_row(gpu::RenderPipeline* target, WGPUPipelineLayout layout,
                        WGPUShaderModule vertex, WGPUShaderModule fragment, std::uint32_t samples);

}  // namespace glint::nodes
