#include "scene/pipeline/scene_pipeline.hpp"

#include <spdlog/spdlog.h>
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "core/fatal.hpp"
#include "model/digit_images.hpp"
#include "model/model_assets.hpp"
#include "model/model_loading.hpp"
#include "platform/gpu/readback.hpp"
#include "platform/gpu/texture.hpp"
#include "platform/gpu/wgsl.hpp"
#include "scene/pipeline/scene_pipeline_shaders.hpp"
#include "scene/pipeline/scene_wgsl.hpp"

namespace glint::scene {
namespace {

constexpr std::uint32_t initial_target_size = 1024;
constexpr std::uint32_t ring_vertices = 252;

std::string_view text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The embedded shaders are part of the program: one that does not compile is a broken invariant.
gpu::ShaderModule checked_module(const gpu::Context& context, std::string_view label,
                                 const std::string& source) {
  auto module = gpu::compile_wgsl(context, source, label);
  if (!module) fatal(std::string(label) + " does not compile: " + module.error());
  return std::move(module).value();
}

gpu::Buffer uniform_buffer(WGPUDevice device, std::string_view label, std::uint64_t size) {
  const WGPUBufferDescriptor descriptor{
      .label = gpu::to_wgpu(label),
      .usage = WGPUBufferUsage::Uniform | WGPUBufferUsage::CopyDst,
      .size = size};
  return gpu::Buffer(wgpuDeviceCreateBuffer(device, &descriptor));
}

gpu::BindGroupLayout bind_group_layout(WGPUDevice device, std::string_view label,
                                       std::span<const WGPUBindGroupLayoutEntry> entries) {
  const WGPUBindGroupLayoutDescriptor descriptor{
      .label = gpu::to_wgpu(label), .entryCount = entries.size(), .entries = entries.data()};
  return gpu::BindGroupLayout(wgpuDeviceCreateBindGroupLayout(device, &descriptor));
}

gpu::PipelineLayout pipeline_layout(WGPUDevice device, std::string_view label,
                                    std::span<const WGPUBindGroupLayout> layouts) {
  const WGPUPipelineLayoutDescriptor descriptor{.label = gpu::to_wgpu(label),
                                                .bindGroupLayoutCount = layouts.size(),
                                                .bindGroupLayouts = layouts.data()};
  return gpu::PipelineLayout(wgpuDeviceCreatePipelineLayout(device, &descriptor));
}

WGPUBindGroupLayoutEntry uniform_entry(std::uint32_t binding, WGPUShaderStage visibility) {
  return {.binding = binding,
          .visibility = visibility,
          .buffer = {.type = WGPUBufferBindingType::Uniform}};
}

WGPUBindGroupLayoutEntry texture_entry(std::uint32_t binding) {
  return {.binding = binding,
          .visibility = WGPUShaderStage::Fragment,
          .texture = {.sampleType = WGPUTextureSampleType::Float,
                      .viewDimension = WGPUTextureViewDimension::e2D,
                      .multisampled = 0}};
}

WGPUBindGroupLayoutEntry sampler_entry(std::uint32_t binding, WGPUSamplerBindingType type) {
  return {.binding = binding, .visibility = WGPUShaderStage::Fragment, .sampler = {.type = type}};
}

// Clamped on all axes, no comparison, anisotropy 1, level of detail 0..32.
gpu::Sampler sampler(WGPUDevice device, std::string_view label, WGPUFilterMode filter) {
  const WGPUSamplerDescriptor descriptor{.label = gpu::to_wgpu(label),
                                         .magFilter = filter,
                                         .minFilter = filter,
                                         .mipmapFilter = WGPUMipmapFilterMode::Nearest,
                                         .lodMinClamp = 0.0f,
                                         .lodMaxClamp = 32.0f,
                                         .maxAnisotropy = 1};
  return gpu::Sampler(wgpuDeviceCreateSampler(device, &descriptor));
}

constexpr WGPUBlendState alpha_blending{
    .color = {WGPUBlendOperation::Add, WGPUBlendFactor::SrcAlpha,
              WGPUBlendFactor::OneMinusSrcAlpha},
    .alpha = {WGPUBlendOperation::Add, WGPUBlendFactor::One, WGPUBlendFactor::OneMinusSrcAlpha}};

// Vertex layouts: the quad (position, uv), the skinned character, the goal instance.
constexpr std::array<WGPUVertexAttribute, 2> quad_attributes{
    WGPUVertexAttribute{.format = WGPUVertexFormat::Float32x3, .offset = 0, .shaderLocation = 0},
    WGPUVertexAttribute{.format = WGPUVertexFormat::Float32x2, .offset = 12, .shaderLocation = 1}};
constexpr std::array<WGPUVertexAttribute, 5> character_attributes{
    WGPUVertexAttribute{.format = WGPUVertexFormat::Float32x3, .offset = 0, .shaderLocation = 0},
    WGPUVertexAttribute{.format = WGPUVertexFormat::Float32x3, .offset = 12, .shaderLocation = 1},
    WGPUVertexAttribute{.format = WGPUVertexFormat::Float32x3, .offset = 24, .shaderLocation = 2},
    WGPUVertexAttribute{.format = WGPUVertexFormat::Uint8x4, .offset = 36, .shaderLocation = 3},
    WGPUVertexAttribute{.format = WGPUVertexFormat::Float32x4, .offset = 40, .shaderLocation = 4}};
constexpr std::array<WGPUVertexAttribute, 3> goal_attributes{
    WGPUVertexAttribute{.format = WGPUVertexFormat::Float32x2, .offset = 0, .shaderLocation = 2},
    WGPUVertexAttribute{.format = WGPUVertexFormat::Float32, .offset = 8, .shaderLocation = 3},
    WGPUVertexAttribute{.format = WGPUVertexFormat::Float32x3, .offset = 12, .shaderLocation = 4}};

const WGPUVertexBufferLayout quad_layout{.stepMode = WGPUVertexStepMode::Vertex,
                                         .arrayStride = 20,
                                         .attributeCount = quad_attributes.size(),
                                         .attributes = quad_attributes.data()};
const WGPUVertexBufferLayout character_layout{.stepMode = WGPUVertexStepMode::Vertex,
                                              .arrayStride = sizeof(model::SkinnedVertex),
                                              .attributeCount = character_attributes.size(),
                                              .attributes = character_attributes.data()};
const WGPUVertexBufferLayout goal_layout{.stepMode = WGPUVertexStepMode::Instance,
                                         .arrayStride = sizeof(Instance),
                                         .attributeCount = goal_attributes.size(),
                                         .attributes = goal_attributes.data()};

struct QuadVertex {
  std::array<float, 3> position;
  std::array<float, 2> uv;
};
constexpr std::array<QuadVertex, 4> quad_vertices{
    QuadVertex{{0, 0, 0}, {0, 0}}, QuadVertex{{1, 0, 0}, {1, 0}}, QuadVertex{{0, 1, 0}, {0, 1}},
    QuadVertex{{1, 1, 0}, {1, 1}}};
constexpr std::array<std::uint16_t, 6> quad_indices{0, 1, 2, 1, 3, 2};
static_assert(sizeof quad_vertices == 80);

// A pipeline of the blit shaders into the frame: quad, alpha blending, one sample.
gpu::RenderPipeline blit_render_pipeline(WGPUDevice device, WGPUPipelineLayout layout,
                                         WGPUShaderModule module, std::string_view entry,
                                         WGPUTextureFormat format) {
  const WGPUColorTargetState target{.format = format, .blend = &alpha_blending};
  const WGPUFragmentState fragment{
      .module = module, .entryPoint = gpu::to_wgpu(entry), .targetCount = 1, .targets = &target};
  const WGPURenderPipelineDescriptor descriptor{
      .label = gpu::to_wgpu("Scene Blit Render Pipeline"),
      .layout = layout,
      .vertex = {.module = module,
                 .entryPoint = gpu::to_wgpu("vs_main"),
                 .bufferCount = 1,
                 .buffers = &quad_layout},
      .primitive = {.topology = WGPUPrimitiveTopology::TriangleList,
                    .frontFace = WGPUFrontFace::CCW,
                    .cullMode = WGPUCullMode::None},
      .multisample = {.count = 1, .mask = 0xFFFFFFFFu, .alphaToCoverageEnabled = 0},
      .fragment = &fragment};
  return gpu::RenderPipeline(wgpuDeviceCreateRenderPipeline(device, &descriptor));
}

// A texture of a digit's distance field.
gpu::Texture digit_texture(WGPUDevice device, WGPUQueue queue, std::span<const std::uint8_t> png,
                           int digit, std::string_view label) {
  const std::vector<std::uint8_t> pixels = sdf_image_pixels(png, digit);
  const WGPUTextureDescriptor descriptor{
      .label = gpu::to_wgpu(label),
      .usage = WGPUTextureUsage::CopyDst | WGPUTextureUsage::TextureBinding,
      .dimension = WGPUTextureDimension::e2D,
      .size = {sdf_image_size, sdf_image_size, 1},
      .format = WGPUTextureFormat::RGBA8Unorm,
      .mipLevelCount = 1,
      .sampleCount = 1};
  gpu::Texture texture(wgpuDeviceCreateTexture(device, &descriptor));
  const WGPUTexelCopyTextureInfo destination{.texture = texture.get()};
  const WGPUTexelCopyBufferLayout layout{.bytesPerRow = 4 * sdf_image_size,
                                         .rowsPerImage = sdf_image_size};
  const WGPUExtent3D extent{sdf_image_size, sdf_image_size, 1};
  wgpuQueueWriteTexture(queue, &destination, pixels.data(), pixels.size(), &layout, &extent);
  return texture;
}

}  // namespace

gpu::RenderPipeline scene_render_pipeline(WGPUDevice device, WGPUPipelineLayout layout,
                                          WGPUShaderModule fragment, WGPUShaderModule vertex,
                                          std::string_view label,
                                          std::span<const WGPUVertexBufferLayout> vertex_layouts,
                                          WGPUTextureFormat format,
                                          ScenePipelineSwitches switches) {
  const std::string full_label = std::string(label) + " Render Pipeline";
  const WGPUBlendState replace{};
  const WGPUColorTargetState target{.format = format,
                                    .blend = switches.alpha_blending ? &alpha_blending : &replace};
  const WGPUFragmentState fragment_state{.module = fragment,
                                         .entryPoint = gpu::to_wgpu("fs_main"),
                                         .targetCount = 1,
                                         .targets = &target};
  const WGPURenderPipelineDescriptor descriptor{
      .label = gpu::to_wgpu(full_label),
      .layout = layout,
      .vertex = {.module = vertex,
                 .entryPoint = gpu::to_wgpu("vs_main"),
                 .bufferCount = vertex_layouts.size(),
                 .buffers = vertex_layouts.data()},
      .primitive = {.topology = switches.triangle_strip ? WGPUPrimitiveTopology::TriangleStrip
                                                        : WGPUPrimitiveTopology::TriangleList,
                    .frontFace = WGPUFrontFace::CCW,
                    .cullMode = switches.cull_back_faces ? WGPUCullMode::Back : WGPUCullMode::None},
      .multisample = {.count = switches.multisampled ? 4u : 1u,
                      .mask = 0xFFFFFFFFu,
                      .alphaToCoverageEnabled = switches.multisampled ? 1u : 0u},
      .fragment = &fragment_state};
  return gpu::RenderPipeline(wgpuDeviceCreateRenderPipeline(device, &descriptor));
}

std::vector<std::uint8_t> sdf_image_pixels(std::span<const std::uint8_t> png, int digit) {
  int width = 0, height = 0, channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> decoded(
      stbi_load_from_memory(png.data(), int(png.size()), &width, &height, &channels, 4),
      stbi_image_free);
  if (!decoded || width != int(sdf_image_size) || height != int(sdf_image_size))
    fatal("Invalid SDF image for " + std::to_string(digit) + ".");
  return {decoded.get(), decoded.get() + 4 * sdf_image_size * sdf_image_size};
}

GoalInstanceBuffer create_goal_instance_buffer(WGPUDevice device,
                                               std::span<const Instance> instances) {
  GoalInstanceBuffer goals;
  goals.buffer = gpu::create_buffer_with_data(device, "Scene GoalIndex buffer",
                                              WGPUBufferUsage::Vertex | WGPUBufferUsage::CopyDst,
                                              instances.data(), instances.size_bytes());
  goals.count = goals.capacity = std::uint32_t(instances.size());
  return goals;
}

ScenePipeline ScenePipeline::create(const gpu::Context& context, WGPUTextureFormat frame_format) {
  WGPUDevice device = context.device();
  WGPUQueue queue = context.queue();
  ScenePipeline p;
  p.frame_format_ = frame_format;
  // The Compatibility level allows no view format but a texture's own.
  p.other_view_formats_ = context.is_core();
  spdlog::info("Scene targets list {} ({} feature level)",
               p.other_view_formats_ ? "both forms of the frame format as view formats"
                                     : "only their own format as view format",
               gpu::feature_level_name(context.feature_level()));
  const WGPUTextureFormat linear = gpu::linear_form(frame_format);

  // Shader modules.
  const std::string prelude = scene_prelude(varying_interpolation(context));
  const std::string uniforms(uniforms_wgsl());
  p.scene_vertex_ = checked_module(context, "Scene Vertex Shader",
                                   prelude + std::string(text(shaders::scene_vertex())));
  gpu::ShaderModule character_vertex = checked_module(
      context, "Character Vertex Shader", prelude + std::string(text(shaders::character_vertex())));
  gpu::ShaderModule character_fragment =
      checked_module(context, "Character Fragment Shader",
                     prelude + std::string(text(shaders::character_fragment())));
  gpu::ShaderModule goal = checked_module(context, "Goal Fragment Shader",
                                          uniforms + std::string(text(shaders::goal())));
  gpu::ShaderModule blit =
      checked_module(context, "Scene Blit Shaders", uniforms + std::string(text(shaders::blit())));

  // Buffers and the character model.
  p.quad_vertices_ =
      gpu::create_buffer_with_data(device, "Scene Quad Vertex Buffer", WGPUBufferUsage::Vertex,
                                   quad_vertices.data(), sizeof quad_vertices);
  p.quad_indices_ =
      gpu::create_buffer_with_data(device, "Scene Quad Index Buffer", WGPUBufferUsage::Index,
                                   quad_indices.data(), sizeof quad_indices);
  p.goals_ = create_goal_instance_buffer(device, {});
  p.character_ = gpu::ModelBuffers::create(model::load_skinned_model(model::assets::character()),
                                           device, "Scene Character");
  p.uniform_buffer_ = uniform_buffer(device, "Scene Uniform Buffer", uniform_buffer_size);
  p.literal_buffer_ = uniform_buffer(device, "Scene Literals Buffer", max_literals * sizeof(float));
  p.bone_buffer_ = uniform_buffer(device, "Scene Bone Buffer", max_bones * sizeof(Bone));

  // The uniform bind group and the layout of the render pipelines.
  const std::array<WGPUBindGroupLayoutEntry, 3> uniform_entries{
      uniform_entry(0, WGPUShaderStage::Vertex | WGPUShaderStage::Fragment),
      uniform_entry(1, WGPUShaderStage::Fragment), uniform_entry(2, WGPUShaderStage::Vertex)};
  p.uniform_layout_ = bind_group_layout(device, "Scene Uniform bind group layout", uniform_entries);
  const std::array<WGPUBindGroupEntry, 3> uniform_group_entries{
      WGPUBindGroupEntry{.binding = 0, .buffer = p.uniform_buffer_.get()},
      WGPUBindGroupEntry{.binding = 1, .buffer = p.literal_buffer_.get()},
      WGPUBindGroupEntry{.binding = 2, .buffer = p.bone_buffer_.get()}};
  const WGPUBindGroupDescriptor uniform_group{.label = gpu::to_wgpu("Scene Uniform bind group"),
                                              .layout = p.uniform_layout_.get(),
                                              .entryCount = uniform_group_entries.size(),
                                              .entries = uniform_group_entries.data()};
  p.uniform_bind_group_ = gpu::BindGroup(wgpuDeviceCreateBindGroup(device, &uniform_group));
  const std::array<WGPUBindGroupLayout, 1> render_layouts{p.uniform_layout_.get()};
  p.render_layout_ = pipeline_layout(device, "Scene Render Pipeline Layout", render_layouts);

  // The walkers and the goal rings, into the multisampled layer.
  p.character_pipeline_ = scene_render_pipeline(
      device, p.render_layout_.get(), character_fragment.get(), character_vertex.get(),
      "Scene Character", std::span(&character_layout, 1), linear, {.multisampled = true});
  p.goal_pipeline_ =
      scene_render_pipeline(device, p.render_layout_.get(), goal.get(), goal.get(), "Scene Goal",
                            std::span(&goal_layout, 1), linear,
                            {.alpha_blending = true, .multisampled = true, .triangle_strip = true});

  // The blit into the frame and both layers.
  p.blit_sampler_ = sampler(device, "Scene Blit Sampler", WGPUFilterMode::Nearest);
  const std::array<WGPUBindGroupLayoutEntry, 3> blit_entries{
      uniform_entry(0, WGPUShaderStage::Vertex | WGPUShaderStage::Fragment), texture_entry(1),
      sampler_entry(2, WGPUSamplerBindingType::NonFiltering)};
  p.blit_layout_ = bind_group_layout(device, "Scene Blit Bind Group Layout", blit_entries);
  const std::array<WGPUBindGroupLayout, 1> blit_layouts{p.blit_layout_.get()};
  gpu::PipelineLayout blit_pipeline_layout =
      pipeline_layout(device, "Scene Blit Pipeline Layout", blit_layouts);
  p.framebuffer_ = SceneFramebuffer::create(p.framebuffer_setup(device), initial_target_size,
                                            initial_target_size);
  p.msaa_framebuffer_ = SceneFramebuffer::create_msaa(p.framebuffer_setup(device),
                                                      initial_target_size, initial_target_size);
  p.blit_pipeline_ =
      blit_render_pipeline(device, blit_pipeline_layout.get(), blit.get(), "fs_main", frame_format);

  // The digits.
  p.zero_texture_ =
      digit_texture(device, queue, model::digits::zero(), 0, "Scene Zero SDF Texture");
  p.one_texture_ = digit_texture(device, queue, model::digits::one(), 1, "Scene One SDF Texture");
  p.zero_view_ = gpu::TextureView(wgpuTextureCreateView(p.zero_texture_.get(), nullptr));
  p.one_view_ = gpu::TextureView(wgpuTextureCreateView(p.one_texture_.get(), nullptr));
  p.sdf_sampler_ = sampler(device, "SDF Texture Sampler", WGPUFilterMode::Linear);
  const std::array<WGPUBindGroupLayoutEntry, 3> numeral_entries{
      sampler_entry(0, WGPUSamplerBindingType::Filtering), texture_entry(1), texture_entry(2)};
  p.numeral_layout_ = bind_group_layout(device, "Numeral SDF texture bind group", numeral_entries);
  const std::array<WGPUBindGroupLayout, 2> numeral_layouts{p.blit_layout_.get(),
                                                           p.numeral_layout_.get()};
  gpu::PipelineLayout numerals_pipeline_layout =
      pipeline_layout(device, "Scene Numerals Pipeline Layout", numeral_layouts);
  const std::array<WGPUBindGroupEntry, 3> numeral_group_entries{
      WGPUBindGroupEntry{.binding = 0, .sampler = p.sdf_sampler_.get()},
      WGPUBindGroupEntry{.binding = 1, .textureView = p.zero_view_.get()},
      WGPUBindGroupEntry{.binding = 2, .textureView = p.one_view_.get()}};
  const WGPUBindGroupDescriptor numeral_group{.label = gpu::to_wgpu("Scene Numerals Bind Group"),
                                              .layout = p.numeral_layout_.get(),
                                              .entryCount = numeral_group_entries.size(),
                                              .entries = numeral_group_entries.data()};
  p.numerals_bind_group_ = gpu::BindGroup(wgpuDeviceCreateBindGroup(device, &numeral_group));
  p.numerals_pipeline_ = blit_render_pipeline(device, numerals_pipeline_layout.get(), blit.get(),
                                              "fs_numerals", frame_format);
  return p;
}

FramebufferSetup ScenePipeline::framebuffer_setup(WGPUDevice device) const {
  return {.device = device,
          .frame_format = frame_format_,
          .other_view_formats = other_view_formats_,
          .blit_layout = blit_layout_.get(),
          .uniform_buffer = uniform_buffer_.get(),
          .blit_sampler = blit_sampler_.get()};
}

void ScenePipeline::prepare(const Primitive& primitive, WGPUDevice device, WGPUQueue queue,
                            ui::Rectangle bounds) {
  // 1. The fragment pipeline, only for a shader version it was not built from. It targets the tile
  // layer's format: the frame format itself when that is an sRGB format.
  const VersionedShader& shader = primitive.frag_shader;
  if (shader.module && (!fragment_pipeline_ || fragment_version_ != shader.version)) {
    fragment_pipeline_ = scene_render_pipeline(
        device, render_layout_.get(), shader.module->get(), scene_vertex_.get(), "Scene ",
        std::span(&quad_layout, 1), gpu::srgb_form(frame_format_), {});
    fragment_version_ = shader.version;
  }

  // 2.-5. Uniforms (with the widget's aspect ratio), numerals, literals, bones, characters.
  Uniforms uniforms = primitive.uniforms;
  uniforms.aspect_ratio = bounds.height / bounds.width;
  wgpuQueueWriteBuffer(queue, uniform_buffer_.get(), 0, &uniforms, sizeof uniforms);
  numerals_ = primitive.uniforms.numeral_size > 0.0f;
  const std::span<const float> literals = primitive.literal_values();
  if (!literals.empty())
    wgpuQueueWriteBuffer(queue, literal_buffer_.get(), 0, literals.data(), literals.size_bytes());
  if (!primitive.bones.empty())
    wgpuQueueWriteBuffer(queue, bone_buffer_.get(), 0, primitive.bones.data(),
                         primitive.bones.size() * sizeof(Bone));
  characters_ = primitive.visible_characters;

  // 6. Goals: the buffer only grows.
  const std::span<const Instance> goals = primitive.goal_instances;
  if (goals.size() > goals_.capacity) {
    goals_ = create_goal_instance_buffer(device, goals);
  } else {
    if (!goals.empty())
      wgpuQueueWriteBuffer(queue, goals_.buffer.get(), 0, goals.data(), goals.size_bytes());
    goals_.count = std::uint32_t(goals.size());
  }

  // 7. Targets of the scene's pixel size. A texture cannot be empty, and an invalid target would
  // fail the whole frame's commands, so a scene of no pixels keeps one.
  const SceneBufferSize size{std::max(primitive.scene_buffer_size.width, 1u),
                             std::max(primitive.scene_buffer_size.height, 1u)};
  if (size != framebuffer_.size) {
    framebuffer_ = SceneFramebuffer::create(framebuffer_setup(device), size.width, size.height);
    msaa_framebuffer_ =
        SceneFramebuffer::create_msaa(framebuffer_setup(device), size.width, size.height);
  }
}

void ScenePipeline::render(WGPUCommandEncoder encoder, WGPUTextureView target,
                           ui::ClipBounds clip) const {
  // 1. The tile layer.
  {
    const WGPURenderPassColorAttachment attachment{.view = framebuffer_.view.get(),
                                                   .loadOp = WGPULoadOp::Clear,
                                                   .storeOp = WGPUStoreOp::Store,
                                                   .clearValue = {0, 0, 0, 0}};
    const WGPURenderPassDescriptor descriptor{.label = gpu::to_wgpu("Scene render pass"),
                                              .colorAttachmentCount = 1,
                                              .colorAttachments = &attachment};
    gpu::RenderPassEncoder pass(wgpuCommandEncoderBeginRenderPass(encoder, &descriptor));
    if (fragment_pipeline_) {
      wgpuRenderPassEncoderSetPipeline(pass.get(), fragment_pipeline_.get());
      wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, uniform_bind_group_.get(), 0, nullptr);
      wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 0, quad_vertices_.get(), 0,
                                           sizeof quad_vertices);
      wgpuRenderPassEncoderSetIndexBuffer(pass.get(), quad_indices_.get(), WGPUIndexFormat::Uint16,
                                          0, sizeof quad_indices);
      wgpuRenderPassEncoderDrawIndexed(pass.get(), 6, 1, 0, 0, 0);
    }
    wgpuRenderPassEncoderEnd(pass.get());
  }

  // 2. The goal rings, then the walkers, multisampled and resolved.
  {
    const WGPURenderPassColorAttachment attachment{.view = msaa_framebuffer_.msaa_view.get(),
                                                   .resolveTarget = msaa_framebuffer_.view.get(),
                                                   .loadOp = WGPULoadOp::Clear,
                                                   .storeOp = WGPUStoreOp::Store,
                                                   .clearValue = {0, 0, 0, 0}};
    const WGPURenderPassDescriptor descriptor{.label = gpu::to_wgpu("Character & Goal render pass"),
                                              .colorAttachmentCount = 1,
                                              .colorAttachments = &attachment};
    gpu::RenderPassEncoder pass(wgpuCommandEncoderBeginRenderPass(encoder, &descriptor));
    wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, uniform_bind_group_.get(), 0, nullptr);
    if (goals_.count > 0) {
      wgpuRenderPassEncoderSetPipeline(pass.get(), goal_pipeline_.get());
      wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 0, goals_.buffer.get(), 0,
                                           std::uint64_t(goals_.capacity) * sizeof(Instance));
      wgpuRenderPassEncoderDraw(pass.get(), ring_vertices, goals_.count, 0, 0);
    }
    wgpuRenderPassEncoderSetPipeline(pass.get(), character_pipeline_.get());
    wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 0, character_.vertex_buffer.get(), 0,
                                         UINT64_MAX);
    wgpuRenderPassEncoderSetIndexBuffer(pass.get(), character_.index_buffer.get(),
                                        WGPUIndexFormat::Uint32, 0, UINT64_MAX);
    wgpuRenderPassEncoderDrawIndexed(pass.get(), character_.indices, characters_, 0, 0, 0);
    wgpuRenderPassEncoderEnd(pass.get());
  }

  // 3. Both layers, and the numerals between them, into the frame inside the clip rectangle.
  {
    const WGPURenderPassColorAttachment attachment{
        .view = target, .loadOp = WGPULoadOp::Load, .storeOp = WGPUStoreOp::Store};
    const WGPURenderPassDescriptor descriptor{.label = gpu::to_wgpu("Render Pass"),
                                              .colorAttachmentCount = 1,
                                              .colorAttachments = &attachment};
    gpu::RenderPassEncoder pass(wgpuCommandEncoderBeginRenderPass(encoder, &descriptor));
    wgpuRenderPassEncoderSetViewport(pass.get(), float(clip.x), float(clip.y), float(clip.width),
                                     float(clip.height), 0.0f, 1.0f);
    wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 0, quad_vertices_.get(), 0,
                                         sizeof quad_vertices);
    wgpuRenderPassEncoderSetIndexBuffer(pass.get(), quad_indices_.get(), WGPUIndexFormat::Uint16, 0,
                                        sizeof quad_indices);
    wgpuRenderPassEncoderSetPipeline(pass.get(), blit_pipeline_.get());
    wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, framebuffer_.blit_bind_group.get(), 0,
                                      nullptr);
    wgpuRenderPassEncoderDrawIndexed(pass.get(), 6, 1, 0, 0, 0);
    if (numerals_) {
      wgpuRenderPassEncoderSetPipeline(pass.get(), numerals_pipeline_.get());
      wgpuRenderPassEncoderSetBindGroup(pass.get(), 1, numerals_bind_group_.get(), 0, nullptr);
      wgpuRenderPassEncoderDrawIndexed(pass.get(), 6, 1, 0, 0, 0);
      wgpuRenderPassEncoderSetPipeline(pass.get(), blit_pipeline_.get());
    }
    wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, msaa_framebuffer_.blit_bind_group.get(), 0,
                                      nullptr);
    wgpuRenderPassEncoderDrawIndexed(pass.get(), 6, 1, 0, 0, 0);
    wgpuRenderPassEncoderEnd(pass.get());
  }
}

}  // namespace glint::scene
