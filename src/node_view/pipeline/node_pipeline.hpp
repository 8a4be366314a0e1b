#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/inline_vec.hpp"
#include "core/result.hpp"
#include "node_view/pipeline/instance_buffer.hpp"
#include "node_view/pipeline/instances.hpp"
#include "nodes/graph/elements/shader_function.hpp"
#include "nodes/graph/preview_shader.hpp"
#include "platform/gpu/context.hpp"
#include "platform/gpu/pipelines_by_text.hpp"
#include "platform/gpu/warm_up.hpp"
#include "platform/ui/shader_primitive.hpp"

namespace glint::nodes {

struct GraphPrimitive;

// A list of instances did not fit its instance buffer (the part that fits was written).
struct TooManyInstancesError {
  bool operator==(const TooManyInstancesError&) const = default;
};
std::string to_string(const TooManyInstancesError&);

// The clip rectangle of a frame, physical pixels as floats.
struct ClipRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

// One pass of the blur: it reads mip level `source` (through blur bind group `source`) and
// renders into mip level `target`.
struct BlurPass {
  enum Direction { Down, Up };
  Direction direction;
  std::uint32_t source;
  std::uint32_t target;
  bool operator==(const BlurPass&) const = default;
};
// The blur over a chain of `levels` mip levels: down 0 → 1 → … → L, then up L → … → 0, so the
// blurred image ends in level 0. Nothing for a single level.
InlineVec<BlurPass, 16> blur_passes(std::uint32_t levels);

// The GPU side of the node graph view, made once per renderer on its first node graph frame and
// kept for the renderer's life: every shader module, buffer, model, render target, sampler, bind
// group and pipeline of the view (an instance buffer is replaced by a larger one when the graph
// outgrows it). Each frame it takes the frame's instances and uniforms (`prepare`) and records
// the view's passes into the frame (`render`): the nodes into a 4× multisampled target resolved
// into a mip-mapped texture, an optional dual-Kawase blur over that chain, and a blit of the
// result into the widget's clip rectangle.
//
// The preview pipelines are kept by preview program, the current one with those of the programs
// the editor will change to next and the most recently used others. Each frame one pipeline that
// no frame has drawn yet is drawn once into a target of one pixel after the frame's passes, so
// that the driver compiles its code ahead of the frame that shows it (see gpu::WarmUpTarget):
// first the fixed pipelines, then the current preview pipeline if no frame has drawn it, then a
// pipeline made for the nearest upcoming program that has none.
class NodePipeline {
 public:
  // How many preview pipelines are kept, and how many of a primitive's upcoming programs (the
  // nearest) are prepared.
  static constexpr std::size_t kept_preview_pipelines = 8;
  static constexpr std::size_t prepared_upcoming_previews = 4;

  // The instance buffers at their initial capacities, the render targets at 1 × 1. The
  // background's per-sample varyings are interpolated per sample on a Core device and at the
  // pixel centre at the Compatibility level (which has no per-sample interpolation). The instance
  // buffers grow up to the device's largest buffer, or up to `max_buffer_size` bytes when that is
  // smaller.
  static NodePipeline create(const gpu::Context& context, WGPUTextureFormat format);
  static NodePipeline create(const gpu::Context& context, WGPUTextureFormat format,
                             std::uint64_t max_buffer_size);

  NodePipeline(NodePipeline&&) noexcept;
  NodePipeline& operator=(NodePipeline&&) noexcept;
  ~NodePipeline();

  // The frame's uploads: instances (an instance buffer too small for its list is first replaced
  // by a larger one; of a list beyond the largest buffer the device allows, or of links the list
  // has no room for, what fits is drawn, and a warning with the real counts is logged the first
  // frame it happens), the target size from the bounds and scale factor, the uniforms, the
  // preview pipeline when the preview program's version changed, the literals and the two
  // switches; then what render draws ahead. A pipeline for an upcoming preview program is made
  // from a module compiled here; a program that does not compile is kept without a pipeline and
  // not tried again.
  void prepare(const GraphPrimitive& primitive, const gpu::Context& context, ui::Rectangle bounds,
               ui::Viewport viewport);

