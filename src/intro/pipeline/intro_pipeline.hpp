#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "character/skeleton.hpp"
#include "intro/pipeline/tube_uniforms.hpp"
#include "intro/pipeline/vector_math.hpp"
#include "platform/gpu/context.hpp"
#include "platform/gpu/handle.hpp"
#include "platform/gpu/model_buffers.hpp"
#include "platform/ui/shader_primitive.hpp"
#include "scene/pipeline/scene_wgsl.hpp"
#include "scene/pipeline/uniforms.hpp"

namespace glint::intro {

// 1,024 strands of 64 segments: one strand per invocation of 2 x 2 workgroups of 16 x 16.
inline constexpr std::uint32_t segments_per_strand = 64;
inline constexpr std::uint32_t strand_count = 1024;
inline constexpr std::uint32_t segment_count = strand_count * segments_per_strand;
inline constexpr std::uint32_t compute_workgroups_x = 2;
inline constexpr std::uint32_t compute_workgroups_y = 2;
// The storage buffer of the segments.
inline constexpr std::uint64_t instance_buffer_size = 8'388'608;
// The ring of an eight-sided tube as a triangle strip: nine pairs, the last closing the first.
inline constexpr std::uint32_t tube_ring_vertices = 18;
// Room for 16 characters of seven bones.
inline constexpr std::uint64_t bone_buffer_size = 1'792;

// One tube segment as the compute shader writes it (the WGSL `Instance`): two end frames, each a
// centre, a normal and a bitangent, a colour and the tube's radius.
struct TubeSegment {
  Vec3 start_position;
  float pad0;
  Vec3 start_normal;
  float pad1;
  Vec3 start_bitangent;
  float pad2;
  Vec3 end_position;
  float pad3;
  Vec3 end_normal;
  float pad4;
  Vec3 end_bitangent;
  float pad5;
  Vec3 colour;
  float radius;
};
static_assert(sizeof(TubeSegment) == 112);
static_assert(offsetof(TubeSegment, end_position) == 48);
static_assert(offsetof(TubeSegment, radius) == 108);
static_assert(std::uint64_t(segment_count) * sizeof(TubeSegment) <= instance_buffer_size);

// The WGSL of the intro's modules, each joined from its pieces: the scene prelude (with the
// varyings interpolated as given) before the character and blit programs; the tube header before
// the tube programs, with the scene's lighting functions between it and the render program.
std::string character_vertex_wgsl(scene::Interpolation interpolation);
std::string character_fragment_wgsl(scene::Interpolation interpolation);
std::string tube_render_wgsl();
std::string tube_compute_wgsl();

// Why the device cannot draw the tubes, if it cannot: their vertex shader reads the segments from
// a storage buffer, which needs at least one storage buffer in the vertex stage.
std::optional<std::string> vertex_storage_shortfall(std::uint32_t max_storage_buffers_in_vertex);

// The GPU side of the intro, made once per renderer. Every frame a compute pass regenerates the
// tube segments, a 4x multisampled pass draws them and the character (both windings) into targets
// of the frame's physical size, and a last pass stretches the resolved image over the widget's
// rectangle of the frame.
class IntroPipeline {
 public:
  // Everything, with 1 x 1 targets in the frame's format. A device that offers no storage buffer
  // to vertex shaders cannot draw the intro: fatal, with the reason.
  static IntroPipeline create(const gpu::Context& context, WGPUTextureFormat surface_format);

  // The 144 bytes of the tube uniforms.
  void write_tube_uniforms(WGPUQueue queue, const TubeUniforms& uniforms) const;

  // Recreates the three targets when the frame's physical size differs from theirs, and writes
  // the character's uniforms and bones.
  void update(WGPUDevice device, WGPUQueue queue, const scene::Uniforms& uniforms,
              std::span<const Bone, bone_count> bones, std::uint32_t width, std::uint32_t height);

  // Records the compute pass, the tube and character pass and the copy into the frame's target
  // inside `clip` (physical pixels; the frame keeps its content elsewhere).
  void render(WGPUTextureView target, WGPUCommandEncoder encoder, ui::ClipBounds clip) const;

  // What update left, for inspection.
  std::uint32_t target_width() const { return target_width_; }
  std::uint32_t target_height() const { return target_height_; }
  WGPUTexture depth_texture() const { return depth_.get(); }
  WGPUTexture msaa_texture() const { return msaa_.get(); }
  WGPUTexture resolve_texture() const { return resolve_.get(); }
  WGPUBindGroup blit_bind_group() const { return blit_bind_group_.get(); }

 private:
  IntroPipeline() = default;
  void create_targets(WGPUDevice device, std::uint32_t width, std::uint32_t height);
  // "Intro Blit Bind Group": the resolve target's view and the blit sampler.
  void make_blit_bind_group(WGPUDevice device);

  WGPUTextureFormat surface_format_ = WGPUTextureFormat::Undefined;

  gpu::ModelBuffers character_;
  gpu::Buffer reverse_indices_;
  gpu::Buffer uniform_buffer_;
  gpu::Buffer bone_buffer_;
  gpu::Buffer ring_vertices_;
  gpu::Buffer tube_uniform_buffer_;
  gpu::Buffer instance_buffer_;
  gpu::Buffer quad_vertices_;

  gpu::BindGroupLayout bind_group_layout_;
  gpu::BindGroup bind_group_;
  gpu::RenderPipeline character_pipeline_;
  gpu::ComputePipeline compute_pipeline_;
  gpu::RenderPipeline tube_pipeline_;
  gpu::BindGroup compute_bind_group_;
  gpu::BindGroup tube_bind_group_;

  gpu::Texture resolve_;
  gpu::TextureView resolve_view_;
  gpu::Texture msaa_;
  gpu::TextureView msaa_view_;
  gpu::Texture depth_;
  gpu::TextureView depth_view_;
  std::uint32_t target_width_ = 0;
  std::uint32_t target_height_ = 0;

  gpu::BindGroupLayout blit_layout_;
  gpu::Sampler blit_sampler_;
  gpu::RenderPipeline blit_pipeline_;
  gpu::BindGroup blit_bind_group_;
};

}  // namespace glint::intro
