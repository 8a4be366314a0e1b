/*
 * Drives the GPU side of the scene. create makes the shader modules, buffers, bind groups, render
 * targets and fixed pipelines once. prepare copies one frame's Primitive into those buffers and
 * targets. render then encodes the tile layer pass, the multisampled goal and character pass, and
 * the blits into the frame. The tile layer's fragment pipeline follows the scene's shader and is
 * cached by shader text. Pipelines not yet used are drawn ahead into small warm-up targets, at
 * most one per frame: undrawn_ lists the fixed ones, and choose_warm_up, at the end of prepare,
 * picks the one render draws.
 */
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
#include "platform/gpu/descriptors.hpp"
#include "platform/gpu/readback.hpp"
#include "platform/gpu/texture.hpp"
#include "platform/gpu/unit_quad.hpp"
#include "platform/gpu/wgsl.hpp"
#include "scene/pipeline/scene_pipeline_shaders.hpp"
#include "scene/pipeline/scene_wgsl.hpp"
#include "scene/pipeline/skinned_vertex_layout.hpp"

namespace glint::scene {
namespace {

using gpu::join_wgsl;
using gpu::wgsl_text;

// Side of the square targets made at creation; the first prepare replaces them unless the scene is
// 1024 by 1024 pixels.
constexpr std::uint32_t initial_target_size = 1024;
// Number of vertices drawn for each goal ring instance, which the goal pipeline treats as a
// triangle strip.
constexpr std::uint32_t ring_vertices = 252;

// Vertex layouts: the goal instance (the quad and the skinned character are shared).
constexpr std::array<WGPUVertexAttribute, 3> goal_attributes{{
    {.format = WGPUVertexFormat::Float32x2,
     .offset = offsetof(Instance, position_x),
     .shaderLocation = 2},
    {.format = WGPUVertexFormat::Float32, .offset = offsetof(Instance, size), .shaderLocation = 3},
    {.format = WGPUVertexFormat::Float32x3,
     .offset = offsetof(Instance, colour),
     .shaderLocation = 4},
}};
// The buffer steps once per instance, 24 bytes apart. The Float32x2 at offset 0 reads position_x
// and position_y together, so those two fields must stay adjacent, as the static_asserts of
// Instance require.
constexpr WGPUVertexBufferLayout goal_layout{.stepMode = WGPUVertexStepMode::Instance,
                                             .arrayStride = sizeof(Instance),
                                             .attributeCount = goal_attributes.size(),
                                             .attributes = goal_attributes.data()};

// Two triangles, 0-1-2 and 1-3-2, over the four vertices of the unit quad.
constexpr std::array<std::uint16_t, 6> quad_indices{0, 1, 2, 1, 3, 2};

// A pipeline of the blit shaders into the frame: quad, alpha blending, one sample.
gpu::RenderPipeline blit_render_pipeline(WGPUDevice device, WGPUPipelineLayout layout,
                                         WGPUShaderModule module, std::string_view entry,
                                         WGPUTextureFormat format) {
  // Blends over what the frame already holds. The vertex stage is always vs_main; only the
  // fragment entry differs, fs_main for the layers and fs_numerals for the digits.
  const WGPUColorTargetState target{.format = format, .blend = &gpu::alpha_blending};
  const WGPUFragmentState fragment{
      .module = module, .entryPoint = gpu::to_wgpu(entry), .targetCount = 1, .targets = &target};
  const WGPURenderPipelineDescriptor descriptor{
      .label = gpu::to_wgpu("Scene Blit Render Pipeline"),
      .layout = layout,
      .vertex = {.module = module,
                 .entryPoint = gpu::to_wgpu("vs_main"),
                 .bufferCount = 1,
                 .buffers = &gpu::quad_vertex_layout},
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
  // Decoded to exactly 4 * sdf_image_size * sdf_image_size RGBA bytes, or the program stops.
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
  // Four bytes per RGBA8Unorm texel, with rows packed and no padding between them.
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
  // For example, the label "Scene Goal" gives "Scene Goal Render Pipeline".
  const std::string full_label = std::string(label) + " Render Pipeline";
  // With alpha_blending off, the fragment output replaces what the target holds.
  const WGPUColorTargetState target{
      .format = format,
      .blend = switches.alpha_blending ? &gpu::alpha_blending : &gpu::replace_blending};
  const WGPUFragmentState fragment_state{.module = fragment,
                                         .entryPoint = gpu::to_wgpu("fs_main"),
                                         .targetCount = 1,
                                         .targets = &target};
  // Multisampled pipelines use 4 samples, matching the multisampled layer and the character
  // warm-up target, and turn on alpha to coverage. Single-sample pipelines use neither.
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
  // A decode failure or any size other than sdf_image_size square is fatal and names the digit.
  // Asking for 4 channels fixes the byte count whatever the PNG stores.
  if (!decoded || width != int(sdf_image_size) || height != int(sdf_image_size))
    fatal("Invalid SDF image for " + std::to_string(digit) + ".");
  // Copies the decoded bytes out, so the stb buffer is freed when decoded leaves scope.
  return {decoded.get(), decoded.get() + 4 * sdf_image_size * sdf_image_size};
}

GoalInstanceBuffer create_goal_instance_buffer(WGPUDevice device,
                                               std::span<const Instance> instances) {
  GoalInstanceBuffer goals;
  goals.buffer = gpu::create_buffer_with_data(device, "Scene GoalIndex buffer",
                                              WGPUBufferUsage::Vertex | WGPUBufferUsage::CopyDst,
                                              instances.data(), instances.size_bytes());
  // A new buffer is filled to its capacity, so count and capacity start equal; prepare may later
  // lower count without shrinking the buffer.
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
  spdlog::debug("Scene targets list {} ({} feature level)",
                p.other_view_formats_ ? "both forms of the frame format as view formats"
                                      : "only their own format as view format",
                gpu::feature_level_name(context.feature_level()));
  const WGPUTextureFormat linear = gpu::linear_form(frame_format);

  // Shader modules.
  const std::string prelude = scene_prelude(varying_interpolation(context));
  // The scene vertex module is kept in a member because every tile layer pipeline built later
  // pairs with it. The other modules are locals, released when create returns.
  p.scene_vertex_ = gpu::checked_module(context, "Scene Vertex Shader",
                                        join_wgsl({prelude, wgsl_text(shaders::scene_vertex())}));
  gpu::ShaderModule character_vertex = gpu::checked_module(
      context, "Character Vertex Shader",
      join_wgsl({prelude, skinning_wgsl(), wgsl_text(shaders::character_vertex())}));
  gpu::ShaderModule character_fragment =
      gpu::checked_module(context, "Character Fragment Shader",
                          join_wgsl({prelude, wgsl_text(shaders::character_fragment())}));
  gpu::ShaderModule goal = gpu::checked_module(
      context, "Goal Fragment Shader", join_wgsl({uniforms_wgsl(), wgsl_text(shaders::goal())}));
  gpu::ShaderModule blit = gpu::checked_module(
      context, "Scene Blit Shaders",
      join_wgsl({uniforms_wgsl(), wgsl_text(shaders::blit()), image_quad_wgsl()}));

  // Buffers and the character model.
  p.quad_vertices_ =
      gpu::create_buffer_with_data(device, "Scene Quad Vertex Buffer", WGPUBufferUsage::Vertex,
                                   gpu::unit_quad.data(), sizeof gpu::unit_quad);
  p.quad_indices_ =
      gpu::create_buffer_with_data(device, "Scene Quad Index Buffer", WGPUBufferUsage::Index,
                                   quad_indices.data(), sizeof quad_indices);
  // Starts with an empty goal buffer of capacity 0, which keeps the goal pass out of the draw
  // ahead until prepare grows it.
  p.goals_ = create_goal_instance_buffer(device, {});
  p.character_ = gpu::ModelBuffers::create(model::load_skinned_model(model::assets::character()),
                                           device, "Scene Character");
  const auto uniform_usage = WGPUBufferUsage::Uniform | WGPUBufferUsage::CopyDst;
  p.uniform_buffer_ =
      gpu::create_buffer(device, "Scene Uniform Buffer", uniform_usage, uniform_buffer_size);
  // Sized to the caps in capacities.hpp, so a frame's literals and bones always fit in one write
  // from offset 0.
  p.literal_buffer_ = gpu::create_buffer(device, "Scene Literals Buffer", uniform_usage,
                                         max_literals * sizeof(float));
  p.bone_buffer_ =
      gpu::create_buffer(device, "Scene Bone Buffer", uniform_usage, max_bones * sizeof(Bone));

  // The uniform bind group and the layout of the render pipelines.
  p.uniform_layout_ = gpu::create_bind_group_layout(
      device, "Scene Uniform bind group layout",
      std::array{gpu::uniform_entry(0, WGPUShaderStage::Vertex | WGPUShaderStage::Fragment),
                 gpu::uniform_entry(1, WGPUShaderStage::Fragment),
                 gpu::uniform_entry(2, WGPUShaderStage::Vertex)});
  // Binding 0 holds the uniforms for both stages, binding 1 the literals for fragments and binding
  // 2 the bones for vertices. Every scene pipeline shares this one bind group through
  // render_layout_.
  p.uniform_bind_group_ = gpu::create_bind_group(
      device, "Scene Uniform bind group", p.uniform_layout_.get(),
      std::array{WGPUBindGroupEntry{.binding = 0, .buffer = p.uniform_buffer_.get()},
                 WGPUBindGroupEntry{.binding = 1, .buffer = p.literal_buffer_.get()},
                 WGPUBindGroupEntry{.binding = 2, .buffer = p.bone_buffer_.get()}});
  p.render_layout_ = gpu::create_pipeline_layout(device, "Scene Render Pipeline Layout",
                                                 std::array{p.uniform_layout_.get()});

  // The walkers and the goal rings, into the multisampled layer.
  p.character_pipeline_ = scene_render_pipeline(
      device, p.render_layout_.get(), character_fragment.get(), character_vertex.get(),
      "Scene Character", std::span(&skinned_vertex_layout, 1), linear, {.multisampled = true});
  // One module serves as both the vertex and the fragment stage of the goal rings, drawn as a
  // blended triangle strip.
  p.goal_pipeline_ =
      scene_render_pipeline(device, p.render_layout_.get(), goal.get(), goal.get(), "Scene Goal",
                            std::span(&goal_layout, 1), linear,
                            {.alpha_blending = true, .multisampled = true, .triangle_strip = true});

  // The blit into the frame and both layers.
  p.blit_sampler_ = gpu::create_sampler(device, "Scene Blit Sampler", WGPUFilterMode::Nearest);
  // Bindings 0 to 2 match what make_blit_bind_group puts into each framebuffer's blit bind group.
  // The nearest sampler with a non-filtering binding reads the layers texel for texel.
  p.blit_layout_ = gpu::create_bind_group_layout(
      device, "Scene Blit Bind Group Layout",
      std::array{gpu::uniform_entry(0, WGPUShaderStage::Vertex | WGPUShaderStage::Fragment),
                 gpu::texture_entry(1),
                 gpu::sampler_entry(2, WGPUSamplerBindingType::NonFiltering)});
  const gpu::PipelineLayout blit_pipeline_layout = gpu::create_pipeline_layout(
      device, "Scene Blit Pipeline Layout", std::array{p.blit_layout_.get()});
  // Both layers take the uniform buffer, sampler and blit layout through framebuffer_setup, so
  // they must be made after those members.
  p.framebuffer_ = SceneFramebuffer::create(p.framebuffer_setup(device), initial_target_size,
                                            initial_target_size);
  p.msaa_framebuffer_ = SceneFramebuffer::create_msaa(p.framebuffer_setup(device),
                                                      initial_target_size, initial_target_size);
  // The blits target the frame format itself, with one sample.
  p.blit_pipeline_ =
      blit_render_pipeline(device, blit_pipeline_layout.get(), blit.get(), "fs_main", frame_format);

  // The digits.
  p.zero_texture_ =
      digit_texture(device, queue, model::digits::zero(), 0, "Scene Zero SDF Texture");
  p.one_texture_ = digit_texture(device, queue, model::digits::one(), 1, "Scene One SDF Texture");
  p.zero_view_ = gpu::TextureView(wgpuTextureCreateView(p.zero_texture_.get(), nullptr));
  p.one_view_ = gpu::TextureView(wgpuTextureCreateView(p.one_texture_.get(), nullptr));
  // Linear filtering is used for the distance fields, unlike the nearest blit sampler.
  p.sdf_sampler_ = gpu::create_sampler(device, "SDF Texture Sampler", WGPUFilterMode::Linear);
  p.numeral_layout_ = gpu::create_bind_group_layout(
      device, "Numeral SDF texture bind group",
      std::array{gpu::sampler_entry(0, WGPUSamplerBindingType::Filtering), gpu::texture_entry(1),
                 gpu::texture_entry(2)});
  // Group 0 is the blit layout and group 1 the digits, matching how render_blits binds them while
  // the blit bind group stays set.
  const gpu::PipelineLayout numerals_pipeline_layout =
      gpu::create_pipeline_layout(device, "Scene Numerals Pipeline Layout",
                                  std::array{p.blit_layout_.get(), p.numeral_layout_.get()});
  p.numerals_bind_group_ = gpu::create_bind_group(
      device, "Scene Numerals Bind Group", p.numeral_layout_.get(),
      std::array{WGPUBindGroupEntry{.binding = 0, .sampler = p.sdf_sampler_.get()},
                 WGPUBindGroupEntry{.binding = 1, .textureView = p.zero_view_.get()},
                 WGPUBindGroupEntry{.binding = 2, .textureView = p.one_view_.get()}});
  p.numerals_pipeline_ = blit_render_pipeline(device, numerals_pipeline_layout.get(), blit.get(),
                                              "fs_numerals", frame_format);

  // There is one warm-up target per kind of render target: the tile layer's single-sample sRGB
  // form, the 4-sample linear layer shared by characters and goals, and the frame format.
  p.tile_warm_up_ = gpu::WarmUpTarget::create(device, gpu::srgb_form(frame_format), 1);
  p.character_warm_up_ = gpu::WarmUpTarget::create(device, linear, 4);
  p.frame_warm_up_ = gpu::WarmUpTarget::create(device, frame_format, 1);
  // choose_warm_up searches this list from the back, so Characters is drawn ahead first, then
  // Goals, Blit and Numerals.
  p.undrawn_ = {Pass::Numerals, Pass::Blit, Pass::Goals, Pass::Characters};
  return p;
}

// Reads members set in create, so the result is valid only once those exist.
FramebufferSetup ScenePipeline::framebuffer_setup(WGPUDevice device) const {
  return {.device = device,
          .frame_format = frame_format_,
          .other_view_formats = other_view_formats_,
          .blit_layout = blit_layout_.get(),
          .uniform_buffer = uniform_buffer_.get(),
          .blit_sampler = blit_sampler_.get()};
}

gpu::RenderPipeline ScenePipeline::make_fragment_pipeline(WGPUDevice device,
                                                          WGPUShaderModule module) const {
  // It targets the tile layer's format: the frame format itself when that is an sRGB format.
  return scene_render_pipeline(device, render_layout_.get(), module, scene_vertex_.get(), "Scene ",
                               std::span(&gpu::quad_vertex_layout, 1),
                               gpu::srgb_form(frame_format_), {});
}

// The lookup comes before the early return, so it runs on every call, even when the current
// pipeline is kept.
void ScenePipeline::take_fragment_pipeline(const VersionedShader& shader, WGPUDevice device) {
  const gpu::PipelinesByText::Entry* kept = fragment_pipelines_.find(shader.text, frame_);
  if (fragment_version_ == shader.version && fragment_pipeline_) return;
  // A pipeline cached for the same text is reused; only a new text compiles a pipeline, which is
  // cached under the current frame.
  if (kept != nullptr && kept->pipeline) {
    fragment_pipeline_ = kept->pipeline;
  } else {
    fragment_pipeline_ = std::make_shared<const gpu::RenderPipeline>(
        make_fragment_pipeline(device, shader.module->get()));
    fragment_pipelines_.add(shader.text, fragment_pipeline_, frame_);
  }
  fragment_version_ = shader.version;
  // A newly taken pipeline counts as not yet drawn, so choose_warm_up may draw it ahead unless
  // this frame's own pass draws it.
  fragment_drawn_ = false;
}

// Picks at most one pipeline for render to draw ahead, in this order: a fixed pass still in
// undrawn_, then the current fragment pipeline if it is undrawn, then a pipeline newly compiled
// for the first upcoming text that has none. warming_ stays null when nothing applies.
void ScenePipeline::choose_warm_up(const Primitive& primitive, const gpu::Context& context) {
  warming_ = nullptr;
  // The upcoming texts are marked in use before anything is added.
  const std::shared_ptr<const std::string>* missing = fragment_pipelines_.first_missing(
      primitive.upcoming_shaders, prepared_upcoming_shaders, frame_);

  // The goal rings are drawn ahead once there is a goal buffer to draw them from.
  const auto next = std::find_if(undrawn_.rbegin(), undrawn_.rend(), [&](Pass pass) {
    // Goals is skipped while the goal buffer has capacity 0, which leaves it in undrawn_ for a
    // later frame.
    return pass != Pass::Goals || goals_.capacity > 0;
  });
  if (next != undrawn_.rend()) {
    warming_pass_ = *next;
    warming_ = pass_pipeline(warming_pass_);
    // std::next(next).base() is the forward iterator to the element that next points at, so
    // exactly the chosen pass is erased.
    undrawn_.erase(std::next(next).base());
    return;
  }
  if (fragment_pipeline_ && !fragment_drawn_) {
    warming_pass_ = Pass::TileLayer;
    warming_ = fragment_pipeline_->get();
    fragment_drawn_ = true;
    return;
  }
  // Every upcoming text already has a pipeline.
  if (missing == nullptr) return;
  const gpu::RenderPipeline* made = fragment_pipelines_.compile_and_add(
      context, *missing, "Scene Fragment Shader", frame_,
      [&](WGPUShaderModule module) { return make_fragment_pipeline(context.device(), module); });
  // When compile_and_add returns null, warming_ stays null and nothing is drawn ahead this frame.
  if (made != nullptr) {
    warming_pass_ = Pass::TileLayer;
    warming_ = made->get();
  }
}

// Maps a pass to its pipeline; TileLayer gives the current fragment pipeline. The return after the
// switch covers values outside the enum.
WGPURenderPipeline ScenePipeline::pass_pipeline(Pass pass) const {
  switch (pass) {
    case Pass::TileLayer:
      return fragment_pipeline();
    case Pass::Characters:
      return character_pipeline_.get();
    case Pass::Goals:
      return goal_pipeline_.get();
    case Pass::Blit:
      return blit_pipeline_.get();
    case Pass::Numerals:
      return numerals_pipeline_.get();
  }
  return nullptr;
}

void ScenePipeline::prepare(const Primitive& primitive, const gpu::Context& context,
                            ui::Rectangle bounds) {
  WGPUDevice device = context.device();
  WGPUQueue queue = context.queue();
  // frame_ counts prepare calls and is passed to every fragment_pipelines_ call as the current
  // frame.
  ++frame_;
  shown_ = primitive.shown;

  // 1. The fragment pipeline, only for a shader version it was not built from.
  const VersionedShader& shader = primitive.frag_shader;
  // Without a module, the previous fragment pipeline stays in place.
  if (shader.module) take_fragment_pipeline(shader, device);

  // 2.-5. Uniforms (with the widget's aspect ratio), numerals, literals, bones, characters.
  Uniforms uniforms = primitive.uniforms;
  // For example, bounds of 800 by 600 give 0.75. Only the copy written to the GPU gets this field.
  uniforms.aspect_ratio = bounds.height / bounds.width;
  wgpuQueueWriteBuffer(queue, uniform_buffer_.get(), 0, &uniforms, sizeof uniforms);
  // Numerals are drawn only when the scene gives them a positive size.
  numerals_ = primitive.uniforms.numeral_size > 0.0f;
  const std::span<const float> literals = primitive.literal_values();
  // An empty list skips the write, and the buffer keeps what an earlier frame wrote.
  if (!literals.empty())
    wgpuQueueWriteBuffer(queue, literal_buffer_.get(), 0, literals.data(), literals.size_bytes());
  if (!primitive.bones.empty())
    wgpuQueueWriteBuffer(queue, bone_buffer_.get(), 0, primitive.bones.data(),
                         primitive.bones.size() * sizeof(Bone));
  // The instance count of the character draw; 0 draws no walker.
  characters_ = primitive.visible_characters;

  // 6. Goals: the buffer only grows.
  const std::span<const Instance> goals = primitive.goal_instances;
  // For example, 3 goals and then 1 keeps the 3-instance buffer and draws 1 ring; 5 goals after
  // that makes a new buffer of capacity 5.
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
  // Both layers are rebuilt together, so they always share one size. For example, a 0 by 300 scene
  // gets 1 by 300 targets.
  if (size != framebuffer_.size) {
    framebuffer_ = SceneFramebuffer::create(framebuffer_setup(device), size.width, size.height);
    msaa_framebuffer_ =
        SceneFramebuffer::create_msaa(framebuffer_setup(device), size.width, size.height);
  }

  // 8. What this frame's passes draw needs no draw ahead.
  if (shown_) {
    // When shown, Characters and Blit are always drawn; Goals only with a goal to draw and
    // Numerals only with numerals on. Doing this before choose_warm_up keeps it from drawing ahead
    // a pipeline the frame draws anyway.
    std::erase_if(undrawn_, [&](Pass pass) {
      return pass == Pass::Characters || pass == Pass::Blit ||
             (pass == Pass::Goals && goals_.count > 0) || (pass == Pass::Numerals && numerals_);
    });
    // The tile layer pass draws the fragment pipeline whenever one exists.
    fragment_drawn_ = fragment_drawn_ || fragment_pipeline_ != nullptr;
  }
  choose_warm_up(primitive, context);
}

void ScenePipeline::render(WGPUCommandEncoder encoder, WGPUTextureView target,
                           ui::ClipBounds clip) const {
  // The draw ahead goes between the layers and the blits that read them: the driver compiles it
  // while its other threads rasterise the layers.
  if (shown_) render_layers(encoder);
  // warming_ may be set while the scene is hidden, so a scene about to be shown still prepares its
  // pipelines.
  if (warming_ != nullptr) render_warm_up(encoder);
  if (shown_) render_blits(encoder, target, clip);
}

// The target must match the pipeline's format and sample count: goals share the 4-sample target
// with characters, and the blit and numerals use the frame's.
void ScenePipeline::render_warm_up(WGPUCommandEncoder encoder) const {
  // The draw ahead, into the target of the pipeline's layer with the bindings of its pass.
  const gpu::WarmUpTarget& warm_up = warming_pass_ == Pass::TileLayer    ? tile_warm_up_
                                     : warming_pass_ == Pass::Characters ? character_warm_up_
                                     : warming_pass_ == Pass::Goals      ? character_warm_up_
                                                                         : frame_warm_up_;
  gpu::RenderPassEncoder pass = warm_up.begin(encoder);
  WGPURenderPassEncoder p = pass.get();
  wgpuRenderPassEncoderSetPipeline(p, warming_);
  auto draw_quad = [&] {
    wgpuRenderPassEncoderSetVertexBuffer(p, 0, quad_vertices_.get(), 0, sizeof gpu::unit_quad);
    wgpuRenderPassEncoderSetIndexBuffer(p, quad_indices_.get(), WGPUIndexFormat::Uint16, 0,
                                        sizeof quad_indices);
    wgpuRenderPassEncoderDrawIndexed(p, 6, 1, 0, 0, 0);
  };
  switch (warming_pass_) {
    case Pass::TileLayer:
      wgpuRenderPassEncoderSetBindGroup(p, 0, uniform_bind_group_.get(), 0, nullptr);
      draw_quad();
      break;
    case Pass::Characters:
      wgpuRenderPassEncoderSetBindGroup(p, 0, uniform_bind_group_.get(), 0, nullptr);
      wgpuRenderPassEncoderSetVertexBuffer(p, 0, character_.vertex_buffer.get(), 0, UINT64_MAX);
      wgpuRenderPassEncoderSetIndexBuffer(p, character_.index_buffer.get(), WGPUIndexFormat::Uint32,
                                          0, UINT64_MAX);
      // Three indices are enough to issue a draw with this pipeline.
      wgpuRenderPassEncoderDrawIndexed(p, 3, 1, 0, 0, 0);
      break;
    case Pass::Goals:
      wgpuRenderPassEncoderSetBindGroup(p, 0, uniform_bind_group_.get(), 0, nullptr);
      // The whole capacity is bound, as in render_layers; Goals is only picked once the capacity
      // is positive.
      wgpuRenderPassEncoderSetVertexBuffer(p, 0, goals_.buffer.get(), 0,
                                           std::uint64_t(goals_.capacity) * sizeof(Instance));
      wgpuRenderPassEncoderDraw(p, 3, 1, 0, 0);
      break;
    case Pass::Blit:
      // Both layers, whose formats differ: each is its own code.
      wgpuRenderPassEncoderSetBindGroup(p, 0, framebuffer_.blit_bind_group.get(), 0, nullptr);
      draw_quad();
      wgpuRenderPassEncoderSetBindGroup(p, 0, msaa_framebuffer_.blit_bind_group.get(), 0, nullptr);
      draw_quad();
      break;
    case Pass::Numerals:
      wgpuRenderPassEncoderSetBindGroup(p, 0, framebuffer_.blit_bind_group.get(), 0, nullptr);
      // The numerals layout keeps the tile layer's blit bind group at group 0 and the digits at
      // group 1.
      wgpuRenderPassEncoderSetBindGroup(p, 1, numerals_bind_group_.get(), 0, nullptr);
      draw_quad();
      break;
  }
  wgpuRenderPassEncoderEnd(p);
}

void ScenePipeline::render_layers(WGPUCommandEncoder encoder) const {
  // 1. The tile layer.
  {
    // Cleared to transparent black every frame, so the blit reads an empty layer when no fragment
    // pipeline exists.
    const WGPURenderPassColorAttachment attachment{.view = framebuffer_.view.get(),
                                                   .loadOp = WGPULoadOp::Clear,
                                                   .storeOp = WGPUStoreOp::Store,
                                                   .clearValue = {0, 0, 0, 0}};
    const WGPURenderPassDescriptor descriptor{.label = gpu::to_wgpu("Scene render pass"),
                                              .colorAttachmentCount = 1,
                                              .colorAttachments = &attachment};
    gpu::RenderPassEncoder pass(wgpuCommandEncoderBeginRenderPass(encoder, &descriptor));
    if (fragment_pipeline_) {
      wgpuRenderPassEncoderSetPipeline(pass.get(), fragment_pipeline());
      wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, uniform_bind_group_.get(), 0, nullptr);
      wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 0, quad_vertices_.get(), 0,
                                           sizeof gpu::unit_quad);
      wgpuRenderPassEncoderSetIndexBuffer(pass.get(), quad_indices_.get(), WGPUIndexFormat::Uint16,
                                          0, sizeof quad_indices);
      wgpuRenderPassEncoderDrawIndexed(pass.get(), 6, 1, 0, 0, 0);
    }
    wgpuRenderPassEncoderEnd(pass.get());
  }

