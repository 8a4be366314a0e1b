#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "nodes/graph/preview_shader.hpp"
#include "platform/gpu/context.hpp"
#include "platform/gpu/handle.hpp"
#include "platform/gpu/model_buffers.hpp"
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
class ScenePipeline {
 public:
  // Everything but the fragment pipeline, with 1024 x 1024 targets. The frame format is meant to
  // be an sRGB format: a linear one draws without errors but shows linear values unencoded.
  static ScenePipeline create(const gpu::Context& context, WGPUTextureFormat frame_format);

  // Uploads the frame's data (the aspect ratio from the widget bounds), rebuilds the fragment
  // pipeline when the primitive's shader version differs from the built one, grows the goal
  // buffer when needed and resizes the targets to the primitive's scene size (at least 1 x 1).
  void prepare(const Primitive& primitive, WGPUDevice device, WGPUQueue queue,
               ui::Rectangle bounds);

  // Records the three passes: the tile layer, the walkers and rings, and the blits into the
  // frame's target inside the clip rectangle (the frame keeps its content elsewhere).
  void render(WGPUCommandEncoder encoder, WGPUTextureView target, ui::ClipBounds clip) const;

  // What prepare left, for inspection.
  WGPURenderPipeline fragment_pipeline() const { return fragment_pipeline_.get(); }
  const std::optional<ShaderVersion>& fragment_version() const { return fragment_version_; }
  const GoalInstanceBuffer& goal_instances() const { return goals_; }
  const SceneFramebuffer& tile_layer() const { return framebuffer_; }
  const SceneFramebuffer& character_layer() const { return msaa_framebuffer_; }
  std::uint32_t characters_to_draw() const { return characters_; }
  bool numerals() const { return numerals_; }
  WGPUTextureFormat frame_format() const { return frame_format_; }

 private:
  ScenePipeline() = default;
  FramebufferSetup framebuffer_setup(WGPUDevice device) const;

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
  gpu::RenderPipeline fragment_pipeline_;
  std::optional<ShaderVersion> fragment_version_;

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

  std::uint32_t characters_ = 1;
  WGPUTextureFormat frame_format_ = WGPUTextureFormat::Undefined;
  bool other_view_formats_ = false;
  bool numerals_ = false;
};

}  // namespace glint::scene
