/*
 * Builds and drives the intro's GPU work: a compute pass fills a storage buffer with tube
 * segments, a 4x multisampled pass draws those segments as instanced eight-sided strips and then
 * the skinned character twice, and a single-sample pass copies the resolved image into a rectangle
 * of the frame. create makes every buffer, shader module, pipeline and bind group once and ends
 * with 1 x 1 targets. update has to run before render each frame so the targets match the frame's
 * size and the character's uniforms and bones are current. The blit bind group holds the resolve
 * view, so it is rebuilt each time the targets are.
 */
#include "intro/pipeline/intro_pipeline.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "core/fatal.hpp"
#include "intro/pipeline/intro_shaders.hpp"
#include "model/model_assets.hpp"
#include "model/model_loading.hpp"
#include "platform/gpu/descriptors.hpp"
#include "platform/gpu/readback.hpp"
#include "platform/gpu/texture.hpp"
#include "platform/gpu/unit_quad.hpp"
#include "platform/gpu/wgsl.hpp"
#include "scene/pipeline/skinned_vertex_layout.hpp"

namespace glint::intro {
namespace {

using gpu::join_wgsl;
using gpu::wgsl_text;

// The depth target is cleared to 0 and both render pipelines compare with Greater, so a fragment
// passes only when its depth exceeds the stored one; against the clear, any depth above 0 passes.
constexpr WGPUTextureFormat depth_format = WGPUTextureFormat::Depth32Float;
// Shared by the colour and depth targets of the tube and character pass, which must agree on it;
// the blit pipeline uses 1 because it draws into the single-sample frame.
constexpr std::uint32_t samples = 4;
// The prelude's BACKGROUND.
constexpr WGPUColor background{0.002, 0.002, 0.004, 1.0};

// The tube ring: for k = 0 ... 8, the point at angle k pi / 4 on the unit circle at z = 0 and at
// z = 1.
std::array<float, 3 * tube_ring_vertices> tube_ring() {
  // 3 floats for each of the 18 vertices, 54 in all; every one is written below, so the zero fill
  // is only a starting value.
  std::array<float, 3 * tube_ring_vertices> ring{};
  constexpr float pi = std::numbers::pi_v<float>;
  // Nine angles, not eight: k = 8 gives angle 2 pi, which lands back on the k = 0 point, so the
  // strip's last pair closes the tube onto its first.
  for (std::uint32_t k = 0; k <= 8; ++k) {
    const float angle = float(k) * pi / 4.0f;
    for (std::uint32_t end = 0; end < 2; ++end) {
      // Vertex 2k + end, so a strip alternates between the z = 0 and z = 1 ends at one angle. For
      // example, k = 2 writes vertices 4 and 5 near (0, 1, 0) and (0, 1, 1). k = 8 writes vertices
      // 16 and 17, whose last float is index 53 of 54.
      float* v = &ring[3 * (2 * k + end)];
      v[0] = std::cos(angle);
      v[1] = std::sin(angle);
      v[2] = float(end);
    }
  }
  return ring;
}

constexpr WGPUVertexAttribute tube_attribute{
    .format = WGPUVertexFormat::Float32x3, .offset = 0, .shaderLocation = 0};
// A stride of 12 bytes is the three floats per ring vertex, read as one Float32x3 at location 0.
const WGPUVertexBufferLayout tube_layout{.stepMode = WGPUVertexStepMode::Vertex,
                                         .arrayStride = 12,
                                         .attributeCount = 1,
                                         .attributes = &tube_attribute};

}  // namespace

// The scene prelude comes first, then the skinning code, then the character's own vertex program.
std::string character_vertex_wgsl(scene::Interpolation interpolation) {
  return join_wgsl({scene::scene_prelude(interpolation), scene::skinning_wgsl(),
                    wgsl_text(shaders::character_vertex())});
}

std::string character_fragment_wgsl(scene::Interpolation interpolation) {
  return join_wgsl({scene::scene_prelude(interpolation), wgsl_text(shaders::character_fragment())});
}

std::string tube_render_wgsl() {
  return join_wgsl(
      {wgsl_text(shaders::tube_header()), scene::shading_wgsl(), wgsl_text(shaders::tubes())});
}

std::string tube_compute_wgsl() {
  return join_wgsl({wgsl_text(shaders::tube_header()), wgsl_text(shaders::noodles())});
}

// Any limit of one or more passes with no message; only zero produces one.
std::optional<std::string> vertex_storage_shortfall(std::uint32_t max_storage_buffers_in_vertex) {
  if (max_storage_buffers_in_vertex >= 1) return std::nullopt;
  return std::string(
      "The intro cannot be drawn: its tube vertex shader reads a storage buffer, and this GPU "
      "device allows no storage buffer in the vertex stage");
}

IntroPipeline IntroPipeline::create(const gpu::Context& context, WGPUTextureFormat surface_format) {
  // Checked before any GPU object is made, so a device that cannot draw the tubes stops here with
  // the reason.
  if (auto shortfall =
          vertex_storage_shortfall(context.compatibility_limits().maxStorageBuffersInVertexStage))
    fatal(*shortfall);
  WGPUDevice device = context.device();
  IntroPipeline p;
  p.surface_format_ = surface_format;

  // 1. The character, and its indices in reverse order (every triangle wound the other way).
  const model::ModelData<model::SkinnedVertex> character =
      model::load_skinned_model(model::assets::character());
  p.character_ = gpu::ModelBuffers::create(character, device, "Intro");
  // Reversing the whole list reverses each triangle's winding as well as the triangle order: [0,
  // 1, 2, 3, 4, 5] becomes [5, 4, 3, 2, 1, 0], the triangles (5, 4, 3) and (2, 1, 0).
  std::vector<std::uint32_t> reversed(character.indices.rbegin(), character.indices.rend());
  p.reverse_indices_ = gpu::create_buffer_with_data(device, "Scene Character Reverse Index Buffer",
                                                    WGPUBufferUsage::Index, reversed.data(),
                                                    reversed.size() * sizeof(std::uint32_t));

  // 2. Buffers.
  const auto uniform_usage = WGPUBufferUsage::Uniform | WGPUBufferUsage::CopyDst;
  p.uniform_buffer_ =
      gpu::create_buffer(device, "Scene Uniform Buffer", uniform_usage, scene::uniform_buffer_size);
  // Filled by update with the span's bytes, bone_count bones at a time, from offset 0.
  p.bone_buffer_ = gpu::create_buffer(device, "Intro Bone Buffer", uniform_usage, bone_buffer_size);
  const auto ring = tube_ring();
  p.ring_vertices_ = gpu::create_buffer_with_data(
      device, "Noodle vertex buffer", WGPUBufferUsage::Vertex, ring.data(), sizeof ring);
  p.tube_uniform_buffer_ =
      gpu::create_buffer(device, "Noodle uniform buffer", uniform_usage, sizeof(TubeUniforms));
  // Usage is Storage only: the compute shader writes the segments and the tube vertex shader reads
  // them, and no queue write reaches this buffer.
  p.instance_buffer_ = gpu::create_buffer(device, "Noodle instance buffer",
                                          WGPUBufferUsage::Storage, instance_buffer_size);

  // 3. Shader modules.
  const scene::Interpolation interpolation = scene::varying_interpolation(context);
  gpu::ShaderModule character_vertex = gpu::checked_module(context, "Intro Character Vertex Shader",
                                                           character_vertex_wgsl(interpolation));
  gpu::ShaderModule character_fragment = gpu::checked_module(
      context, "Intro Character Fragment Shader", character_fragment_wgsl(interpolation));
  gpu::ShaderModule tubes =
      gpu::checked_module(context, "Intro Tubes Vertex and Fragment Shader", tube_render_wgsl());
  gpu::ShaderModule compute =
      gpu::checked_module(context, "Noodle instance compute shader", tube_compute_wgsl());

  // 4. The character's bindings: its uniforms and bones.
  p.bind_group_layout_ = gpu::create_bind_group_layout(
      device, "Intro Bind Group Layout",
      std::array{gpu::uniform_entry(0, WGPUShaderStage::Vertex | WGPUShaderStage::Fragment),
                 gpu::uniform_entry(2, WGPUShaderStage::Vertex)});
  // The binding numbers 0 and 2 must match the layout's entries just above: uniforms to both
  // stages, bones to the vertex stage only.
  p.bind_group_ = gpu::create_bind_group(
      device, "Intro Bind Group", p.bind_group_layout_.get(),
      std::array{WGPUBindGroupEntry{.binding = 0, .buffer = p.uniform_buffer_.get()},
                 WGPUBindGroupEntry{.binding = 2, .buffer = p.bone_buffer_.get()}});
  const gpu::PipelineLayout pipeline_layout = gpu::create_pipeline_layout(
      device, "Intro Pipeline Layout", std::array{p.bind_group_layout_.get()});

  // 5. The character: both windings are drawn with back faces culled, so it shows from either
  // side; it tests depth against the tubes but writes none.
  const WGPUColorTargetState colour_target{.format = surface_format,
                                           .blend = &gpu::replace_blending,
                                           .writeMask = WGPUColorWriteMask::All};
  const WGPUFragmentState character_fragment_state{.module = character_fragment.get(),
                                                   .entryPoint = gpu::to_wgpu("fs_main"),
                                                   .targetCount = 1,
                                                   .targets = &colour_target};
  // Render draws the tubes first, writing depth, so the character is hidden wherever a tube is
  // nearer. Because the character writes no depth, neither of its two draws hides the other.
  const WGPUDepthStencilState character_depth{.format = depth_format,
                                              .depthWriteEnabled = WGPUOptionalBool::False,
                                              .depthCompare = WGPUCompareFunction::Greater};
  // With back faces culled, the draw with the original indices shows the faces turned to the
  // camera and the reversed draw shows the rest, so the surface shows from either side.
  const WGPURenderPipelineDescriptor character_descriptor{
      .label = gpu::to_wgpu("Intro Character Render Pipeline"),
      .layout = pipeline_layout.get(),
      .vertex = {.module = character_vertex.get(),
                 .entryPoint = gpu::to_wgpu("vs_main"),
                 .bufferCount = 1,
                 .buffers = &scene::skinned_vertex_layout},
      .primitive = {.topology = WGPUPrimitiveTopology::TriangleList,
                    .stripIndexFormat = WGPUIndexFormat::Undefined,
                    .frontFace = WGPUFrontFace::CCW,
                    .cullMode = WGPUCullMode::Back},
      .depthStencil = &character_depth,
      .multisample = {.count = samples, .mask = 0xFFFFFFFFu, .alphaToCoverageEnabled = 0},
      .fragment = &character_fragment_state};
  p.character_pipeline_ =
      gpu::RenderPipeline(wgpuDeviceCreateRenderPipeline(device, &character_descriptor));

  // 6. The compute pipeline, its layout taken from the shader.
  const WGPUComputePipelineDescriptor compute_descriptor{
      .label = gpu::to_wgpu("Intro Tubes Instance Compute Pipeline"),
      .layout = nullptr,
      .compute = {.module = compute.get(), .entryPoint = gpu::to_wgpu("create_instances")}};
  // A null layout tells WebGPU to derive the bind group layout from the shader; it is fetched
  // below as group 0.
  p.compute_pipeline_ =
      gpu::ComputePipeline(wgpuDeviceCreateComputePipeline(device, &compute_descriptor));

  // 7. The tubes: one instance per segment, an eight-sided strip each.
  const WGPUFragmentState tube_fragment_state{.module = tubes.get(),
                                              .entryPoint = gpu::to_wgpu("fs_main"),
                                              .targetCount = 1,
                                              .targets = &colour_target};
  // Unlike the character, the tubes write depth so that later tube fragments and the character
  // test against them.
  const WGPUDepthStencilState tube_depth{.format = depth_format,
                                         .depthWriteEnabled = WGPUOptionalBool::True,
                                         .depthCompare = WGPUCompareFunction::Greater};
  // Also laid out from the shader, so its group 0 layout is a separate object from the compute
  // pipeline's.
  const WGPURenderPipelineDescriptor tube_descriptor{
      .label = gpu::to_wgpu("Intro Tubes Render Pipeline"),
      .layout = nullptr,
      .vertex = {.module = tubes.get(),
                 .entryPoint = gpu::to_wgpu("vs_main"),
                 .bufferCount = 1,
                 .buffers = &tube_layout},
      .primitive = {.topology = WGPUPrimitiveTopology::TriangleStrip,
                    .stripIndexFormat = WGPUIndexFormat::Undefined,
                    .frontFace = WGPUFrontFace::CCW,
                    .cullMode = WGPUCullMode::Back},
      .depthStencil = &tube_depth,
      .multisample = {.count = samples, .mask = 0xFFFFFFFFu, .alphaToCoverageEnabled = 0},
      .fragment = &tube_fragment_state};
  p.tube_pipeline_ = gpu::RenderPipeline(wgpuDeviceCreateRenderPipeline(device, &tube_descriptor));

  // 8. Both tube pipelines see the uniforms and the segments.
  const std::array<WGPUBindGroupEntry, 2> tube_entries{
      WGPUBindGroupEntry{.binding = 0, .buffer = p.tube_uniform_buffer_.get()},
      WGPUBindGroupEntry{.binding = 1, .buffer = p.instance_buffer_.get()}};
  // A bind group made from one pipeline's derived layout fits only that pipeline, so the same two
  // entries are bound twice, once under each pipeline's group 0 layout.
  gpu::BindGroupLayout compute_layout(
      wgpuComputePipelineGetBindGroupLayout(p.compute_pipeline_.get(), 0));
  p.compute_bind_group_ = gpu::create_bind_group(device, "Intro Tubes Compute Bind Group",
                                                 compute_layout.get(), tube_entries);
  gpu::BindGroupLayout tube_layout_0(
      wgpuRenderPipelineGetBindGroupLayout(p.tube_pipeline_.get(), 0));
  p.tube_bind_group_ = gpu::create_bind_group(device, "Intro Tubes Render Bind Group",
                                              tube_layout_0.get(), tube_entries);

  // 9. The targets, at 1 x 1 until the first update.
  p.create_targets(device, 1, 1);

  // 10. The copy into the frame.
  p.blit_layout_ = gpu::create_bind_group_layout(
      device, "Intro Blit Bind Group Layout",
      std::array{gpu::texture_entry(0),
                 gpu::sampler_entry(1, WGPUSamplerBindingType::NonFiltering)});
  p.quad_vertices_ =
      gpu::create_buffer_with_data(device, "BG Vertex Buffer", WGPUBufferUsage::Vertex,
                                   gpu::unit_quad.data(), sizeof gpu::unit_quad);
  // Nearest filtering matches the NonFiltering sampler binding in the blit layout.
  p.blit_sampler_ = gpu::create_sampler(device, "Intro Blit Sampler", WGPUFilterMode::Nearest);
  const gpu::PipelineLayout blit_pipeline_layout = gpu::create_pipeline_layout(
      device, "Intro Blit Pipeline Layout", std::array{p.blit_layout_.get()});
  gpu::ShaderModule blit = gpu::checked_module(context, "Intro Blit Vertex Shader",
                                               scene::texture_blit_wgsl(interpolation));
  const WGPUFragmentState blit_fragment{.module = blit.get(),
                                        .entryPoint = gpu::to_wgpu("fs_main"),
                                        .targetCount = 1,
                                        .targets = &colour_target};
  // No depth and a sample count of 1, since this pass draws straight into the frame's target.
  const WGPURenderPipelineDescriptor blit_descriptor{
      .label = gpu::to_wgpu("Intro BG Render Pipeline"),
      .layout = blit_pipeline_layout.get(),
      .vertex = {.module = blit.get(),
                 .entryPoint = gpu::to_wgpu("vs_main"),
                 .bufferCount = 1,
                 .buffers = &gpu::quad_vertex_layout},
      .primitive = {.topology = WGPUPrimitiveTopology::TriangleStrip,
                    .stripIndexFormat = WGPUIndexFormat::Undefined,
                    .frontFace = WGPUFrontFace::CCW,
                    .cullMode = WGPUCullMode::Back},
      .depthStencil = nullptr,
      .multisample = {.count = 1, .mask = 0xFFFFFFFFu, .alphaToCoverageEnabled = 0},
      .fragment = &blit_fragment};
  p.blit_pipeline_ = gpu::RenderPipeline(wgpuDeviceCreateRenderPipeline(device, &blit_descriptor));
  // Needs blit_layout_ and blit_sampler_ made above and resolve_view_ from create_targets, hence
  // its place at the end.
  p.make_blit_bind_group(device);
  return p;
}

// The resolve texture is single-sample in the frame's format, because the blit samples it. The
// MSAA colour and depth textures share the 4-sample count, as attachments of one pass must. After
// the call, the stored size records what was made, which update compares against.
void IntroPipeline::create_targets(WGPUDevice device, std::uint32_t width, std::uint32_t height) {
  std::tie(resolve_, resolve_view_) = gpu::create_texture(
      device, width, height, 1, surface_format_, true, 1, "Intro Framebuffer Resolve Target");
  std::tie(msaa_, msaa_view_) = gpu::create_texture(device, width, height, samples, surface_format_,
                                                    false, 1, "Intro MSAA Framebuffer");
  std::tie(depth_, depth_view_) = gpu::create_texture(device, width, height, samples, depth_format,
                                                      false, 1, "Intro Depth Buffer");
  target_width_ = width;
  target_height_ = height;
}

// The bind group captures the resolve view as it is now, so it must be remade after every
// create_targets, or the blit would read the old texture.
void IntroPipeline::make_blit_bind_group(WGPUDevice device) {
  blit_bind_group_ = gpu::create_bind_group(
      device, "Intro Blit Bind Group", blit_layout_.get(),
      std::array{WGPUBindGroupEntry{.binding = 0, .textureView = resolve_view_.get()},
                 WGPUBindGroupEntry{.binding = 1, .sampler = blit_sampler_.get()}});
}

// Replaces the whole uniform block from offset 0, all 144 bytes of TubeUniforms.
void IntroPipeline::write_tube_uniforms(WGPUQueue queue, const TubeUniforms& uniforms) const {
  wgpuQueueWriteBuffer(queue, tube_uniform_buffer_.get(), 0, &uniforms, sizeof uniforms);
}

void IntroPipeline::update(WGPUDevice device, WGPUQueue queue, const scene::Uniforms& uniforms,
                           std::span<const Bone, bone_count> bones, std::uint32_t width,
                           std::uint32_t height) {
  // For example, create leaves 1 x 1, so the first update at 800 x 600 recreates the targets and
  // the blit bind group, and later updates at 800 x 600 skip both.
  if (width != target_width_ || height != target_height_) {
    create_targets(device, width, height);
    make_blit_bind_group(device);
  }
  wgpuQueueWriteBuffer(queue, uniform_buffer_.get(), 0, &uniforms, sizeof uniforms);
  // The uniforms and bones are written on every call, whether or not the size changed.
  wgpuQueueWriteBuffer(queue, bone_buffer_.get(), 0, bones.data(), bones.size_bytes());
}

void IntroPipeline::render(WGPUTextureView target, WGPUCommandEncoder encoder,
                           ui::ClipBounds clip) const {
  // 1. The segments of every strand.
  {
    const WGPUComputePassDescriptor descriptor{.label = gpu::to_wgpu("Compute Pass"),
                                               .timestampWrites = nullptr};
    gpu::ComputePassEncoder pass(wgpuCommandEncoderBeginComputePass(encoder, &descriptor));
    wgpuComputePassEncoderSetPipeline(pass.get(), compute_pipeline_.get());
    wgpuComputePassEncoderSetBindGroup(pass.get(), 0, compute_bind_group_.get(), 0, nullptr);
    // 2 x 2 workgroups of 16 x 16 invocations give 1,024 invocations, one per strand. Recording
    // this pass before the render pass on the same encoder makes the segments ready before the
    // tube vertex shader reads them.
    wgpuComputePassEncoderDispatchWorkgroups(pass.get(), compute_workgroups_x, compute_workgroups_y,
                                             1);
    wgpuComputePassEncoderEnd(pass.get());
  }

  // 2. The tubes, then the character twice: reversed indices first, then its own.
  {
    // Draws into the MSAA texture and resolves into resolve_, which the blit samples. Clearing to
    // the background each frame discards the previous image.
    const WGPURenderPassColorAttachment colour{.view = msaa_view_.get(),
                                               .resolveTarget = resolve_view_.get(),
                                               .loadOp = WGPULoadOp::Clear,
                                               .storeOp = WGPUStoreOp::Store,
                                               .clearValue = background};
    // Cleared to 0, the lowest depth under the Greater test, so the first fragment at each sample
    // always passes.
    const WGPURenderPassDepthStencilAttachment depth{.view = depth_view_.get(),
                                                     .depthLoadOp = WGPULoadOp::Clear,
                                                     .depthStoreOp = WGPUStoreOp::Store,
                                                     .depthClearValue = 0.0f};
    const WGPURenderPassDescriptor descriptor{.label = gpu::to_wgpu("Intro Render Pass"),
                                              .colorAttachmentCount = 1,
                                              .colorAttachments = &colour,
                                              .depthStencilAttachment = &depth};
    gpu::RenderPassEncoder pass(wgpuCommandEncoderBeginRenderPass(encoder, &descriptor));
    wgpuRenderPassEncoderSetPipeline(pass.get(), tube_pipeline_.get());
    wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, tube_bind_group_.get(), 0, nullptr);
    wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 0, ring_vertices_.get(), 0, UINT64_MAX);
    // The 18 ring vertices drawn once per segment: 1,024 strands x 64 segments = 65,536 instances.
    // The vertex shader can pick each instance's segment from the storage buffer.
    wgpuRenderPassEncoderDraw(pass.get(), tube_ring_vertices, segment_count, 0, 0);

