// The node view's frame: the uploads of `prepare` and the passes of `render`.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "node_view/pipeline/graph_primitive.hpp"
#include "node_view/pipeline/node_pipeline.hpp"
#include "node_view/pipeline/node_uniforms.hpp"
#include "node_view/pipeline/preview_compiler.hpp"
#include "node_view/pipeline/vertex_data.hpp"

namespace glint::nodes {
namespace {

using gpu::to_wgpu;

// A buffer binding of the whole buffer.
constexpr std::uint64_t whole_size = UINT64_MAX;

// Writes at offset 0 and overwrites the buffer from its start. The caller must keep size_bytes
// within the buffer's size; upload trims the span to make sure of this.
template <class T>
void write(WGPUQueue queue, WGPUBuffer buffer, std::span<const T> records) {
  wgpuQueueWriteBuffer(queue, buffer, 0, records.data(), records.size_bytes());
}

// Writes as many of the records as the buffer holds; false when some did not fit.
template <class T>
bool upload(WGPUQueue queue, InstanceBuffer& buffer, std::span<const T> records) {
  // Example: capacity 32768 and 40000 link segments. The first 32768 are written, length becomes
  // 32768, and the call returns false. An empty span writes nothing and sets length to 0.
  const std::span<const T> fitting = records.first(std::min(records.size(), buffer.max_length));
  // The draws use length as their instance count, so records beyond it are never drawn and stale
  // records past it are ignored.
  buffer.length = fitting.size();
  write(queue, buffer.buffer.get(), fitting);
  return fitting.size() == records.size();
}

}  // namespace

std::string to_string(const TooManyInstancesError&) { return "TooManyInstancesError"; }

// The levels run from 0 to levels − 1. Each level is blurred down into the next one, then back up
// in reverse order, making 2·(levels − 1) passes. Example: 3 levels gives Down 0→1, Down 1→2, Up
// 2→1, Up 1→0. With one level or none there are no passes.
InlineVec<BlurPass, 16> blur_passes(std::uint32_t levels) {
  InlineVec<BlurPass, 16> passes;
  if (levels <= 1) return passes;
  const std::uint32_t last = levels - 1;
  for (std::uint32_t i = 0; i < last; ++i) passes.push_back({BlurPass::Down, i, i + 1});
  // last is at least 1 here, so the unsigned counter stops at 0 without wrapping around.
  for (std::uint32_t k = last; k >= 1; --k) passes.push_back({BlurPass::Up, k, k - 1});
  return passes;
}

// Turns a logical size into device pixels by rounding. Example: 100.4 at scale 1.5 gives 150.6,
// which rounds to 151.
std::uint32_t physical_pixels(float logical, float scale_factor) {
  const float pixels = std::round(logical * scale_factor);
  // Written as a negation so that NaN, zero and negative sizes all give 0.
  if (!(pixels > 0.0f)) return 0;
  // 2^32 is exactly representable as a float; values at or above it would not fit in the cast, so
  // they clamp to the largest uint32.
  if (pixels >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(pixels);
}

void NodePipeline::prepare(const GraphPrimitive& primitive, const gpu::Context& context,
                           ui::Rectangle bounds, ui::Viewport viewport) {
  WGPUDevice device = context.device();
  WGPUQueue queue = context.queue();
  ++frame_;
  shown_ = primitive.shown;
  // Runs before the uploads, which write into whatever buffers it leaves and trim the records to
  // their capacity.
  reserve(device, primitive);
  // The Result is true only when every list fitted its buffer.
  const bool written = static_cast<bool>(
      update_node_buffers(queue, primitive.symbol_variants, primitive.nodes, primitive.links,
                          primitive.sockets, primitive.previews));
  // Dropped link segments were cut off on the CPU before upload, so they count as an overflow even
  // when every buffer held its list.
  const bool fitted = written && primitive.dropped_link_segments == 0;
  // Said once when the graph outgrows what the device holds, and again only after it has fitted
  // once more.
  if (!fitted && !instance_overflow_logged_) {
    // Picks the symbol kind with the most instances to report; on a tie the lower kind wins.
    std::size_t kind = 0;
    for (std::size_t k = 1; k < shader_function_count; ++k) {
      if (primitive.symbol_variants[k].size() > primitive.symbol_variants[kind].size()) kind = k;
    }
    spdlog::warn(
        "Too many nodes or link segments: the node view draws what fits (nodes {} of {}, link "
        "segments {} of {}, sockets {} of {}, previews {} of {}, symbols of one kind {} of {}; "
        "a buffer holds at most {} bytes on this device)",
        node_body_.instance_buffer.length, primitive.nodes.size(), links_.length,
        primitive.links.size() + primitive.dropped_link_segments, sockets_.length,
        primitive.sockets.size(), previews_.length, primitive.previews.size(),
        symbols_[kind].instance_buffer.length, primitive.symbol_variants[kind].size(),
        max_buffer_size_);
  }
  // Holds this frame's overflow state, so the warning comes back after the graph has fitted for at
  // least one frame.
  instance_overflow_logged_ = !fitted;

  resize(device, physical_pixels(bounds.width, viewport.scale_factor),
         physical_pixels(bounds.height, viewport.scale_factor));

  // scale is the reciprocal of zoom, so zoom 2 gives 0.5. Bounds of 800 by 600 give an aspect
  // ratio of about 1.333.
  const Uniforms uniforms{.scale = 1.0f / primitive.zoom,
                          .aspect_ratio = bounds.width / bounds.height,
                          .offset = primitive.pan,
                          .mouse_position = primitive.mouse_position,
                          .inspector_uvs_fixed = primitive.inspector_uvs_strong,
                          .inspector_uvs_hover = primitive.inspector_uvs_soft,
                          .time = primitive.time};
  wgpuQueueWriteBuffer(queue, uniform_buffer_.get(), 0, &uniforms, sizeof uniforms);

  // The preview is updated only when a compiled shader exists; otherwise the pipeline keeps its
  // previous preview program.
  if (primitive.preview_shader && primitive.preview_shader->shader) {
    update_preview(device, *primitive.preview_shader->shader, primitive.preview_shader->version);
  }

  std::span<const float> literals = primitive.literals;
  // Extra slots are cut off instead of growing the buffer. Unlike the instance warning, nothing
  // here sets the flag back, so this warning is logged only once.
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
  choose_warm_up(primitive, context);
}

// Every list is uploaded even after one has overflowed, so each draws the part that fits. The &=
// operator does not short-circuit, so no upload is skipped.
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
  // The outlines of the bodies drawn, of those whose outline shows.
  outlined_.clear();
  // Only bodies that were actually uploaded are considered, so a node past the buffer's capacity
  // gets no outline either.
  for (const NodeInstance& node : nodes.first(node_body_.instance_buffer.length)) {
    if (shows_outline(node)) outlined_.push_back(node);
  }
  // The outline list has its own buffer and can overflow on its own.
  fitted &= upload(queue, outlines_, std::span<const NodeInstance>(outlined_));
  if (!fitted) return Err(TooManyInstancesError{});
  return Ok{};
}

// Recording order: node pass, warm-up, then blur and blit. While the view is not shown, only the
// warm-up is recorded, so pipelines can be prepared before the first visible frame.
bool NodePipeline::render(WGPUTextureView target, WGPUCommandEncoder encoder, ClipRect clip) const {
  // The draw ahead goes between the node pass and the passes that read its result: the driver
  // compiles it while its other threads rasterise the nodes.
  if (shown_) render_node_pass(encoder);
  if (warming_ != nullptr) render_warm_up(encoder);
  if (shown_) render_blur_and_blit(target, encoder, clip);
  return true;
}

// Warms up one pipeline by drawing a single triangle with it: 3 vertices or indices and 1
// instance. The blit and blur kinds draw into the frame warm-up pass; every other kind uses the
// node warm-up pass with the node uniforms bound.
void NodePipeline::render_warm_up(WGPUCommandEncoder encoder) const {
  const bool node_pass = warming_kind_ != Warm::Blit && warming_kind_ != Warm::BlurDown &&
                         warming_kind_ != Warm::BlurUp;
  gpu::RenderPassEncoder pass = (node_pass ? node_warm_up_ : frame_warm_up_).begin(encoder);
  WGPURenderPassEncoder p = pass.get();
  wgpuRenderPassEncoderSetPipeline(p, warming_);
  auto model = [p](const gpu::ModelBuffers& model, const InstanceBuffer& instances) {
    wgpuRenderPassEncoderSetVertexBuffer(p, 0, model.vertex_buffer.get(), 0, whole_size);
    wgpuRenderPassEncoderSetVertexBuffer(p, 1, instances.buffer.get(), 0, whole_size);
    wgpuRenderPassEncoderSetIndexBuffer(p, model.index_buffer.get(), WGPUIndexFormat::Uint32, 0,
                                        whole_size);
    wgpuRenderPassEncoderDrawIndexed(p, 3, 1, 0, 0, 0);
  };
  auto strip = [p](WGPUBuffer vertices, const InstanceBuffer* instances) {
    wgpuRenderPassEncoderSetVertexBuffer(p, 0, vertices, 0, whole_size);
    if (instances != nullptr) {
      wgpuRenderPassEncoderSetVertexBuffer(p, 1, instances->buffer.get(), 0, whole_size);
    }
    wgpuRenderPassEncoderDraw(p, 3, 1, 0, 0);
  };
  // Node-pass pipelines read the uniforms from group 0. The blit and blur kinds bind their own
  // group in the switch below.
  if (node_pass) wgpuRenderPassEncoderSetBindGroup(p, 0, uniform_bind_group_.get(), 0, nullptr);
  switch (warming_kind_) {
    case Warm::Background:
      strip(quad_buffer_.get(), nullptr);
      break;
    case Warm::Outline:
    case Warm::Body:
      model(node_body_.model_buffers, node_body_.instance_buffer);
      break;
    case Warm::Tray:
      // The tray model is drawn with the body instances, just as the real tray draw is.
      model(preview_tray_, node_body_.instance_buffer);
      break;
    case Warm::Symbol:
      // The first kind's buffers stand in for every symbol kind, because all kinds share one
      // symbol pipeline.
      model(symbols_[0].model_buffers, symbols_[0].instance_buffer);
      break;
    case Warm::Link:
      strip(ring_buffer_.get(), &links_);
      break;
    case Warm::Preview:
      strip(quad_buffer_.get(), &previews_);
      break;
    case Warm::Socket:
      strip(quad_buffer_.get(), &sockets_);
      break;
    case Warm::Blit:
      wgpuRenderPassEncoderSetBindGroup(p, 0, blit_bind_group_.get(), 0, nullptr);
      strip(quad_buffer_.get(), nullptr);
      break;
    case Warm::BlurDown:
    case Warm::BlurUp:
      wgpuRenderPassEncoderSetBindGroup(p, 0, blur_bind_groups_[0].get(), 0, nullptr);
      strip(quad_buffer_.get(), nullptr);
      break;
  }
  wgpuRenderPassEncoderEnd(p);
}

void NodePipeline::render_node_pass(WGPUCommandEncoder encoder) const {
  {
    // Colour is cleared to transparent black, so wherever nothing is drawn the widget stays clear.
    // The multisampled image is resolved into the resolve view.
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
    // When the background is off, the transparent clear remains between the nodes.
    if (background_enabled_) {
      wgpuRenderPassEncoderSetPipeline(p, background_pipeline_.get());
      wgpuRenderPassEncoderSetVertexBuffer(p, 0, quad_buffer_.get(), 0, whole_size);
      wgpuRenderPassEncoderDraw(p, 4, 1, 0, 0);
    }

    // Draws every index of the model once per uploaded instance. A length of 0 issues a draw with
    // no instances.
    auto draw_model = [p](const gpu::ModelBuffers& model, const InstanceBuffer& instances) {
      wgpuRenderPassEncoderSetVertexBuffer(p, 0, model.vertex_buffer.get(), 0, whole_size);
      wgpuRenderPassEncoderSetVertexBuffer(p, 1, instances.buffer.get(), 0, whole_size);
      wgpuRenderPassEncoderSetIndexBuffer(p, model.index_buffer.get(), WGPUIndexFormat::Uint32, 0,
                                          whole_size);
      wgpuRenderPassEncoderDrawIndexed(p, model.indices,
                                       static_cast<std::uint32_t>(instances.length), 0, 0, 0);
    };
    const InstanceBuffer& bodies = node_body_.instance_buffer;
    // Outlines are drawn before the bodies they surround.
    if (outlines_.length != 0) {
      wgpuRenderPassEncoderSetPipeline(p, outline_pipeline_.get());
      draw_model(node_body_.model_buffers, outlines_);
    }
    wgpuRenderPassEncoderSetPipeline(p, node_pipeline_.get());
    draw_model(node_body_.model_buffers, bodies);
    // The trays the previews open out of, under the bodies.
    wgpuRenderPassEncoderSetPipeline(p, preview_tray_pipeline_.get());
    // One tray is drawn per body instance, from the same records.
    draw_model(preview_tray_, bodies);

    wgpuRenderPassEncoderSetPipeline(p, symbol_pipeline_.get());
    // Only the buffers change between kinds; kinds with no instances are skipped.
    for (const DrawBuffers& symbol : symbols_) {
      if (symbol.instance_buffer.length != 0)
        draw_model(symbol.model_buffers, symbol.instance_buffer);
    }

    // A non-indexed draw of vertex_count vertices per instance. With no instances, it does not
    // even set the pipeline.
    auto draw_strips = [p](WGPURenderPipeline pipeline, WGPUBuffer vertices,
                           std::uint32_t vertex_count, const InstanceBuffer& instances) {
      if (instances.length == 0) return;
      wgpuRenderPassEncoderSetPipeline(p, pipeline);
      wgpuRenderPassEncoderSetVertexBuffer(p, 0, vertices, 0, whole_size);
      wgpuRenderPassEncoderSetVertexBuffer(p, 1, instances.buffer.get(), 0, whole_size);
      wgpuRenderPassEncoderDraw(p, vertex_count, static_cast<std::uint32_t>(instances.length), 0,
                                0);
    };
    // Each link segment is drawn as ring_vertex_count vertices from the ring strip.
    draw_strips(link_pipeline_.get(), ring_buffer_.get(), ring_vertex_count, links_);
    // The previews blend over what lies behind them and write no depth. The sockets come after
    // them: a socket's square writes depth where its disc is transparent too, and would hide the
    // part of a preview under it.
    draw_strips(preview_pipeline_->get(), quad_buffer_.get(), 4, previews_);
    draw_strips(socket_pipeline_.get(), quad_buffer_.get(), 4, sockets_);
    wgpuRenderPassEncoderEnd(p);
  }
}

// Optionally blurs down and up through the mip levels, then blits the result into the frame
// target. Each blur pass reads level source through its bind group and writes level target. The
// final blit loads the target, so what the frame already holds stays under the node view.
void NodePipeline::render_blur_and_blit(WGPUTextureView target, WGPUCommandEncoder encoder,
                                        ClipRect clip) const {
  // The mip views plus one more level. Example: 4 mip views give 5 levels and 8 blur passes.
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
  // The viewport maps the full-screen quad onto the widget's clip rectangle only, leaving the rest
  // of the target untouched.
  wgpuRenderPassEncoderSetViewport(pass.get(), clip.x, clip.y, clip.width, clip.height, 0.0f, 1.0f);
  wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, blit_bind_group_.get(), 0, nullptr);
  wgpuRenderPassEncoderSetPipeline(pass.get(), blit_pipeline_.get());
  wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 0, quad_buffer_.get(), 0, whole_size);
  wgpuRenderPassEncoderDraw(pass.get(), 4, 1, 0, 0);
  wgpuRenderPassEncoderEnd(pass.get());
}

}  // namespace glint::nodes
