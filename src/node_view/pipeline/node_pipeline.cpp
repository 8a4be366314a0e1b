#include "node_view/pipeline/node_pipeline.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <tuple>

#include "model/model_assets.hpp"
#include "model/model_loading.hpp"
#include "nodes/graph/elements/node_kinds.hpp"
#include "node_view/pipeline/graph_primitive.hpp"
#include "node_view/pipeline/node_shaders.hpp"
#include "node_view/pipeline/node_uniforms.hpp"
#include "node_view/pipeline/vertex_data.hpp"
#include "node_view/pipeline/preview_compiler.hpp"
#include "node_view/pipeline/symbol_meshes.hpp"
#include "platform/gpu/readback.hpp"
#include "platform/gpu/texture.hpp"
#include "scene/pipeline/scene_wgsl.hpp"

namespace glint::nodes {
namespace {

using gpu::to_wgpu;

// A buffer binding of the whole buffer.
constexpr std::uint64_t whole_size = UINT64_MAX;

// ---- Vertex layouts: slot 0 per vertex, slot 1 per instance.

constexpr auto F32 = WGPUVertexFormat::Float32;
constexpr auto F32x2 = WGPUVertexFormat::Float32x2;
constexpr auto F32x3 = WGPUVertexFormat::Float32x3;
constexpr auto F32x4 = WGPUVertexFormat::Float32x4;
constexpr auto U32 = WGPUVertexFormat::Uint32;

constexpr WGPUVertexAttribute model_vertex_attributes[] = {
    {.format = F32x3, .offset = 0, .shaderLocation = 0},
    {.format = F32x3, .offset = 12, .shaderLocation = 1},
    {.format = F32x4, .offset = 24, .shaderLocation = 2},
};
constexpr WGPUVertexAttribute morph_vertex_attributes[] = {
    {.format = F32x3, .offset = 0, .shaderLocation = 0},
    {.format = F32x3, .offset = 12, .shaderLocation = 1},
    {.format = F32x3, .offset = 24, .shaderLocation = 2},
    {.format = F32x3, .offset = 36, .shaderLocation = 3},
    {.format = F32x3, .offset = 48, .shaderLocation = 4},
};
constexpr WGPUVertexAttribute quad_vertex_attributes[] = {
    {.format = F32x3, .offset = offsetof(QuadVertex, position), .shaderLocation = 0},
    {.format = F32x2, .offset = offsetof(QuadVertex, uv), .shaderLocation = 1},
};
constexpr WGPUVertexAttribute ring_vertex_attributes[] = {
    {.format = F32x3, .offset = 0, .shaderLocation = 0},
};
constexpr WGPUVertexAttribute node_instance_attributes[] = {
    {.format = F32x2, .offset = offsetof(NodeInstance, position), .shaderLocation = 5},
    {.format = F32, .offset = offsetof(NodeInstance, selected), .shaderLocation = 6},
    {.format = F32, .offset = offsetof(NodeInstance, menu), .shaderLocation = 7},
    {.format = F32, .offset = offsetof(NodeInstance, open), .shaderLocation = 8},
    {.format = F32x3, .offset = offsetof(NodeInstance, colour_main), .shaderLocation = 9},
    {.format = F32x3, .offset = offsetof(NodeInstance, colour_body), .shaderLocation = 10},
};
constexpr WGPUVertexAttribute symbol_instance_attributes[] = {
    {.format = F32x2, .offset = offsetof(SymbolInstance, position), .shaderLocation = 3},
    {.format = F32, .offset = offsetof(SymbolInstance, selected), .shaderLocation = 4},
    {.format = F32, .offset = offsetof(SymbolInstance, menu), .shaderLocation = 5},
};
constexpr WGPUVertexAttribute link_instance_attributes[] = {
    {.format = F32x3, .offset = offsetof(LinkInstance, colour), .shaderLocation = 2},
    {.format = F32x2, .offset = offsetof(LinkInstance, start_position), .shaderLocation = 3},
    {.format = F32x2, .offset = offsetof(LinkInstance, end_position), .shaderLocation = 4},
    {.format = F32x2, .offset = offsetof(LinkInstance, start_direction), .shaderLocation = 5},
    {.format = F32x2, .offset = offsetof(LinkInstance, end_direction), .shaderLocation = 6},
    {.format = F32, .offset = offsetof(LinkInstance, radius), .shaderLocation = 7},
};
constexpr WGPUVertexAttribute socket_instance_attributes[] = {
    {.format = F32x2, .offset = offsetof(SocketInstance, position), .shaderLocation = 3},
    {.format = F32, .offset = offsetof(SocketInstance, selected), .shaderLocation = 4},
};
constexpr WGPUVertexAttribute preview_instance_attributes[] = {
    {.format = F32x2, .offset = offsetof(PreviewInstance, position), .shaderLocation = 2},
    {.format = U32, .offset = offsetof(PreviewInstance, node), .shaderLocation = 3},
    {.format = F32, .offset = offsetof(PreviewInstance, visibility), .shaderLocation = 4},
};

template <std::size_t N>
constexpr WGPUVertexBufferLayout layout(WGPUVertexStepMode step, std::uint64_t stride,
                                        const WGPUVertexAttribute (&attributes)[N]) {
  return {.stepMode = step, .arrayStride = stride, .attributeCount = N, .attributes = attributes};
}
constexpr auto per_vertex = WGPUVertexStepMode::Vertex;
constexpr auto per_instance = WGPUVertexStepMode::Instance;

constexpr WGPUVertexBufferLayout model_vertex = layout(per_vertex, 40, model_vertex_attributes);
constexpr WGPUVertexBufferLayout morph_vertex = layout(per_vertex, 60, morph_vertex_attributes);
constexpr WGPUVertexBufferLayout quad_vertex =
    layout(per_vertex, sizeof(QuadVertex), quad_vertex_attributes);
constexpr WGPUVertexBufferLayout ring_vertex =
    layout(per_vertex, sizeof(RingVertex), ring_vertex_attributes);
constexpr WGPUVertexBufferLayout node_instance =
    layout(per_instance, sizeof(NodeInstance), node_instance_attributes);
constexpr WGPUVertexBufferLayout symbol_instance =
    layout(per_instance, sizeof(SymbolInstance), symbol_instance_attributes);
constexpr WGPUVertexBufferLayout link_instance =
    layout(per_instance, sizeof(LinkInstance), link_instance_attributes);
constexpr WGPUVertexBufferLayout socket_instance =
    layout(per_instance, sizeof(SocketInstance), socket_instance_attributes);
constexpr WGPUVertexBufferLayout preview_instance =
    layout(per_instance, sizeof(PreviewInstance), preview_instance_attributes);

constexpr WGPUVertexBufferLayout model_and_node[] = {model_vertex, node_instance};
constexpr WGPUVertexBufferLayout model_and_symbol[] = {model_vertex, symbol_instance};
constexpr WGPUVertexBufferLayout morph_and_node[] = {morph_vertex, node_instance};
constexpr WGPUVertexBufferLayout ring_and_link[] = {ring_vertex, link_instance};
constexpr WGPUVertexBufferLayout quad_and_socket[] = {quad_vertex, socket_instance};
constexpr WGPUVertexBufferLayout quad_and_preview[] = {quad_vertex, preview_instance};
constexpr WGPUVertexBufferLayout quad_only[] = {quad_vertex};

// ---- Fixed pipeline states.

enum class Blending { Replace, Alpha, Premultiplied };
enum class Depth { None, WriteGreater, TestGreater };

constexpr WGPUBlendState replace_blend{.color = {.operation = WGPUBlendOperation::Add,
                                                 .srcFactor = WGPUBlendFactor::One,
                                                 .dstFactor = WGPUBlendFactor::Zero},
                                       .alpha = {.operation = WGPUBlendOperation::Add,
                                                 .srcFactor = WGPUBlendFactor::One,
                                                 .dstFactor = WGPUBlendFactor::Zero}};
constexpr WGPUBlendState alpha_blend{.color = {.operation = WGPUBlendOperation::Add,
                                               .srcFactor = WGPUBlendFactor::SrcAlpha,
                                               .dstFactor = WGPUBlendFactor::OneMinusSrcAlpha},
                                     .alpha = {.operation = WGPUBlendOperation::Add,
                                               .srcFactor = WGPUBlendFactor::One,
                                               .dstFactor = WGPUBlendFactor::OneMinusSrcAlpha}};

constexpr WGPUBlendState premultiplied_blend{
    .color = {.operation = WGPUBlendOperation::Add,
              .srcFactor = WGPUBlendFactor::One,
              .dstFactor = WGPUBlendFactor::OneMinusSrcAlpha},
    .alpha = {.operation = WGPUBlendOperation::Add,
              .srcFactor = WGPUBlendFactor::One,
              .dstFactor = WGPUBlendFactor::OneMinusSrcAlpha}};

constexpr WGPUStencilFaceState stencil_unused{.compare = WGPUCompareFunction::Always,
                                              .failOp = WGPUStencilOperation::Keep,
                                              .depthFailOp = WGPUStencilOperation::Keep,
                                              .passOp = WGPUStencilOperation::Keep};

WGPUDepthStencilState depth_state(bool write) {
  return {.format = WGPUTextureFormat::Depth32Float,
          .depthWriteEnabled = write ? WGPUOptionalBool::True : WGPUOptionalBool::False,
          .depthCompare = WGPUCompareFunction::Greater,
          .stencilFront = stencil_unused,
          .stencilBack = stencil_unused,
          .stencilReadMask = 0,
          .stencilWriteMask = 0};
}

// One render pipeline, as a row of the node view's pipeline table.
struct PipelineRow {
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

constexpr auto list = WGPUPrimitiveTopology::TriangleList;
constexpr auto strip = WGPUPrimitiveTopology::TriangleStrip;

gpu::RenderPipeline create_pipeline(WGPUDevice device, WGPUTextureFormat format,
                                    const PipelineRow& row) {
  const WGPUColorTargetState target{.format = format,
                                    .blend = row.blending == Blending::Alpha ? &alpha_blend
                                             : row.blending == Blending::Premultiplied
                                                 ? &premultiplied_blend
                                                 : &replace_blend,
                                    .writeMask = WGPUColorWriteMask::All};
  const WGPUFragmentState fragment{.module = row.fragment,
                                   .entryPoint = to_wgpu(row.entry),
                                   .targetCount = 1,
                                   .targets = &target};
  const WGPUDepthStencilState depth = depth_state(row.depth == Depth::WriteGreater);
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
  return gpu::RenderPipeline(wgpuDeviceCreateRenderPipeline(device, &descriptor));
}

// Compilation problems go to the device's error log, like every other creation error here.
gpu::ShaderModule wgsl_module(WGPUDevice device, std::string_view source, std::string_view label) {
  WGPUShaderSourceWGSL wgsl{.chain = {.next = nullptr, .sType = WGPUSType::ShaderSourceWGSL},
                            .code = to_wgpu(source)};
  const WGPUShaderModuleDescriptor descriptor{.nextInChain = &wgsl.chain, .label = to_wgpu(label)};
  return gpu::ShaderModule(wgpuDeviceCreateShaderModule(device, &descriptor));
}

gpu::ShaderModule create_module(WGPUDevice device, NodeProgram program,
                                scene::Interpolation interpolation) {
  return wgsl_module(device, node_program_source(program, interpolation), label(program));
}

gpu::Buffer create_buffer(WGPUDevice device, std::string_view label, std::uint64_t size,
                          WGPUBufferUsage usage) {
  const WGPUBufferDescriptor descriptor{.label = to_wgpu(label), .usage = usage, .size = size};
  return gpu::Buffer(wgpuDeviceCreateBuffer(device, &descriptor));
}

gpu::BindGroupLayout texture_layout(WGPUDevice device, std::string_view label,
                                    WGPUSamplerBindingType sampler) {
  const WGPUBindGroupLayoutEntry entries[] = {
      {.binding = 0,
       .visibility = WGPUShaderStage::Fragment,
       .texture = {.sampleType = WGPUTextureSampleType::Float,
                   .viewDimension = WGPUTextureViewDimension::e2D,
                   .multisampled = 0}},
      {.binding = 1, .visibility = WGPUShaderStage::Fragment, .sampler = {.type = sampler}},
  };
  const WGPUBindGroupLayoutDescriptor descriptor{
      .label = to_wgpu(label), .entryCount = 2, .entries = entries};
  return gpu::BindGroupLayout(wgpuDeviceCreateBindGroupLayout(device, &descriptor));
}

gpu::BindGroup texture_group(WGPUDevice device, std::string_view label, WGPUBindGroupLayout layout,
                             WGPUTextureView view, WGPUSampler sampler) {
  const WGPUBindGroupEntry entries[] = {{.binding = 0, .textureView = view},
                                        {.binding = 1, .sampler = sampler}};
  const WGPUBindGroupDescriptor descriptor{
      .label = to_wgpu(label), .layout = layout, .entryCount = 2, .entries = entries};
  return gpu::BindGroup(wgpuDeviceCreateBindGroup(device, &descriptor));
}

gpu::PipelineLayout pipeline_layout(WGPUDevice device, std::string_view label,
                                    WGPUBindGroupLayout group) {
  const WGPUPipelineLayoutDescriptor descriptor{
      .label = to_wgpu(label), .bindGroupLayoutCount = 1, .bindGroupLayouts = &group};
  return gpu::PipelineLayout(wgpuDeviceCreatePipelineLayout(device, &descriptor));
}

gpu::Sampler sampler(WGPUDevice device, WGPUFilterMode filter) {
  const WGPUSamplerDescriptor descriptor{.label = to_wgpu("Node Blit Sampler"),
                                         .addressModeU = WGPUAddressMode::ClampToEdge,
                                         .addressModeV = WGPUAddressMode::ClampToEdge,
                                         .addressModeW = WGPUAddressMode::ClampToEdge,
                                         .magFilter = filter,
                                         .minFilter = filter,
                                         .mipmapFilter = WGPUMipmapFilterMode::Nearest,
                                         .lodMinClamp = 0.0f,
                                         .lodMaxClamp = 32.0f,
                                         .compare = WGPUCompareFunction::Undefined,
                                         .maxAnisotropy = 1};
  return gpu::Sampler(wgpuDeviceCreateSampler(device, &descriptor));
}

// The preview pipeline, made at creation with the placeholder fragment program and again for
// every new preview program.
PipelineRow preview_row(WGPUPipelineLayout layout, WGPUShaderModule vertex,
                        WGPUShaderModule fragment, std::uint32_t samples) {
  return {"Node Preview Render Pipeline",
          layout,
          vertex,
          quad_and_preview,
          fragment,
          "fs_main",
          strip,
          Blending::Alpha,
          Depth::TestGreater,
          samples};
}

template <class T>
void write(WGPUQueue queue, WGPUBuffer buffer, std::span<const T> records) {
  wgpuQueueWriteBuffer(queue, buffer, 0, records.data(), records.size_bytes());
}

// Writes as many of the records as the buffer holds; false when some did not fit.
template <class T>
bool upload(WGPUQueue queue, InstanceBuffer& buffer, std::span<const T> records) {
  const std::span<const T> fitting = records.first(std::min(records.size(), buffer.max_length));
  buffer.length = fitting.size();
  write(queue, buffer.buffer.get(), fitting);
  return fitting.size() == records.size();
}

}  // namespace

std::string to_string(const TooManyInstancesError&) { return "TooManyInstancesError"; }

InlineVec<BlurPass, 16> blur_passes(std::uint32_t levels) {
  InlineVec<BlurPass, 16> passes;
  if (levels <= 1) return passes;
  const std::uint32_t last = levels - 1;
  for (std::uint32_t i = 0; i < last; ++i) passes.push_back({BlurPass::Down, i, i + 1});
  for (std::uint32_t k = last; k >= 1; --k) passes.push_back({BlurPass::Up, k, k - 1});
  return passes;
}

std::uint32_t physical_pixels(float logical, float scale_factor) {
  const float pixels = std::round(logical * scale_factor);
  if (!(pixels > 0.0f)) return 0;
  if (pixels >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(pixels);
}

NodePipeline::NodePipeline(NodePipeline&&) noexcept = default;
NodePipeline& NodePipeline::operator=(NodePipeline&&) noexcept = default;
NodePipeline::~NodePipeline() = default;

NodePipeline NodePipeline::create(const gpu::Context& context, WGPUTextureFormat format) {
  WGPUDevice device = context.device();
  const scene::Interpolation interpolation = scene::varying_interpolation(context);
  NodePipeline p;
  p.format_ = format;

  auto module = [&](NodeProgram program) { return create_module(device, program, interpolation); };
  const gpu::ShaderModule node = module(NodeProgram::Node);
  const gpu::ShaderModule symbol = module(NodeProgram::Symbol);
  const gpu::ShaderModule link = module(NodeProgram::Link);
  const gpu::ShaderModule lit = module(NodeProgram::NodeLinkFragment);
  const gpu::ShaderModule background = module(NodeProgram::Background);
  const gpu::ShaderModule socket = module(NodeProgram::Socket);
  const gpu::ShaderModule outline = module(NodeProgram::Outline);
  const gpu::ShaderModule tray = module(NodeProgram::PreviewTray);

  const WGPUBindGroupLayoutEntry uniform_entries[] = {
      {.binding = 0,
       .visibility = WGPUShaderStage::Vertex | WGPUShaderStage::Fragment,
       .buffer = {.type = WGPUBufferBindingType::Uniform,
                  .hasDynamicOffset = 0,
                  .minBindingSize = 0}},
      {.binding = 1,
       .visibility = WGPUShaderStage::Fragment,
       .buffer = {.type = WGPUBufferBindingType::Uniform,
                  .hasDynamicOffset = 0,
                  .minBindingSize = 0}},
  };
  const WGPUBindGroupLayoutDescriptor uniform_layout{
      .label = to_wgpu("Node & Link Uniform Bind Group Layout"),
      .entryCount = 2,
      .entries = uniform_entries};
  p.uniform_layout_.reset(wgpuDeviceCreateBindGroupLayout(device, &uniform_layout));
  const auto uniform_usage = WGPUBufferUsage::Uniform | WGPUBufferUsage::CopyDst;
  p.uniform_buffer_ =
      create_buffer(device, "Node & Link Node Uniform buffer", uniform_buffer_size, uniform_usage);
  p.literals_buffer_ =
      create_buffer(device, "Node Editor Literals Buffer", literals_buffer_size, uniform_usage);
  const WGPUBindGroupEntry uniform_group_entries[] = {
      {.binding = 0, .buffer = p.uniform_buffer_.get()},
      {.binding = 1, .buffer = p.literals_buffer_.get()},
  };
  const WGPUBindGroupDescriptor uniform_group{.label = to_wgpu("Node & Link Uniform Bind Group"),
                                              .layout = p.uniform_layout_.get(),
                                              .entryCount = 2,
                                              .entries = uniform_group_entries};
  p.uniform_bind_group_.reset(wgpuDeviceCreateBindGroup(device, &uniform_group));
  p.node_layout_ =
      pipeline_layout(device, "Node & Link Render Pipeline Layout", p.uniform_layout_.get());

  const WGPUPipelineLayout nodes = p.node_layout_.get();
  const PipelineRow node_rows[] = {
      // label, layout, vertex program, slot 0 / slot 1, fragment program, entry, topology,
      // blending, depth, samples
      {"Node BG Render Pipeline", nodes, background.get(), quad_only, background.get(), "fs_main",
       strip, Blending::Replace, Depth::WriteGreater, p.sample_count_},
      {"Node Render Pipeline", nodes, node.get(), model_and_node, lit.get(), "fs_main", list,
       Blending::Replace, Depth::WriteGreater, p.sample_count_},
      {"Symbol Render Pipeline", nodes, symbol.get(), model_and_symbol, lit.get(), "fs_main", list,
       Blending::Replace, Depth::WriteGreater, p.sample_count_},
      {"Node Outline Render Pipeline", nodes, outline.get(), model_and_node, outline.get(),
       "fs_main", list, Blending::Replace, Depth::TestGreater, p.sample_count_},
      {"Node Render Pipeline", nodes, tray.get(), morph_and_node, lit.get(), "fs_main", list,
       Blending::Replace, Depth::WriteGreater, p.sample_count_},
      {"Link Render Pipeline", nodes, link.get(), ring_and_link, lit.get(), "fs_main", strip,
       Blending::Replace, Depth::WriteGreater, p.sample_count_},
      {"Socket Render Pipeline", nodes, socket.get(), quad_and_socket, socket.get(), "fs_main",
       strip, Blending::Alpha, Depth::WriteGreater, p.sample_count_},
  };
  gpu::RenderPipeline* node_targets[] = {
      &p.background_pipeline_,   &p.node_pipeline_, &p.symbol_pipeline_, &p.outline_pipeline_,
      &p.preview_tray_pipeline_, &p.link_pipeline_, &p.socket_pipeline_};
  for (std::size_t i = 0; i < std::size(node_rows); ++i) {
    *node_targets[i] = create_pipeline(device, format, node_rows[i]);
  }

  std::array<gpu::Buffer, shader_function_count> symbol_buffers;
  for (std::size_t k = 0; k < shader_function_count; ++k) {
    symbol_buffers[k] = create_instance_buffer(
        device, std::string(node_kinds[k].script_name) + " Node Instance Buffer",
        sizeof(SymbolInstance), max_symbols_per_kind);
  }
  p.links_ = instance_buffer<LinkInstance>(device, "Link Instance Buffer", max_link_segments);
  p.sockets_ = instance_buffer<SocketInstance>(device, "Socket Instance Buffer", max_sockets);
  p.symbols_ = symbol_meshes(device, std::move(symbol_buffers));
  p.preview_tray_ = gpu::ModelBuffers::create(
      model::load_morph_model(model::assets::preview_tray()), device, "Node Preview Tray");
  p.node_body_.model_buffers = gpu::ModelBuffers::create(
      model::load_static_model(model::assets::node_body()), device, "Node Body");
  p.node_body_.instance_buffer =
      instance_buffer<NodeInstance>(device, "Node body instance buffer", max_nodes);
  const auto ring = ring_vertices();
  p.ring_buffer_ = gpu::create_buffer_with_data(device, "Noodle vertex buffer",
                                                WGPUBufferUsage::Vertex, ring.data(), sizeof ring);
  p.quad_buffer_ = gpu::create_buffer_with_data(device, "BG Vertex Buffer", WGPUBufferUsage::Vertex,
                                                quad_vertices.data(), sizeof quad_vertices);

  std::tie(p.depth_texture_, p.depth_view_) =
      gpu::create_texture(device, 1, 1, p.sample_count_, WGPUTextureFormat::Depth32Float, false, 1,
                          "Node Depth Texture");
  std::tie(p.msaa_texture_, p.msaa_view_) =
      gpu::create_texture(device, 1, 1, p.sample_count_, format, false, 1, "Node MSAA texture");
  std::tie(p.resolve_texture_, p.resolve_view_) =
      gpu::create_texture(device, 1, 1, 1, format, true, 3, "Node resolve texture");
  p.make_mip_views();
  p.blit_layout_ =
      texture_layout(device, "Node Blit Bind Group Layout", WGPUSamplerBindingType::NonFiltering);
  p.blur_layout_ =
      texture_layout(device, "Node Blur Bind Group Layout", WGPUSamplerBindingType::Filtering);
  p.blit_sampler_ = sampler(device, WGPUFilterMode::Nearest);
  p.blur_sampler_ = sampler(device, WGPUFilterMode::Linear);
  p.make_blit_bind_group(device);
  p.make_blur_bind_groups(device);

  const gpu::ShaderModule blit = module(NodeProgram::Blit);
  const gpu::ShaderModule blur = module(NodeProgram::DualKawase);
  const gpu::PipelineLayout blit_layout =
      pipeline_layout(device, "Node Blit Pipeline Layout", p.blit_layout_.get());
  const gpu::PipelineLayout blur_layout =
      pipeline_layout(device, "Node Blur Pipeline Layout", p.blur_layout_.get());
  p.blit_pipeline_ =
      create_pipeline(device, format,
                      {"Node BG Render Pipeline", blit_layout.get(), blit.get(), quad_only,
                       blit.get(), "fs_main", strip, Blending::Premultiplied, Depth::None, 1});
  p.blur_down_pipeline_ = create_pipeline(
      device, format,
      {"Node BG Render Pipeline", blur_layout.get(), blur.get(), quad_only, blur.get(),
       "fs_dual_kawase_down", strip, Blending::Replace, Depth::None, 1});
  p.blur_up_pipeline_ =
      create_pipeline(device, format,
                      {"Node BG Render Pipeline", blur_layout.get(), blur.get(), quad_only,
                       blur.get(), "fs_dual_kawase_up", strip, Blending::Replace, Depth::None, 1});

  p.preview_vertex_module_ = module(NodeProgram::PreviewVertex);
  p.preview_version_ = ShaderVersion{std::chrono::steady_clock::now(), 0};
  p.preview_pipeline_ =
      create_pipeline(device, format,
                      preview_row(nodes, p.preview_vertex_module_.get(),
                                  p.preview_vertex_module_.get(), p.sample_count_));
  p.previews_ =
      instance_buffer<PreviewInstance>(device, "Node Editor Preview Instance Buffer", max_previews);
  return p;
}

void NodePipeline::make_mip_views() {
  mip_views_.clear();
  const std::uint32_t levels = wgpuTextureGetMipLevelCount(resolve_texture_.get());
  for (std::uint32_t level = 1; level < levels; ++level) {
    const WGPUTextureViewDescriptor descriptor{.format = format_,
                                               .dimension = WGPUTextureViewDimension::e2D,
                                               .baseMipLevel = level,
                                               .mipLevelCount = 1,
                                               .baseArrayLayer = 0,
                                               .arrayLayerCount = 1,
                                               .aspect = WGPUTextureAspect::All};
    mip_views_.emplace_back(wgpuTextureCreateView(resolve_texture_.get(), &descriptor));
  }
}

void NodePipeline::make_blur_bind_groups(WGPUDevice device) {
  blur_bind_groups_.clear();
  blur_bind_groups_.push_back(texture_group(device, "Node Blur Bind Group", blur_layout_.get(),
                                            resolve_view_.get(), blur_sampler_.get()));
  for (const gpu::TextureView& view : mip_views_) {
    blur_bind_groups_.push_back(texture_group(device, "Node Blur Bind Group", blur_layout_.get(),
                                              view.get(), blur_sampler_.get()));
  }
}

void NodePipeline::make_blit_bind_group(WGPUDevice device) {
  blit_bind_group_ = texture_group(device, "Node Blit Bind Group", blit_layout_.get(),
                                   resolve_view_.get(), blit_sampler_.get());
}

WGPUTextureView NodePipeline::level_view(std::uint32_t level) const {
  return level == 0 ? resolve_view_.get() : mip_views_[level - 1].get();
}

void NodePipeline::prepare(const GraphPrimitive& primitive, WGPUDevice device, WGPUQueue queue,
                           ui::Rectangle bounds, ui::Viewport viewport) {
  const bool fitted = static_cast<bool>(update_node_buffers(queue, primitive.symbol_variants,
                                                            primitive.nodes, primitive.links,
                                                            primitive.sockets, primitive.previews));
  // Said once when the graph outgrows the buffers, and again only after it has fitted once more.
  if (!fitted && !instance_overflow_logged_) {
    std::size_t symbols = 0;
    for (const auto& list : primitive.symbol_variants) symbols = std::max(symbols, list.size());
    spdlog::warn(
        "Too many nodes or link segments: the node view draws what fits (nodes {} of {}, link "
        "segments {} of {}, sockets {} of {}, previews {} of {}, symbols of one kind {} of {})",
        std::min(primitive.nodes.size(), max_nodes), primitive.nodes.size(),
        std::min(primitive.links.size(), max_link_segments), primitive.links.size(),
        std::min(primitive.sockets.size(), max_sockets), primitive.sockets.size(),
        std::min(primitive.previews.size(), max_previews), primitive.previews.size(),
        std::min(symbols, max_symbols_per_kind), symbols);
  }
  instance_overflow_logged_ = !fitted;

  resize(device, physical_pixels(bounds.width, viewport.scale_factor),
         physical_pixels(bounds.height, viewport.scale_factor));

  const Uniforms uniforms{.scale = 1.0f / primitive.zoom,
                          .aspect_ratio = bounds.width / bounds.height,
                          .offset = primitive.pan,
                          .mouse_position = primitive.mouse_position,
                          .inspector_uvs_fixed = primitive.inspector_uvs_strong,
                          .inspector_uvs_hover = primitive.inspector_uvs_soft,
                          .time = primitive.time};
  wgpuQueueWriteBuffer(queue, uniform_buffer_.get(), 0, &uniforms, sizeof uniforms);

  if (primitive.preview_shader && primitive.preview_shader->shader) {
    update_preview(device, *primitive.preview_shader->shader, primitive.preview_shader->version);
  }

  std::span<const float> literals = primitive.literals;
  if (literals.size() > literal_slot_count) {
    if (!literal_overflow_logged_) {
      spdlog::warn("The node graph has {} literal slots; the node view shows the first {}",
                   literals.size(), literal_slot_count);
      literal_overflow_logged_ = true;
    }
    literals = literals.first(literal_slot_count);
  }
  write(queue, literals_buffer_.get(), literals);

  blur_enabled_ = primitive.blur_enabled;
  background_enabled_ = primitive.background_enabled;
}

Result<Ok, TooManyInstancesError> NodePipeline::update_node_buffers(
    WGPUQueue queue, const std::array<std::vector<SymbolInstance>, shader_function_count>& symbols,
    std::span<const NodeInstance> nodes, std::span<const LinkInstance> links,
    std::span<const SocketInstance> sockets, std::span<const PreviewInstance> previews) {
  bool fitted = true;
  for (std::size_t k = 0; k < shader_function_count; ++k) {
    fitted &=
        upload(queue, symbols_[k].instance_buffer, std::span<const SymbolInstance>(symbols[k]));
  }
  fitted &= upload(queue, links_, links);
  fitted &= upload(queue, sockets_, sockets);
  fitted &= upload(queue, previews_, previews);
  fitted &= upload(queue, node_body_.instance_buffer, nodes);
  if (!fitted) return Err(TooManyInstancesError{});
  return Ok{};
}

void NodePipeline::resize(WGPUDevice device, std::uint32_t width, std::uint32_t height) {
  if (width == width_ && height == height_) return;
  // A collapsed widget still gets valid targets, one pixel on its collapsed side.
  const std::uint32_t w = std::max<std::uint32_t>(width, 1);
  const std::uint32_t h = std::max<std::uint32_t>(height, 1);
  std::tie(depth_texture_, depth_view_) = gpu::create_texture(
      device, w, h, sample_count_, WGPUTextureFormat::Depth32Float, false, 1, "Node Depth Texture");
  std::tie(msaa_texture_, msaa_view_) =
      gpu::create_texture(device, w, h, sample_count_, format_, false, 1, "Node MSAA Texture");
  std::tie(resolve_texture_, resolve_view_) =
      gpu::create_texture(device, w, h, 1, format_, true, 3, "Node Resolve Texture");
  width_ = width;
  height_ = height;
  make_mip_views();
  make_blur_bind_groups(device);
  make_blit_bind_group(device);
}

void NodePipeline::update_preview(WGPUDevice device, const PreviewModule& preview,
                                  const ShaderVersion& version) {
  if (version == preview_version_) return;
  const gpu::ShaderModule fragment =
      wgsl_module(device, preview.program, "Node Hover Preview Fragment Shader");
  preview_pipeline_ = create_pipeline(
      device, format_,
      preview_row(node_layout_.get(), preview_vertex_module_.get(), fragment.get(), sample_count_));
  preview_version_ = version;
}

bool NodePipeline::render(WGPUTextureView target, WGPUCommandEncoder encoder, ClipRect clip) const {
  {
    const WGPURenderPassColorAttachment colour{.view = msaa_view_.get(),
                                               .resolveTarget = resolve_view_.get(),
                                               .loadOp = WGPULoadOp::Clear,
                                               .storeOp = WGPUStoreOp::Store,
                                               .clearValue = {0, 0, 0, 0}};
    const WGPURenderPassDepthStencilAttachment depth{.view = depth_view_.get(),
                                                     .depthLoadOp = WGPULoadOp::Clear,
                                                     .depthStoreOp = WGPUStoreOp::Store,
                                                     .depthClearValue = 0.0f};
    const WGPURenderPassDescriptor descriptor{.label = to_wgpu("Node render pass"),
                                              .colorAttachmentCount = 1,
                                              .colorAttachments = &colour,
                                              .depthStencilAttachment = &depth};
    gpu::RenderPassEncoder pass(wgpuCommandEncoderBeginRenderPass(encoder, &descriptor));
    WGPURenderPassEncoder p = pass.get();
    wgpuRenderPassEncoderSetBindGroup(p, 0, uniform_bind_group_.get(), 0, nullptr);
    if (background_enabled_) {
      wgpuRenderPassEncoderSetPipeline(p, background_pipeline_.get());
      wgpuRenderPassEncoderSetVertexBuffer(p, 0, quad_buffer_.get(), 0, whole_size);
      wgpuRenderPassEncoderDraw(p, 4, 1, 0, 0);
    }

    auto draw_model = [p](const gpu::ModelBuffers& model, const InstanceBuffer& instances) {
      wgpuRenderPassEncoderSetVertexBuffer(p, 0, model.vertex_buffer.get(), 0, whole_size);
      wgpuRenderPassEncoderSetVertexBuffer(p, 1, instances.buffer.get(), 0, whole_size);
      wgpuRenderPassEncoderSetIndexBuffer(p, model.index_buffer.get(), WGPUIndexFormat::Uint32, 0,
                                          whole_size);
      wgpuRenderPassEncoderDrawIndexed(p, model.indices,
                                       static_cast<std::uint32_t>(instances.length), 0, 0, 0);
    };
    const InstanceBuffer& bodies = node_body_.instance_buffer;
    wgpuRenderPassEncoderSetPipeline(p, outline_pipeline_.get());
    draw_model(node_body_.model_buffers, bodies);
    wgpuRenderPassEncoderSetPipeline(p, node_pipeline_.get());
    draw_model(node_body_.model_buffers, bodies);
    // The trays the previews open out of, under the bodies.
    wgpuRenderPassEncoderSetPipeline(p, preview_tray_pipeline_.get());
    draw_model(preview_tray_, bodies);

    wgpuRenderPassEncoderSetPipeline(p, symbol_pipeline_.get());
    for (const DrawBuffers& symbol : symbols_) {
      if (symbol.instance_buffer.length != 0)
        draw_model(symbol.model_buffers, symbol.instance_buffer);
    }

    auto draw_strips = [p](WGPURenderPipeline pipeline, WGPUBuffer vertices,
                           std::uint32_t vertex_count, const InstanceBuffer& instances) {
      if (instances.length == 0) return;
      wgpuRenderPassEncoderSetPipeline(p, pipeline);
      wgpuRenderPassEncoderSetVertexBuffer(p, 0, vertices, 0, whole_size);
      wgpuRenderPassEncoderSetVertexBuffer(p, 1, instances.buffer.get(), 0, whole_size);
      wgpuRenderPassEncoderDraw(p, vertex_count, static_cast<std::uint32_t>(instances.length), 0,
                                0);
    };
    draw_strips(link_pipeline_.get(), ring_buffer_.get(), ring_vertex_count, links_);
    // The previews blend over what lies behind them and write no depth. The sockets come after
    // them: a socket's square writes depth where its disc is transparent too, and would hide the
    // part of a preview under it.
    draw_strips(preview_pipeline_.get(), quad_buffer_.get(), 4, previews_);
    draw_strips(socket_pipeline_.get(), quad_buffer_.get(), 4, sockets_);
    wgpuRenderPassEncoderEnd(p);
  }

  const std::uint32_t levels = static_cast<std::uint32_t>(mip_views_.size()) + 1;
  if (blur_enabled_) {
    for (const BlurPass& blur : blur_passes(levels)) {
      const WGPURenderPassColorAttachment colour{.view = level_view(blur.target),
                                                 .loadOp = WGPULoadOp::Load,
                                                 .storeOp = WGPUStoreOp::Store};
      const WGPURenderPassDescriptor descriptor{.label = to_wgpu("Node Blit Render Pass"),
                                                .colorAttachmentCount = 1,
                                                .colorAttachments = &colour};
      gpu::RenderPassEncoder pass(wgpuCommandEncoderBeginRenderPass(encoder, &descriptor));
      wgpuRenderPassEncoderSetPipeline(pass.get(), blur.direction == BlurPass::Down
                                                       ? blur_down_pipeline_.get()
                                                       : blur_up_pipeline_.get());
      wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, blur_bind_groups_[blur.source].get(), 0,
                                        nullptr);
      wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 0, quad_buffer_.get(), 0, whole_size);
      wgpuRenderPassEncoderDraw(pass.get(), 4, 1, 0, 0);
      wgpuRenderPassEncoderEnd(pass.get());
    }
  }

  const WGPURenderPassColorAttachment colour{
      .view = target, .loadOp = WGPULoadOp::Load, .storeOp = WGPUStoreOp::Store};
  const WGPURenderPassDescriptor descriptor{.label = to_wgpu("Node Blit Render Pass"),
                                            .colorAttachmentCount = 1,
                                            .colorAttachments = &colour};
  gpu::RenderPassEncoder pass(wgpuCommandEncoderBeginRenderPass(encoder, &descriptor));
  wgpuRenderPassEncoderSetViewport(pass.get(), clip.x, clip.y, clip.width, clip.height, 0.0f, 1.0f);
  wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, blit_bind_group_.get(), 0, nullptr);
  wgpuRenderPassEncoderSetPipeline(pass.get(), blit_pipeline_.get());
  wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 0, quad_buffer_.get(), 0, whole_size);
  wgpuRenderPassEncoderDraw(pass.get(), 4, 1, 0, 0);
  wgpuRenderPassEncoderEnd(pass.get());
  return true;
}

}  // namespace glint::nodes