  // 2. The goal rings, then the walkers, multisampled and resolved.
  {
    // Renders into the 4-sample texture and resolves into the single-sample one that the blit
    // samples.
    const WGPURenderPassColorAttachment attachment{.view = msaa_framebuffer_.msaa_view.get(),
                                                   .resolveTarget = msaa_framebuffer_.view.get(),
                                                   .loadOp = WGPULoadOp::Clear,
                                                   .storeOp = WGPUStoreOp::Store,
                                                   .clearValue = {0, 0, 0, 0}};
    const WGPURenderPassDescriptor descriptor{.label = gpu::to_wgpu("Character & Goal render pass"),
                                              .colorAttachmentCount = 1,
                                              .colorAttachments = &attachment};
    gpu::RenderPassEncoder pass(wgpuCommandEncoderBeginRenderPass(encoder, &descriptor));
    // One bind group serves both pipelines of the pass, since both use render_layout_.
    wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, uniform_bind_group_.get(), 0, nullptr);
    // The rings are drawn first, so the walkers cover them.
    if (goals_.count > 0) {
      wgpuRenderPassEncoderSetPipeline(pass.get(), goal_pipeline_.get());
      wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 0, goals_.buffer.get(), 0,
                                           std::uint64_t(goals_.capacity) * sizeof(Instance));
      // Draws ring_vertices per ring and one instance per goal. The bound range covers the whole
      // capacity, but only goals_.count instances are read.
      wgpuRenderPassEncoderDraw(pass.get(), ring_vertices, goals_.count, 0, 0);
    }
    wgpuRenderPassEncoderSetPipeline(pass.get(), character_pipeline_.get());
    wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 0, character_.vertex_buffer.get(), 0,
                                         UINT64_MAX);
    wgpuRenderPassEncoderSetIndexBuffer(pass.get(), character_.index_buffer.get(),
                                        WGPUIndexFormat::Uint32, 0, UINT64_MAX);
    // Draws characters_ instances of the whole model, one per visible character; 0 draws nothing.
    wgpuRenderPassEncoderDrawIndexed(pass.get(), character_.indices, characters_, 0, 0, 0);
    wgpuRenderPassEncoderEnd(pass.get());
  }
}

