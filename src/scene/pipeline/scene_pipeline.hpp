#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "nodes/graph/preview_shader.hpp"
#include "platform/gpu/context.hpp"
#include "platform/gpu/handle.hpp"
#include "platform/gpu/model_buffers.hpp"
#include "platform/gpu/pipelines_by_text.hpp"
#include "platform/gpu/warm_up.hpp"
#include "platform/ui/geometry.hpp"
#include "platform/ui/shader_primitive.hpp"
#include "scene/pipeline/goal_instance.hpp"
#include "scene/pipeline/primitive.hpp"
#include "scene/pipeline/scene_framebuffer.hpp"

namespace glint::scene {

// The switches of a scene render pipeline (all off: replace, no culling, one sample, list).
struct ScenePipelineSwitches {
  bool alpha_blending = false;
  bool cull_back_faces = false;
  bool multisampled = false;  // 4 samples, with alpha to coverage
  bool triangle_strip = false;
};

// A render pipeline labelled label + " Render Pipeline" with entries `vs_main` and `fs_main`, no
// depth, counter-clockwise front faces. Alpha to coverage is on exactly when it is multisampled
// (a single-sample pipeline cannot have it).
gpu::RenderPipeline scene_render_pipeline(WGPUDevice device, WGPUPipelineLayout layout,
                                          WGPUShaderModule fragment, WGPUShaderModule vertex,
                                          std::string_view label,
                                          std::span<const WGPUVertexBufferLayout> vertex_layouts,
                                          WGPUTextureFormat format, ScenePipelineSwitches switches);

// The goal rings' per-instance vertex buffer and how many it holds.
struct GoalInstanceBuffer {
  gpu::Buffer buffer;
  std::uint32_t count = 0;
  std::uint32_t capacity = 0;
};

// A vertex buffer "Scene GoalIndex buffer" (usage vertex and copy destination) filled with the
// instances; count and capacity are their number.
GoalInstanceBuffer create_goal_instance_buffer(WGPUDevice device,
                                               std::span<const Instance> instances);

// The digit images are 32 x 32 multi-channel distance fields.
inline constexpr std::uint32_t sdf_image_size = 32;

// The pixels of a digit image (a PNG) as RGBA with opaque alpha. An image that does not decode or
// is not 32 x 32 is a broken invariant: "Invalid SDF image for " the digit ".".
std::vector<std::uint8_t> sdf_image_pixels(std::span<const std::uint8_t> png, int digit);

// The GPU side of the scene, made once per renderer: the tile layer drawn by the graph's fragment
// shader into a single-sample target, the goal rings and walkers into a 4x multisampled one, and
// both (with the numerals between them when switched on) blended into the frame inside the
// widget's rectangle.
//
// The fragment pipelines are kept by shader text, the current one with those of the texts the
// scene will change to next and the most recently used others. Each frame one pipeline that no
// frame has drawn yet is drawn once into a target of one pixel after the frame's passes, so that
// the driver compiles its code ahead of the frame that shows it (see gpu::WarmUpTarget): first the
// fixed pipelines, then the current fragment pipeline if no frame has shown it, then a pipeline
// made for the nearest upcoming text that has none.
class ScenePipeline {
 public:
  // How many fragment pipelines are kept, and how many of a primitive's upcoming texts (the
  // nearest) are prepared.
  static constexpr std::size_t kept_fragment_pipelines = 8;
  static constexpr std::size_t prepared_upcoming_shaders = 4;

  // Everything but the fragment pipeline, with 1024 x 1024 targets. The frame format is meant to
  // be an sRGB format: a linear one draws without errors but shows linear values unencoded.
  static ScenePipeline create(const gpu::Context& context, WGPUTextureFormat frame_format);

  // Uploads the frame's data (the aspect ratio from the widget bounds), takes the fragment
  // pipeline of the primitive's shader when its version differs from the one taken (the one kept
  // for its text, or one made from its module), grows the goal buffer when needed, resizes the
  // targets to the primitive's scene size (at least 1 x 1) and chooses what render draws ahead. A
  // pipeline for an upcoming text is made from a module compiled here; a text that does not
  // compile is kept without a pipeline and not tried again.
  void prepare(const Primitive& primitive, const gpu::Context& context, ui::Rectangle bounds);

  // Records the three passes: the tile layer, the walkers and rings, and the blits into the
  // frame's target inside the clip rectangle (the frame keeps its content elsewhere); none for a
  // primitive that only prepares. Then the draw ahead that prepare chose.
  void render(WGPUCommandEncoder encoder, WGPUTextureView target, ui::ClipBounds clip) const;

