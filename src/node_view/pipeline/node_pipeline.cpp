/*
 * Builds the GPU objects of the node graph view and keeps them fitted to each frame. create
 * compiles the view's programs, shares one uniform bind group layout among all node-pass
 * pipelines, and makes the fixed pipelines from two tables of rows. It also allocates instance
 * buffers capped by a buffer size limit, and render targets of one pixel. Per frame, reserve grows
 * the instance buffers before upload, and update_preview swaps in a preview pipeline when the
 * preview program's version changes, reusing one kept under the same program text. choose_warm_up
 * then picks at most one pipeline to draw ahead: first the fixed ones popped from undrawn_, then
 * the current preview pipeline, then one built for the nearest upcoming program, with
 * warm_pipeline mapping a fixed kind back to its handle.
 */
#include "node_view/pipeline/node_pipeline.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "model/model_assets.hpp"
#include "model/model_loading.hpp"
#include "node_view/pipeline/graph_primitive.hpp"
#include "node_view/pipeline/node_render_pipelines.hpp"
#include "node_view/pipeline/node_shaders.hpp"
#include "node_view/pipeline/node_uniforms.hpp"
#include "node_view/pipeline/node_vertex_layouts.hpp"
#include "node_view/pipeline/preview_compiler.hpp"
#include "node_view/pipeline/symbol_meshes.hpp"
#include "node_view/pipeline/vertex_data.hpp"
#include "nodes/graph/elements/node_kinds.hpp"
#include "platform/gpu/descriptors.hpp"
#include "platform/gpu/readback.hpp"
#include "platform/gpu/texture.hpp"
#include "platform/gpu/unit_quad.hpp"
#include "platform/gpu/wgsl.hpp"
#include "scene/pipeline/scene_wgsl.hpp"