  // Writes each list at the start of its buffer, as much of it as the buffer holds, and records
  // the length written; TooManyInstancesError when a list did not fit whole. The outline list is
  // the bodies written whose outline shows.
  Result<Ok, TooManyInstancesError> update_node_buffers(
      WGPUQueue queue,
      const std::array<std::vector<SymbolInstance>, shader_function_count>& symbols,
      std::span<const NodeInstance> nodes, std::span<const LinkInstance> links,
      std::span<const SocketInstance> sockets, std::span<const PreviewInstance> previews);

  // Remakes the three targets, the mip views and the bind groups that read them when the size
  // differs from the current one. A zero width or height makes 1-pixel targets.
  void resize(WGPUDevice device, std::uint32_t width, std::uint32_t height);

  // Takes the preview pipeline of another version than the one taken: the one kept for its
  // program, or one made with a module of its own, "Node Hover Preview Fragment Shader", from the
  // compiled preview program (validated when it was compiled, so making it again cannot fail).
  void update_preview(WGPUDevice device, const PreviewModule& preview,
                      const ShaderVersion& version);

  // Records the passes (none for a primitive that only prepares), then the draw ahead that
  // prepare chose; always succeeds (device errors go to the GPU error log).
  bool render(WGPUTextureView target, WGPUCommandEncoder encoder, ClipRect clip) const;

  // What the frame works with, for diagnostics and tests.
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  WGPUTexture depth_texture() const { return depth_texture_.get(); }
  WGPUTexture msaa_texture() const { return msaa_texture_.get(); }
  WGPUTexture resolve_texture() const { return resolve_texture_.get(); }
  WGPUTextureView resolve_view() const { return resolve_view_.get(); }
  // One view per mip level of the resolve texture from level 1 on.
  std::span<const gpu::TextureView> mip_views() const { return mip_views_; }
  std::size_t blur_bind_group_count() const { return blur_bind_groups_.size(); }
  const ShaderVersion& preview_version() const { return preview_version_; }
  WGPURenderPipeline preview_pipeline() const { return preview_pipeline_->get(); }
  const gpu::PipelinesByText& preview_pipelines() const { return preview_pipelines_; }
  // The pipeline render draws ahead this frame, or null.
  WGPURenderPipeline warming() const { return warming_; }
  bool blur_enabled() const { return blur_enabled_; }
  bool background_enabled() const { return background_enabled_; }
  const std::array<DrawBuffers, shader_function_count>& symbols() const { return symbols_; }
  const DrawBuffers& node_bodies() const { return node_body_; }
  const InstanceBuffer& links() const { return links_; }
  const InstanceBuffer& sockets() const { return sockets_; }
  const InstanceBuffer& previews() const { return previews_; }
  // The bodies of the last upload whose outline shows, in their order.
  const InstanceBuffer& outlines() const { return outlines_; }

 private:
  // The pipelines drawn ahead, each with the bindings it is drawn with.
  enum class Warm {
    Background,
    Outline,
    Body,
    Tray,
    Symbol,
    Link,
    Preview,
    Socket,
    Blit,
    BlurDown,
    BlurUp
  };

  NodePipeline() = default;
  gpu::RenderPipeline make_preview_pipeline(WGPUDevice device, WGPUShaderModule fragment) const;
  // Chooses the pipeline drawn ahead this frame, making one for an upcoming program if it comes
  // to that.
  void choose_warm_up(const GraphPrimitive& primitive, const gpu::Context& context);
  WGPURenderPipeline warm_pipeline(Warm warm) const;
  // The frame's passes: the nodes into the multisampled target, then the blur and the blit.
  void render_node_pass(WGPUCommandEncoder encoder) const;
  void render_blur_and_blit(WGPUTextureView target, WGPUCommandEncoder encoder,
                            ClipRect clip) const;
  void render_warm_up(WGPUCommandEncoder encoder) const;
  // What reads the resolve texture, remade with it: a view of each mip level from 1 on, the blur
  // bind groups (level 0, then each mip view) and the blit bind group.
  void make_mip_views();
  void make_blur_bind_groups(WGPUDevice device);
  void make_blit_bind_group(WGPUDevice device);
  WGPUTextureView level_view(std::uint32_t level) const;
  // Grows every instance buffer that is too small for its list of the frame, as far as the
  // buffer size limit allows.
  void reserve(WGPUDevice device, const GraphPrimitive& primitive);