    wgpuRenderPassEncoderSetPipeline(pass.get(), character_pipeline_.get());
    wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, bind_group_.get(), 0, nullptr);
    wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 0, character_.vertex_buffer.get(), 0,
                                         UINT64_MAX);
    // The reversed indices are drawn first and the original ones second. With no depth writes, the
    // second draw's colour covers the first wherever both pass.
    for (WGPUBuffer indices : {reverse_indices_.get(), character_.index_buffer.get()}) {
      wgpuRenderPassEncoderSetIndexBuffer(pass.get(), indices, WGPUIndexFormat::Uint32, 0,
                                          UINT64_MAX);
      // Both buffers hold the same number of indices, so one count serves both draws.
      wgpuRenderPassEncoderDrawIndexed(pass.get(), character_.indices, 1, 0, 0, 0);
    }
    wgpuRenderPassEncoderEnd(pass.get());
  }

  // 3. The resolved image stretched over the widget's rectangle of the frame.
  {
    // Load, not Clear, keeps the frame's content outside the widget's rectangle.
    const WGPURenderPassColorAttachment colour{
        .view = target, .loadOp = WGPULoadOp::Load, .storeOp = WGPUStoreOp::Store};
    const WGPURenderPassDescriptor descriptor{.label = gpu::to_wgpu("Node Blit Render Pass"),
                                              .colorAttachmentCount = 1,
                                              .colorAttachments = &colour,
                                              .depthStencilAttachment = nullptr};
    gpu::RenderPassEncoder pass(wgpuCommandEncoderBeginRenderPass(encoder, &descriptor));
    // The viewport maps the quad onto the clip rectangle, stretching the whole resolved image over
    // it whatever the two sizes are.
    wgpuRenderPassEncoderSetViewport(pass.get(), float(clip.x), float(clip.y), float(clip.width),
                                     float(clip.height), 0.0f, 1.0f);
    wgpuRenderPassEncoderSetPipeline(pass.get(), blit_pipeline_.get());
    wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, blit_bind_group_.get(), 0, nullptr);
    wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 0, quad_vertices_.get(), 0,
                                         sizeof gpu::unit_quad);
    // Four vertices in a triangle strip make two triangles covering the quad.
    wgpuRenderPassEncoderDraw(pass.get(), 4, 1, 0, 0);
    wgpuRenderPassEncoderEnd(pass.get());
  }
}

}  // namespace glint::intro