  // What prepare left, for inspection.
  WGPURenderPipeline fragment_pipeline() const {
    return fragment_pipeline_ ? fragment_pipeline_->get() : nullptr;
  }
  const std::optional<ShaderVersion>& fragment_version() const { return fragment_version_; }
  const gpu::PipelinesByText& fragment_pipelines() const { return fragment_pipelines_; }
  // The pipeline render draws ahead this frame, or null.
  WGPURenderPipeline warming() const { return warming_; }
  const GoalInstanceBuffer& goal_instances() const { return goals_; }
  const SceneFramebuffer& tile_layer() const { return framebuffer_; }
  const SceneFramebuffer& character_layer() const { return msaa_framebuffer_; }
  std::uint32_t characters_to_draw() const { return characters_; }
  bool numerals() const { return numerals_; }
  WGPUTextureFormat frame_format() const { return frame_format_; }

 private:
  // How a pipeline is drawn ahead: the target and bindings of the pass it is drawn in.
  enum class Pass { TileLayer, Characters, Goals, Blit, Numerals };

  ScenePipeline() = default;
  FramebufferSetup framebuffer_setup(WGPUDevice device) const;
  gpu::RenderPipeline make_fragment_pipeline(WGPUDevice device, WGPUShaderModule module) const;
  // The fragment pipeline of the frame's shader, kept or made.
  void take_fragment_pipeline(const VersionedShader& shader, WGPUDevice device);
  // Chooses the pipeline drawn ahead this frame, making one for an upcoming text if it comes to
  // that.
  void choose_warm_up(const Primitive& primitive, const gpu::Context& context);
  WGPURenderPipeline pass_pipeline(Pass pass) const;
  // The frame's passes: the two layers, then their blits into the frame; and the draw ahead.
  void render_layers(WGPUCommandEncoder encoder) const;
  void render_blits(WGPUCommandEncoder encoder, WGPUTextureView target, ui::ClipBounds clip) const;
  void render_warm_up(WGPUCommandEncoder encoder) const;

  gpu::Buffer quad_vertices_;
  gpu::Buffer quad_indices_;
  gpu::Buffer uniform_buffer_;
  gpu::Buffer literal_buffer_;
  gpu::Buffer bone_buffer_;
  gpu::ModelBuffers character_;
  GoalInstanceBuffer goals_;

  gpu::ShaderModule scene_vertex_;
  gpu::BindGroupLayout uniform_layout_;
  gpu::BindGroup uniform_bind_group_;
  gpu::PipelineLayout render_layout_;

  gpu::RenderPipeline character_pipeline_;
  gpu::RenderPipeline goal_pipeline_;
  gpu::RenderPipeline blit_pipeline_;
  gpu::RenderPipeline numerals_pipeline_;
  std::shared_ptr<const gpu::RenderPipeline> fragment_pipeline_;
  std::optional<ShaderVersion> fragment_version_;
  gpu::PipelinesByText fragment_pipelines_{kept_fragment_pipelines};

  gpu::Sampler blit_sampler_;
  gpu::BindGroupLayout blit_layout_;
  gpu::Texture zero_texture_;
  gpu::Texture one_texture_;
  gpu::TextureView zero_view_;
  gpu::TextureView one_view_;
  gpu::Sampler sdf_sampler_;
  gpu::BindGroupLayout numeral_layout_;
  gpu::BindGroup numerals_bind_group_;

  SceneFramebuffer framebuffer_;
  SceneFramebuffer msaa_framebuffer_;

  // Targets of one pixel in the formats of the tile layer, the walkers' layer and the frame.
  gpu::WarmUpTarget tile_warm_up_;
  gpu::WarmUpTarget character_warm_up_;
  gpu::WarmUpTarget frame_warm_up_;
  // The fixed pipelines that no frame has drawn yet, the next to draw ahead last.
  std::vector<Pass> undrawn_;
  // Whether the current fragment pipeline has been drawn.
  bool fragment_drawn_ = false;
  // The prepares so far: the entries of the fragment pipelines are marked with it.
  std::uint64_t frame_ = 0;
  // The draw ahead of this frame: the pipeline (null for none) and its pass.
  WGPURenderPipeline warming_ = nullptr;
  Pass warming_pass_ = Pass::TileLayer;

  std::uint32_t characters_ = 1;
  WGPUTextureFormat frame_format_ = WGPUTextureFormat::Undefined;
  bool other_view_formats_ = false;
  bool numerals_ = false;
  bool shown_ = true;
};

}  // namespace glint::scene
