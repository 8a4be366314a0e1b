/*
 * Turns one PipelineRow into a WebGPU render pipeline. create_pipeline maps the row's Blending and
 * Depth values onto fixed blend and depth-stencil states and fills a descriptor whose pointers all
 * lead to locals or static constants. It then stores the created pipeline into the row's target.
 * preview_row supplies the fixed row of the preview pipeline, so that pipeline can be rebuilt
 * around each new fragment module.
 */
#include "node_view/pipeline/node_render_pipelines.hpp"

#include "node_view/pipeline/node_vertex_layouts.hpp"
#include "platform/gpu/descriptors.hpp"

namespace glint::nodes {
namespace {

using gpu::to_wgpu;

// Premultiplied colour over the destination: colour and alpha = source + destination × (1 −
// source alpha).
constexpr WGPUBlendState premultiplied_blending{
    .color = {.operation = WGPUBlendOperation::Add,
              .srcFactor = WGPUBlendFactor::One,
              .dstFactor = WGPUBlendFactor::OneMinusSrcAlpha},
    .alpha = {.operation = WGPUBlendOperation::Add,
              .srcFactor = WGPUBlendFactor::One,
              .dstFactor = WGPUBlendFactor::OneMinusSrcAlpha}};

// Returns a reference to a static constant, so the pointer that create_pipeline keeps in its
// colour target stays valid after this returns; Replace, and any value outside the enum, fall
// through to replace blending.
const WGPUBlendState& blend_state(Blending blending) {
  switch (blending) {
    case Blending::Alpha:
      return gpu::alpha_blending;
    case Blending::Premultiplied:
      return premultiplied_blending;
    case Blending::Replace:
      break;
  }
  return gpu::replace_blending;
}

constexpr WGPUStencilFaceState stencil_unused{.compare = WGPUCompareFunction::Always,
                                              .failOp = WGPUStencilOperation::Keep,
                                              .depthFailOp = WGPUStencilOperation::Keep,
                                              .passOp = WGPUStencilOperation::Keep};

// Stencil is switched off by zero masks and Keep on every path; only the depth write flag varies,
// true for WriteGreater and false for TestGreater.
WGPUDepthStencilState depth_state(bool write) {
  return {.format = WGPUTextureFormat::Depth32Float,
          .depthWriteEnabled = write ? WGPUOptionalBool::True : WGPUOptionalBool::False,
          .depthCompare = WGPUCompareFunction::Greater,
          .stencilFront = stencil_unused,
          .stencilBack = stencil_unused,
          .stencilReadMask = 0,
          .stencilWriteMask = 0};
}

}  // namespace

void create_pipeline(WGPUDevice device, WGPUTextureFormat format, const PipelineRow& row) {
  const WGPUColorTargetState target{
      .format = format, .blend = &blend_state(row.blending), .writeMask = WGPUColorWriteMask::All};
  const WGPUFragmentState fragment{.module = row.fragment,
                                   .entryPoint = to_wgpu(row.entry),
                                   .targetCount = 1,
                                   .targets = &target};
  // TestGreater still builds a depth state, with writes off; only Depth::None leaves depthStencil
  // null below.
  const WGPUDepthStencilState depth = depth_state(row.depth == Depth::WriteGreater);
  // The descriptor points at target, fragment and depth on this stack frame and into row.buffers,
  // all of which must stay alive until wgpuDeviceCreateRenderPipeline returns.
  const WGPURenderPipelineDescriptor descriptor{
      .label = to_wgpu(row.label),
      .layout = row.layout,
      .vertex = {.module = row.vertex,
                 .entryPoint = to_wgpu("vs_main"),
                 .bufferCount = row.buffers.size(),
                 .buffers = row.buffers.data()},
      .primitive = {.topology = row.topology,
                    .stripIndexFormat = WGPUIndexFormat::Undefined,
                    .frontFace = WGPUFrontFace::CCW,
                    .cullMode = WGPUCullMode::Back,
                    .unclippedDepth = 0},
      .depthStencil = row.depth == Depth::None ? nullptr : &depth,
      .multisample = {.count = row.samples, .mask = 0xFFFFFFFFu, .alphaToCoverageEnabled = 0},
      .fragment = &fragment};
  *row.target = gpu::RenderPipeline(wgpuDeviceCreateRenderPipeline(device, &descriptor));
}

// Aggregate order follows PipelineRow: target, label, layout, vertex module, buffers, fragment
// module, entry, topology, blending, depth, samples; samples must match the sample count of the
// attachments the pipeline draws into.
PipelineRow preview_row(gpu::RenderPipeline* target, WGPUPipelineLayout layout,
                        WGPUShaderModule vertex, WGPUShaderModule fragment, std::uint32_t samples) {
  return {target,
          "Node Preview Render Pipeline",
          layout,
          vertex,
          layouts::quad_and_preview,
          fragment,
          "fs_main",
          strip,
          Blending::Alpha,
          Depth::TestGreater,
          samples};
}

}  // namespace glint::nodes