  std::vector<gpu::TextureView> mip_views_;
  std::vector<gpu::BindGroup> blur_bind_groups_;
  gpu::Texture msaa_texture_;
  gpu::TextureView msaa_view_;
  gpu::Texture resolve_texture_;
  gpu::TextureView resolve_view_;
  gpu::Texture depth_texture_;
  gpu::TextureView depth_view_;
  ShaderVersion preview_version_;
  std::shared_ptr<const gpu::RenderPipeline> preview_pipeline_;
  gpu::PipelinesByText preview_pipelines_{kept_preview_pipelines};
  gpu::RenderPipeline node_pipeline_;
  gpu::RenderPipeline symbol_pipeline_;
  gpu::RenderPipeline outline_pipeline_;
  gpu::RenderPipeline preview_tray_pipeline_;
  gpu::RenderPipeline link_pipeline_;
  gpu::RenderPipeline background_pipeline_;
  gpu::RenderPipeline socket_pipeline_;
  gpu::RenderPipeline blit_pipeline_;
  gpu::RenderPipeline blur_down_pipeline_;
  gpu::RenderPipeline blur_up_pipeline_;
  gpu::BindGroupLayout uniform_layout_;
  gpu::BindGroup uniform_bind_group_;
  gpu::Buffer uniform_buffer_;
  gpu::Buffer literals_buffer_;
  gpu::Buffer quad_buffer_;
  std::array<DrawBuffers, shader_function_count> symbols_;
  DrawBuffers node_body_;
  gpu::ModelBuffers preview_tray_;
  gpu::Buffer ring_buffer_;
  InstanceBuffer links_;
  InstanceBuffer sockets_;
  gpu::BindGroupLayout blit_layout_;
  gpu::BindGroup blit_bind_group_;
  gpu::Sampler blit_sampler_;
  gpu::BindGroupLayout blur_layout_;
  gpu::Sampler blur_sampler_;
  gpu::PipelineLayout node_layout_;
  gpu::ShaderModule preview_vertex_module_;
  InstanceBuffer previews_;
  InstanceBuffer outlines_;
  // The records of `outlines_` as the last upload wrote them, kept for their storage.
  std::vector<NodeInstance> outlined_;
  // Targets of one pixel in the formats of the node pass and of the blur and blit passes.
  gpu::WarmUpTarget node_warm_up_;
  gpu::WarmUpTarget frame_warm_up_;
  // The fixed pipelines not drawn ahead yet, the next last.
  std::vector<Warm> undrawn_;
  // Whether the current preview pipeline has been drawn ahead or by a frame.
  bool preview_drawn_ = false;
  // The prepares so far: the entries of the preview pipelines are marked with it.
  std::uint64_t frame_ = 0;
  // The draw ahead of this frame: the pipeline (null for none) and its bindings.
  WGPURenderPipeline warming_ = nullptr;
  Warm warming_kind_ = Warm::Background;
  bool shown_ = true;
  std::uint64_t max_buffer_size_ = 0;
  std::uint32_t width_ = 1;
  std::uint32_t height_ = 1;
  WGPUTextureFormat format_ = WGPUTextureFormat::Undefined;
  std::uint32_t sample_count_ = 4;
  bool blur_enabled_ = false;
  bool background_enabled_ = true;
  bool literal_overflow_logged_ = false;
  bool instance_overflow_logged_ = false;
};

// Whether the white outline drawn before the bodies shows around this body or menu entry: only
// when it is pushed out (selected) or the body is lifted off it (menu). Otherwise the outline has
// the body's own triangles at the body's own depth, and the body drawn after it covers every
// sample the outline covered, so the frame is the same without it; the outline pass would cost
// as much as the bodies themselves.
inline bool shows_outline(const NodeInstance& node) {
  return !(node.selected == 0.0f && node.menu == 0.0f);
}

// The physical size of a widget: each side × the scale factor, rounded half away from zero and
// saturated to 32 bits (negative and NaN give 0).
std::uint32_t physical_pixels(float logical, float scale_factor);

}  // namespace glint::nodes