namespace glint::nodes {

namespace {

// Labels of the instance buffers; reserve passes the same label when it replaces a buffer, so a
// grown buffer keeps its name.
constexpr std::string_view link_buffer_label = "Link Instance Buffer";
constexpr std::string_view socket_buffer_label = "Socket Instance Buffer";
constexpr std::string_view node_buffer_label = "Node body instance buffer";
constexpr std::string_view outline_buffer_label = "Node outline instance buffer";
constexpr std::string_view preview_buffer_label = "Node Editor Preview Instance Buffer";

// kind indexes node_kinds directly; every caller here passes a k below shader_function_count.
std::string symbol_buffer_label(std::size_t kind) {
  return std::string(node_kinds[kind].script_name) + " Node Instance Buffer";
}

// How many records one instance buffer may hold: what fits `max_buffer_size` bytes, and no more
// than a draw can count (32 bits).
template <class Record>
std::size_t record_limit(std::uint64_t max_buffer_size) {
  // Integer division floors, so 100 bytes of 32-byte records gives 3. The 32-bit cap binds only on
  // huge limits: 2^40 bytes of 16-byte records is 2^36 records, cut to 4294967295.
  return static_cast<std::size_t>(std::min<std::uint64_t>(
      max_buffer_size / sizeof(Record), std::numeric_limits<std::uint32_t>::max()));
}

// An instance buffer at its initial capacity, or at what the size limit allows when less.
template <class Record>
InstanceBuffer initial_buffer(WGPUDevice device, std::string_view label, std::size_t initial,
                              std::uint64_t max_buffer_size) {
  // Clamping matters when a small max_buffer_size is passed: a 1024-byte cap with 64-byte records
  // gives 16 records, even if the initial count is larger.
  return instance_buffer<Record>(device, label,
                                 std::min(initial, record_limit<Record>(max_buffer_size)));
}

// Gives grow the list's length with the record size and the record limit, so each call site needs
// only its vector.
template <class Record>
void reserve_for(WGPUDevice device, InstanceBuffer& buffer, std::string_view label,
                 const std::vector<Record>& records, std::uint64_t max_buffer_size) {
  grow(device, buffer, label, sizeof(Record), records.size(),
       record_limit<Record>(max_buffer_size));
}

}  // namespace

NodePipeline::NodePipeline(NodePipeline&&) noexcept = default;
NodePipeline& NodePipeline::operator=(NodePipeline&&) noexcept = default;
NodePipeline::~NodePipeline() = default;

NodePipeline NodePipeline::create(const gpu::Context& context, WGPUTextureFormat format) {
  // With no explicit cap, the device's own largest buffer is the limit.
  return create(context, format, context.limits().maxBufferSize);
}

NodePipeline NodePipeline::create(const gpu::Context& context, WGPUTextureFormat format,
                                  std::uint64_t max_buffer_size) {
  using namespace layouts;
  WGPUDevice device = context.device();
  // The same interpolation goes into every program's source, so all node programs agree on how
  // their varyings are interpolated.
  const scene::Interpolation interpolation = scene::varying_interpolation(context);
  NodePipeline p;
  p.format_ = format;
  // The argument can only lower the device limit; a larger value still gives the device's
  // maxBufferSize.
  p.max_buffer_size_ = std::min(max_buffer_size, context.limits().maxBufferSize);

  // Compilation problems go to the device's error log, like every other creation error here.
  auto module = [&](NodeProgram program) {
    return gpu::create_shader_module(device, node_program_source(program, interpolation),
                                     label(program));
  };
  const gpu::ShaderModule node = module(NodeProgram::Node);
  const gpu::ShaderModule symbol = module(NodeProgram::Symbol);
  const gpu::ShaderModule link = module(NodeProgram::Link);
  // This module supplies the fragment stage of the body, symbol, tray, link and preview pipelines.
  const gpu::ShaderModule lit = module(NodeProgram::NodeLinkFragment);
  const gpu::ShaderModule background = module(NodeProgram::Background);
  const gpu::ShaderModule socket = module(NodeProgram::Socket);
  const gpu::ShaderModule outline = module(NodeProgram::Outline);
  const gpu::ShaderModule tray = module(NodeProgram::PreviewTray);

  // Binding 0 (uniforms) is seen by both stages; binding 1 (literals) only by fragments. Every
  // node-pass pipeline, including each preview pipeline, uses this one layout.
  p.uniform_layout_ = gpu::create_bind_group_layout(
      device, "Node & Link Uniform Bind Group Layout",
      std::array{gpu::uniform_entry(0, WGPUShaderStage::Vertex | WGPUShaderStage::Fragment),
                 gpu::uniform_entry(1, WGPUShaderStage::Fragment)});
  const auto uniform_usage = WGPUBufferUsage::Uniform | WGPUBufferUsage::CopyDst;
  p.uniform_buffer_ = gpu::create_buffer(device, "Node & Link Node Uniform buffer", uniform_usage,
                                         uniform_buffer_size);
  p.literals_buffer_ = gpu::create_buffer(device, "Node Editor Literals Buffer", uniform_usage,
                                          literals_buffer_size);
  // The entries' binding numbers must match the layout's 0 and 1 above.
  p.uniform_bind_group_ = gpu::create_bind_group(
      device, "Node & Link Uniform Bind Group", p.uniform_layout_.get(),
      std::array{WGPUBindGroupEntry{.binding = 0, .buffer = p.uniform_buffer_.get()},
                 WGPUBindGroupEntry{.binding = 1, .buffer = p.literals_buffer_.get()}});
  p.node_layout_ = gpu::create_pipeline_layout(device, "Node & Link Render Pipeline Layout",
                                               std::array{p.uniform_layout_.get()});

  const WGPUPipelineLayout nodes = p.node_layout_.get();
  // The node rows, the depth and multisample targets and node_warm_up_ all take this count; WebGPU
  // requires the attachments of a pass to share one sample count.
  const std::uint32_t samples = p.sample_count_;
  // Each row writes the pipeline it makes into the member it points to. The outline row alone uses
  // Depth::TestGreater, and the socket row alone blends with alpha.
  const PipelineRow node_rows[] = {
      // made pipeline, label, layout, vertex program, slot 0 / slot 1, fragment program, entry,
      // topology, blending, depth, samples
      {&p.background_pipeline_, "Node BG Render Pipeline", nodes, background.get(), quad_only,
       background.get(), "fs_main", strip, Blending::Replace, Depth::WriteGreater, samples},
      {&p.node_pipeline_, "Node Render Pipeline", nodes, node.get(), model_and_node, lit.get(),
       "fs_main", list, Blending::Replace, Depth::WriteGreater, samples},
      {&p.symbol_pipeline_, "Symbol Render Pipeline", nodes, symbol.get(), model_and_symbol,
       lit.get(), "fs_main", list, Blending::Replace, Depth::WriteGreater, samples},
      {&p.outline_pipeline_, "Node Outline Render Pipeline", nodes, outline.get(), model_and_node,
       outline.get(), "fs_main", list, Blending::Replace, Depth::TestGreater, samples},
      {&p.preview_tray_pipeline_, "Node Render Pipeline", nodes, tray.get(), morph_and_node,
       lit.get(), "fs_main", list, Blending::Replace, Depth::WriteGreater, samples},
      {&p.link_pipeline_, "Link Render Pipeline", nodes, link.get(), ring_and_link, lit.get(),
       "fs_main", strip, Blending::Replace, Depth::WriteGreater, samples},
      {&p.socket_pipeline_, "Socket Render Pipeline", nodes, socket.get(), quad_and_socket,
       socket.get(), "fs_main", strip, Blending::Alpha, Depth::WriteGreater, samples},
  };
  for (const PipelineRow& row : node_rows) create_pipeline(device, format, row);

  const std::uint64_t limit = p.max_buffer_size_;
  std::array<InstanceBuffer, shader_function_count> symbol_buffers;
  // One buffer per shader function kind, each drawn with the shared symbol pipeline.
  for (std::size_t k = 0; k < shader_function_count; ++k) {
    symbol_buffers[k] = initial_buffer<SymbolInstance>(device, symbol_buffer_label(k),
                                                       initial_symbols_per_kind, limit);
  }
  p.links_ = initial_buffer<LinkInstance>(device, link_buffer_label, initial_link_segments, limit);
  p.sockets_ = initial_buffer<SocketInstance>(device, socket_buffer_label, initial_sockets, limit);
  // symbol_buffers is moved from here and is not used afterwards.
  p.symbols_ = symbol_meshes(device, std::move(symbol_buffers));
  p.preview_tray_ = gpu::ModelBuffers::create(
      model::load_morph_model(model::assets::preview_tray()), device, "Node Preview Tray");
  p.node_body_.model_buffers = gpu::ModelBuffers::create(
      model::load_static_model(model::assets::node_body()), device, "Node Body");
  p.node_body_.instance_buffer =
      initial_buffer<NodeInstance>(device, node_buffer_label, initial_nodes, limit);
  // Starts as large as the bodies' buffer; reserve later sizes it to the count of bodies whose
  // outline shows.
  p.outlines_ = initial_buffer<NodeInstance>(device, outline_buffer_label, initial_nodes, limit);
  const auto ring = ring_vertices();
  // The ring vertices are slot 0 of the link pipeline; the unit quad is slot 0 of the background,
  // socket, blit and blur pipelines.
  p.ring_buffer_ = gpu::create_buffer_with_data(device, "Noodle vertex buffer",
                                                WGPUBufferUsage::Vertex, ring.data(), sizeof ring);
  p.quad_buffer_ = gpu::create_buffer_with_data(device, "BG Vertex Buffer", WGPUBufferUsage::Vertex,
                                                gpu::unit_quad.data(), sizeof gpu::unit_quad);

  // All three targets start at 1 × 1; resize remakes them at the frame's size.
  std::tie(p.depth_texture_, p.depth_view_) = gpu::create_texture(
      device, 1, 1, samples, WGPUTextureFormat::Depth32Float, false, 1, "Node Depth Texture");
  std::tie(p.msaa_texture_, p.msaa_view_) =
      gpu::create_texture(device, 1, 1, samples, format, false, 1, "Node MSAA texture");
  std::tie(p.resolve_texture_, p.resolve_view_) =
      gpu::create_texture(device, 1, 1, 1, format, true, 3, "Node resolve texture");
  // The mip views must exist before the blur bind groups at 180, which read level 0 and then each
  // mip view.
  p.make_mip_views();
  auto image_layout = [&](std::string_view label, WGPUSamplerBindingType sampler) {
    return gpu::create_bind_group_layout(
        device, label, std::array{gpu::texture_entry(0), gpu::sampler_entry(1, sampler)});
  };
  // The blit pairs a non-filtering entry with a Nearest sampler and the blur a filtering entry
  // with a Linear sampler. WebGPU rejects a linear sampler bound to a non-filtering entry.
  p.blit_layout_ =
      image_layout("Node Blit Bind Group Layout", WGPUSamplerBindingType::NonFiltering);
  p.blur_layout_ = image_layout("Node Blur Bind Group Layout", WGPUSamplerBindingType::Filtering);
  p.blit_sampler_ = gpu::create_sampler(device, "Node Blit Sampler", WGPUFilterMode::Nearest);
  p.blur_sampler_ = gpu::create_sampler(device, "Node Blit Sampler", WGPUFilterMode::Linear);
  p.make_blit_bind_group(device);
  p.make_blur_bind_groups(device);

  // These pipelines draw into the frame's one-sample target without depth, so their rows use 1
  // sample and Depth::None.
  const gpu::ShaderModule blit = module(NodeProgram::Blit);
  const gpu::ShaderModule blur = module(NodeProgram::DualKawase);
  const gpu::PipelineLayout blit_layout = gpu::create_pipeline_layout(
      device, "Node Blit Pipeline Layout", std::array{p.blit_layout_.get()});
  const gpu::PipelineLayout blur_layout = gpu::create_pipeline_layout(
      device, "Node Blur Pipeline Layout", std::array{p.blur_layout_.get()});
  const PipelineRow target_rows[] = {
      {&p.blit_pipeline_, "Node BG Render Pipeline", blit_layout.get(), blit.get(), quad_only,
       blit.get(), "fs_main", strip, Blending::Premultiplied, Depth::None, 1},
      {&p.blur_down_pipeline_, "Node BG Render Pipeline", blur_layout.get(), blur.get(), quad_only,
       blur.get(), "fs_dual_kawase_down", strip, Blending::Replace, Depth::None, 1},
      {&p.blur_up_pipeline_, "Node BG Render Pipeline", blur_layout.get(), blur.get(), quad_only,
       blur.get(), "fs_dual_kawase_up", strip, Blending::Replace, Depth::None, 1},
  };
  for (const PipelineRow& row : target_rows) create_pipeline(device, format, row);

  // Kept as a member because every later preview pipeline is made with this same vertex module.
  p.preview_vertex_module_ = module(NodeProgram::PreviewVertex);
  // Version 0 marks the placeholder, so the first real version passed to update_preview differs
  // and replaces it.
  p.preview_version_ = ShaderVersion{std::chrono::steady_clock::now(), 0};
  // The placeholder uses the preview vertex module for its fragment stage as well.
  p.preview_pipeline_ = std::make_shared<const gpu::RenderPipeline>(
      p.make_preview_pipeline(device, p.preview_vertex_module_.get()));
  // The placeholder is never drawn: a frame shows previews only with a preview program.
  p.preview_drawn_ = true;
  p.previews_ =
      initial_buffer<PreviewInstance>(device, preview_buffer_label, initial_previews, limit);

  // A pipeline can be drawn only into targets matching its formats and sample count. This target
  // matches the node pass; frame_warm_up_ matches the blit and blur passes (one sample, no depth).
  p.node_warm_up_ =
      gpu::WarmUpTarget::create(device, format, samples, WGPUTextureFormat::Depth32Float);
  p.frame_warm_up_ = gpu::WarmUpTarget::create(device, format, 1);
  // Popped from the back, so Background is drawn ahead first and BlurUp last, one per frame over
  // ten frames. Preview is left out because preview_drawn_ tracks it.
  p.undrawn_ = {Warm::BlurUp, Warm::BlurDown, Warm::Blit, Warm::Socket,  Warm::Link,
                Warm::Symbol, Warm::Tray,     Warm::Body, Warm::Outline, Warm::Background};
  return p;
}

// Only the fragment module differs between preview pipelines; the layout, vertex module, format
// and sample count come from members.
gpu::RenderPipeline NodePipeline::make_preview_pipeline(WGPUDevice device,
                                                        WGPUShaderModule fragment) const {
  gpu::RenderPipeline made;
  create_pipeline(device, format_,
                  preview_row(&made, node_layout_.get(), preview_vertex_module_.get(), fragment,
                              sample_count_));
  return made;
}

void NodePipeline::reserve(WGPUDevice device, const GraphPrimitive& primitive) {
  // The instance buffers are bound as vertex buffers at each draw, so a replaced one needs no
  // bind group made again.
  const std::uint64_t limit = max_buffer_size_;
  for (std::size_t k = 0; k < shader_function_count; ++k) {
    InstanceBuffer& buffer = symbols_[k].instance_buffer;
    // The label is made only for a buffer that grows.
    if (primitive.symbol_variants[k].size() > buffer.max_length) {
      reserve_for(device, buffer, symbol_buffer_label(k), primitive.symbol_variants[k], limit);
    }
  }
  reserve_for(device, links_, link_buffer_label, primitive.links, limit);
  reserve_for(device, sockets_, socket_buffer_label, primitive.sockets, limit);
  reserve_for(device, previews_, preview_buffer_label, primitive.previews, limit);
  reserve_for(device, node_body_.instance_buffer, node_buffer_label, primitive.nodes, limit);
  // Only outlined bodies are uploaded to outlines_: with 3 of 50 bodies selected, the buffer needs
  // room for 3.
  const auto outlined = static_cast<std::size_t>(
      std::count_if(primitive.nodes.begin(), primitive.nodes.end(), shows_outline));
  // grow is called directly because the length is a count, not a vector reserve_for could take.
  grow(device, outlines_, outline_buffer_label, sizeof(NodeInstance), outlined,
       record_limit<NodeInstance>(limit));
}

void NodePipeline::update_preview(WGPUDevice device, const PreviewModule& preview,
                                  const ShaderVersion& version) {
  // The lookup passes frame_ and runs before the early return, so it happens on every call, not
  // only when the version changes.
  const gpu::PipelinesByText::Entry* kept = preview_pipelines_.find(preview.program, frame_);
  if (version == preview_version_) return;
  // An entry can exist without a pipeline (a program that did not compile), so both the entry and
  // its pipeline are checked.
  if (kept != nullptr && kept->pipeline) {
    preview_pipeline_ = kept->pipeline;
  } else {
    const gpu::ShaderModule fragment =
        gpu::create_shader_module(device, preview.program, "Node Hover Preview Fragment Shader");
    preview_pipeline_ =
        std::make_shared<const gpu::RenderPipeline>(make_preview_pipeline(device, fragment.get()));
    // Stored under its program text, so switching back to this program later finds it at the
    // lookup above.
    preview_pipelines_.add(std::make_shared<const std::string>(preview.program), preview_pipeline_,
                           frame_);
  }
  preview_version_ = version;
  // Makes choose_warm_up draw the new pipeline ahead once the fixed pipelines have all been drawn.
  preview_drawn_ = false;
}

void NodePipeline::choose_warm_up(const GraphPrimitive& primitive, const gpu::Context& context) {
  // Reset first, so every return path without a choice leaves no draw ahead for this frame.
  warming_ = nullptr;
  // The upcoming programs are marked in use before anything is added.
  const std::shared_ptr<const std::string>* missing = preview_pipelines_.first_missing(
      primitive.upcoming_previews, prepared_upcoming_previews, frame_);

  // Fixed pipelines come first; the preview lookup above has already run, so upcoming programs
  // stay marked even on these frames.
  if (!undrawn_.empty()) {
    warming_kind_ = undrawn_.back();
    warming_ = warm_pipeline(warming_kind_);
    undrawn_.pop_back();
    return;
  }
  if (!preview_drawn_) {
    warming_kind_ = Warm::Preview;
    warming_ = preview_pipeline_->get();
    preview_drawn_ = true;
    return;
  }
  // Null means each of the nearest upcoming programs (up to prepared_upcoming_previews) already
  // has an entry.
  if (missing == nullptr) return;
  const gpu::RenderPipeline* made = preview_pipelines_.compile_and_add(
      context, *missing, "Node Preview Shader", frame_,
      [&](WGPUShaderModule fragment) { return make_preview_pipeline(context.device(), fragment); });
  // A null result means the program did not compile; no pipeline is drawn ahead this frame.
  if (made != nullptr) {
    warming_kind_ = Warm::Preview;
    warming_ = made->get();
  }
}

WGPURenderPipeline NodePipeline::warm_pipeline(Warm warm) const {
  switch (warm) {
    case Warm::Background:
      return background_pipeline_.get();
    case Warm::Outline:
      return outline_pipeline_.get();
    case Warm::Body:
      return node_pipeline_.get();
    case Warm::Tray:
      return preview_tray_pipeline_.get();
    case Warm::Symbol:
      return symbol_pipeline_.get();
    case Warm::Link:
      return link_pipeline_.get();
    case Warm::Preview:
      return preview_pipeline_->get();
    case Warm::Socket:
      return socket_pipeline_.get();
    case Warm::Blit:
      return blit_pipeline_.get();
    case Warm::BlurDown:
      return blur_down_pipeline_.get();
    case Warm::BlurUp:
      return blur_up_pipeline_.get();
  }
  // Reached only for a value outside the enumerators; null means nothing is drawn ahead.
  return nullptr;
}

}  // namespace glint::nodes