void ScenePipeline::render_blits(WGPUCommandEncoder encoder, WGPUTextureView target,
                                 ui::ClipBounds clip) const {
  // 3. Both layers, and the numerals between them, into the frame inside the clip rectangle.
  {
    // Load keeps what the frame already holds under the scene. The viewport maps the quad to the
    // clip rectangle.
    const WGPURenderPassColorAttachment attachment{
        .view = target, .loadOp = WGPULoadOp::Load, .storeOp = WGPUStoreOp::Store};
    const WGPURenderPassDescriptor descriptor{.label = gpu::to_wgpu("Render Pass"),
                                              .colorAttachmentCount = 1,
                                              .colorAttachments = &attachment};
    gpu::RenderPassEncoder pass(wgpuCommandEncoderBeginRenderPass(encoder, &descriptor));
    wgpuRenderPassEncoderSetViewport(pass.get(), float(clip.x), float(clip.y), float(clip.width),
                                     float(clip.height), 0.0f, 1.0f);
    wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 0, quad_vertices_.get(), 0,
                                         sizeof gpu::unit_quad);
    wgpuRenderPassEncoderSetIndexBuffer(pass.get(), quad_indices_.get(), WGPUIndexFormat::Uint16, 0,
                                        sizeof quad_indices);
    wgpuRenderPassEncoderSetPipeline(pass.get(), blit_pipeline_.get());
    // The tile layer goes first, then the numerals over it, then the character and goal layer on
    // top.
    wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, framebuffer_.blit_bind_group.get(), 0,
                                      nullptr);
    wgpuRenderPassEncoderDrawIndexed(pass.get(), 6, 1, 0, 0, 0);
    if (numerals_) {
      wgpuRenderPassEncoderSetPipeline(pass.get(), numerals_pipeline_.get());
      // Group 0 keeps the tile layer's blit bind group during the numerals draw.
      wgpuRenderPassEncoderSetBindGroup(pass.get(), 1, numerals_bind_group_.get(), 0, nullptr);
      wgpuRenderPassEncoderDrawIndexed(pass.get(), 6, 1, 0, 0, 0);
      // Switches back to the blit pipeline for the second layer.
      wgpuRenderPassEncoderSetPipeline(pass.get(), blit_pipeline_.get());
    }
    wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, msaa_framebuffer_.blit_bind_group.get(), 0,
                                      nullptr);
    wgpuRenderPassEncoderDrawIndexed(pass.get(), 6, 1, 0, 0, 0);
    wgpuRenderPassEncoderEnd(pass.get());
  }
}

}  // namespace glint::scene
