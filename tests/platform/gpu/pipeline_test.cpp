// Render and compute paths of the declared C API, each proved by pixels or bytes read back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/gpu/gpu_fixture.hpp"
#include "platform/gpu/texture.hpp"
#include "platform/gpu/wgsl.hpp"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace glint::gpu {
namespace {

using Pixel = std::array<uint8_t, 4>;

// Uses EXPECT rather than ASSERT so a failing pixel reports every mismatched channel. Each failure
// message carries the label and the channel index (0 red to 3 alpha).
void expect_near(const Pixel& actual, const Pixel& expected, int tolerance, std::string_view what) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " channel " << i;
  }
}

// Adds nothing to testing::GpuTest; each test below reaches the GPU through its context().
class PipelineTest : public testing::GpuTest {};

// One quad corner in clip space, read at shader location 0 with an 8-byte stride.
struct Corner {
  float x, y;
};
// Per-instance record whose byte layout has to match instance_attributes: offset at byte 0, scale
// at 8, depth at 16 and colour at 32. The padding fills bytes 20 to 31 so that colour lands at 32.
struct Instance {
  float offset[2];
  float scale[2];
  float depth;
  float padding[3];
  float colour[4];
};
// Guards the instance stride. If a field changes size, arrayStride and the attribute offsets 16
// and 32 would no longer match the data.
static_assert(sizeof(Instance) == 48);

// Instanced quads from a per-vertex and a per-instance buffer, an explicit uniform bind group
// written through the queue, alpha blending, a Depth32Float buffer with reversed depth (cleared
// to 0, test "greater"), 4x multisampling resolved into a single-sample target, a viewport and
// a scissor rectangle.
TEST_F(PipelineTest, InstancedBlendedDepthTestedMultisampledRender) {
  const Context& ctx = context();
  // Each vertex is placed at corner * scale + offset, with the instance depth as z. Its colour is
  // multiplied by the uniform tint, so a tint that never arrived would turn every covered pixel
  // transparent black.
  ShaderModule module = testing::compile_or_fail(ctx, R"(
struct Globals { tint: vec4<f32> }
@group(0) @binding(0) var<uniform> globals: Globals;
struct Out { @builtin(position) clip: vec4<f32>, @location(0) colour: vec4<f32> }
@vertex fn vs_main(@location(0) corner: vec2<f32>, @location(1) offset: vec2<f32>,
                   @location(2) scale: vec2<f32>, @location(3) depth: f32,
                   @location(4) colour: vec4<f32>) -> Out {
  return Out(vec4(corner * scale + offset, depth, 1.0), colour * globals.tint);
}
@fragment fn fs_main(v: Out) -> @location(0) vec4<f32> { return v.colour; }
)");
  // The corners run counter-clockwise with y up, and so do both index triangles (0,1,2 and 0,2,3).
  // They therefore survive the pipeline's CCW front face with back-face culling.
  const Corner corners[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  const uint32_t indices[] = {0, 1, 2, 0, 2, 3};
  // Worked out, instance 1 spans x from -1 to 0 (corner * 0.5 - 0.5) and instance 2 spans 0 to 1.
  // Each covers the full height.
  const Instance instances[] = {
      // Everything, red, at depth 0.25.
      {{0, 0}, {1, 1}, 0.25f, {}, {1, 0, 0, 1}},
      // Left half, half-transparent green, in front (0.75 > 0.25).
      {{-0.5f, 0}, {0.5f, 1}, 0.75f, {}, {0, 1, 0, 0.5f}},
      // Right half, blue, behind the red (0.1 < 0.25): rejected.
      {{0.5f, 0}, {0.5f, 1}, 0.1f, {}, {0, 0, 1, 1}},
  };
  Buffer corner_buffer = create_buffer_with_data(ctx.device(), "Corner Buffer",
                                                 WGPUBufferUsage::Vertex, corners, sizeof(corners));
  Buffer index_buffer = create_buffer_with_data(ctx.device(), "Quad Index Buffer",
                                                WGPUBufferUsage::Index, indices, sizeof(indices));
  Buffer instance_buffer = create_buffer_with_data(
      ctx.device(), "Instance Buffer", WGPUBufferUsage::Vertex, instances, sizeof(instances));
  // The buffer starts with an all-zero tint and the queue write below replaces it with ones. The
  // expected colours can only appear if that write lands before the draw.
  const float no_tint[4] = {0, 0, 0, 0};
  Buffer globals = testing::uniform_buffer(ctx, no_tint, sizeof(no_tint), "Globals");
  const float tint[4] = {1, 1, 1, 1};
  wgpuQueueWriteBuffer(ctx.queue(), globals.get(), 0, tint, sizeof(tint));

  // The group layout builds the bind group below, and the pipeline layout goes into the render
  // pipeline descriptor.
  testing::UniformLayout layout = testing::uniform_layout(ctx, 1);
  const WGPUBuffer group_buffers[] = {globals.get()};
  BindGroup group = testing::uniform_group(ctx, layout.group.get(), group_buffers);

  WGPUVertexAttribute corner_attributes[] = {
      {.format = WGPUVertexFormat::Float32x2, .offset = 0, .shaderLocation = 0}};
  // The offsets follow the Instance fields; the padding at bytes 20 to 31 is never read.
  WGPUVertexAttribute instance_attributes[] = {
      {.format = WGPUVertexFormat::Float32x2, .offset = 0, .shaderLocation = 1},
      {.format = WGPUVertexFormat::Float32x2, .offset = 8, .shaderLocation = 2},
      {.format = WGPUVertexFormat::Float32, .offset = 16, .shaderLocation = 3},
      {.format = WGPUVertexFormat::Float32x4, .offset = 32, .shaderLocation = 4}};
  // Slot 0 advances once per vertex and slot 1 once per instance. These slot numbers must agree
  // with the two SetVertexBuffer calls.
  WGPUVertexBufferLayout buffers[] = {{.stepMode = WGPUVertexStepMode::Vertex,
                                       .arrayStride = sizeof(Corner),
                                       .attributeCount = 1,
                                       .attributes = corner_attributes},
                                      {.stepMode = WGPUVertexStepMode::Instance,
                                       .arrayStride = sizeof(Instance),
                                       .attributeCount = 4,
                                       .attributes = instance_attributes}};
  // Colour is src * srcAlpha + dst * (1 - srcAlpha). For half-transparent green over red this
  // gives (0.5, 0.5, 0), which is about 128 each, within 1. Alpha is src + dst * (1 - srcAlpha) =
  // 0.5 + 0.5 = 1, so 255.
  WGPUBlendState blend{.color = {.operation = WGPUBlendOperation::Add,
                                 .srcFactor = WGPUBlendFactor::SrcAlpha,
                                 .dstFactor = WGPUBlendFactor::OneMinusSrcAlpha},
                       .alpha = {.operation = WGPUBlendOperation::Add,
                                 .srcFactor = WGPUBlendFactor::One,
                                 .dstFactor = WGPUBlendFactor::OneMinusSrcAlpha}};
  // Must match the format of both the multisampled texture and the resolve target.
  WGPUColorTargetState colour{.format = WGPUTextureFormat::RGBA8Unorm, .blend = &blend};
  WGPUFragmentState fragment{.module = module.get(),
                             .entryPoint = to_wgpu("fs_main"),
                             .targetCount = 1,
                             .targets = &colour};
  // Reversed depth: the buffer is cleared to 0 and larger values win. Red (0.25) beats the clear
  // and is written. Green (0.75) beats red, while blue (0.1) fails against red's 0.25.
  WGPUDepthStencilState depth{.format = WGPUTextureFormat::Depth32Float,
                              .depthWriteEnabled = WGPUOptionalBool::True,
                              .depthCompare = WGPUCompareFunction::Greater};
  // The sample count of 4 must equal that of both the colour and the depth attachment of the pass.
  WGPURenderPipelineDescriptor descriptor{
      .label = to_wgpu("Scene Test Render Pipeline"),
      .layout = layout.pipeline.get(),
      .vertex = {.module = module.get(),
                 .entryPoint = to_wgpu("vs_main"),
                 .bufferCount = 2,
                 .buffers = buffers},
      .primitive = {.topology = WGPUPrimitiveTopology::TriangleList,
                    .frontFace = WGPUFrontFace::CCW,
                    .cullMode = WGPUCullMode::Back},
      .depthStencil = &depth,
      .multisample = {.count = 4},
      .fragment = &fragment};
  RenderPipeline pipeline(wgpuDeviceCreateRenderPipeline(ctx.device(), &descriptor));

  constexpr uint32_t size = 8;
  // The colour and depth attachments differ only in format. A render pass needs its attachments to
  // agree in size and sample count.
  auto [msaa, msaa_view] =
      create_texture(ctx.device(), size, size, 4, WGPUTextureFormat::RGBA8Unorm, false, 1, "MSAA");
  auto [depth_texture, depth_view] = create_texture(
      ctx.device(), size, size, 4, WGPUTextureFormat::Depth32Float, false, 1, "Depth");
  // Single-sample target that receives the resolve; it is the one read back.
  OffscreenTarget resolve = create_offscreen_target(ctx, size, size);

  WGPUCommandEncoderDescriptor encoder_descriptor{.label = to_wgpu("Test Encoder")};
  CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(ctx.device(), &encoder_descriptor));
  // The multisampled contents are discarded after the pass, while the resolve still writes
  // resolve.view. Clearing to 0,0,0,0 is what the scissor check expects to find.
  WGPURenderPassColorAttachment attachment{.view = msaa_view.get(),
                                           .resolveTarget = resolve.view.get(),
                                           .loadOp = WGPULoadOp::Clear,
                                           .storeOp = WGPUStoreOp::Discard,
                                           .clearValue = {0, 0, 0, 0}};
  // A clear value of 0 with the Greater test lets the first fragment at any positive depth pass.
  WGPURenderPassDepthStencilAttachment depth_attachment{.view = depth_view.get(),
                                                        .depthLoadOp = WGPULoadOp::Clear,
                                                        .depthStoreOp = WGPUStoreOp::Discard,
                                                        .depthClearValue = 0.0f};
  WGPURenderPassDescriptor pass_descriptor{.label = to_wgpu("Scene Test Render Pass"),
                                           .colorAttachmentCount = 1,
                                           .colorAttachments = &attachment,
                                           .depthStencilAttachment = &depth_attachment};
  RenderPassEncoder pass(wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass_descriptor));
  wgpuRenderPassEncoderSetPipeline(pass.get(), pipeline.get());
  wgpuRenderPassEncoderSetViewport(pass.get(), 0, 0, size, size, 0, 1);
  // Rows 0 to 5 are drawn; rows 6 and 7 keep the clear colour.
  wgpuRenderPassEncoderSetScissorRect(pass.get(), 0, 0, size, 6);  // the top six rows
  wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, group.get(), 0, nullptr);
  wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 0, corner_buffer.get(), 0, UINT64_MAX);
  wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 1, instance_buffer.get(), 0, UINT64_MAX);
  wgpuRenderPassEncoderSetIndexBuffer(pass.get(), index_buffer.get(), WGPUIndexFormat::Uint32, 0,
                                      UINT64_MAX);
  // Six indices make one quad per instance, and three instances are drawn in array order, red
  // first.
  wgpuRenderPassEncoderDrawIndexed(pass.get(), 6, 3, 0, 0, 0);
  wgpuRenderPassEncoderEnd(pass.get());
  // The pass handle is released once it has ended, before its encoder is submitted.
  pass.reset();
  submit(ctx, std::move(encoder));

  Image image = read_texture(ctx, resolve.texture.get());
  // Pixel centre x 1.5 maps to NDC -0.625, inside the green left half. Row 2 lies inside the
  // scissor.
  expect_near(image.pixel(1, 2), {128, 128, 0, 255}, 1, "green over red");
  // Pixel centre x 6.5 maps to NDC 0.625, inside the right half, where blue lost the depth test to
  // red.
  expect_near(image.pixel(6, 2), {255, 0, 0, 255}, 0, "red in front of blue");
  // Row 7 is below the six scissored rows, so the pixel stays at the clear colour.
  expect_near(image.pixel(6, 7), {0, 0, 0, 0}, 0, "outside the scissor");
}

// Multisampling resolves a partly covered pixel to the covered fraction.
TEST_F(PipelineTest, MultisampledEdgePixelIsPartlyCovered) {
  const Context& ctx = context();
  // A triangle whose hypotenuse runs through the centres of the diagonal pixels.
  ShaderModule module = testing::compile_or_fail(ctx, R"(
@vertex fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
  var p = array<vec2<f32>, 3>(vec2(-1.0, 1.0), vec2(1.0, 1.0), vec2(1.0, -1.0));
  return vec4(p[i], 0.0, 1.0);
}
@fragment fn fs_main() -> @location(0) vec4<f32> { return vec4(1.0, 1.0, 1.0, 1.0); }
)");
  WGPUColorTargetState colour{.format = WGPUTextureFormat::RGBA8Unorm};
  WGPUFragmentState fragment{.module = module.get(),
                             .entryPoint = to_wgpu("fs_main"),
                             .targetCount = 1,
                             .targets = &colour};
  // No layout is given, so the pipeline takes one derived from the shaders, which bind nothing. No
  // depth attachment is used.
  WGPURenderPipelineDescriptor descriptor{
      .vertex = {.module = module.get(), .entryPoint = to_wgpu("vs_main")},
      .multisample = {.count = 4},
      .fragment = &fragment};
  RenderPipeline pipeline(wgpuDeviceCreateRenderPipeline(ctx.device(), &descriptor));
  auto [msaa, msaa_view] =
      create_texture(ctx.device(), 4, 4, 4, WGPUTextureFormat::RGBA8Unorm, false, 1, "MSAA");
  OffscreenTarget resolve = create_offscreen_target(ctx, 4, 4);
  CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(ctx.device(), nullptr));
  WGPURenderPassColorAttachment attachment{.view = msaa_view.get(),
                                           .resolveTarget = resolve.view.get(),
                                           .loadOp = WGPULoadOp::Clear,
                                           .storeOp = WGPUStoreOp::Store};
  WGPURenderPassDescriptor pass_descriptor{.colorAttachmentCount = 1,
                                           .colorAttachments = &attachment};
  RenderPassEncoder pass(wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass_descriptor));
  wgpuRenderPassEncoderSetPipeline(pass.get(), pipeline.get());
  wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
  wgpuRenderPassEncoderEnd(pass.get());
  pass.reset();
  submit(ctx, std::move(encoder));
  // On a 4x4 target, pixel (1,1) has its centre at NDC (-0.25, 0.25), exactly on the edge y = -x.
  // Only some of its four samples are covered.
  Image image = read_texture(ctx, resolve.texture.get());
  EXPECT_EQ(image.pixel(3, 0)[0], 255);  // inside
  EXPECT_EQ(image.pixel(0, 3)[0], 0);    // outside
  const int edge = image.pixel(1, 1)[0];
  // Fractional coverage in quarters resolves to 64, 128 or 191. The bounds exclude only the fully
  // covered (255) and uncovered (0) results.
  EXPECT_GT(edge, 32);
  EXPECT_LT(edge, 224);
}

// A texture written through the queue, sampled with a sampler through an explicit layout; and a
// texture filled by a buffer-to-texture copy, read back.
TEST_F(PipelineTest, TextureUploadsSampledAndCopied) {
  const Context& ctx = context();
  // A 2x2 RGBA8 image packed at 8 bytes per row.
  const uint8_t texels[16] = {255, 0, 0,   255, 0,   255, 0,   255,   // top: red, green
                              0,   0, 255, 255, 255, 255, 255, 255};  // bottom: blue, white
  // CopyDst is required for the queue write, and TextureBinding for sampling.
  WGPUTextureDescriptor texture_descriptor{
      .label = to_wgpu("Texels"),
      .usage = WGPUTextureUsage::TextureBinding | WGPUTextureUsage::CopyDst,
      .size = {2, 2, 1},
      .format = WGPUTextureFormat::RGBA8Unorm};
  Texture texture(wgpuDeviceCreateTexture(ctx.device(), &texture_descriptor));
  WGPUTexelCopyTextureInfo destination{.texture = texture.get()};
  // Queue writes accept tightly packed rows (2 texels * 4 bytes). Buffer-to-texture copies below
  // need 256-byte rows instead.
  WGPUTexelCopyBufferLayout data_layout{.offset = 0, .bytesPerRow = 8, .rowsPerImage = 2};
  WGPUExtent3D extent{2, 2, 1};
  wgpuQueueWriteTexture(ctx.queue(), &destination, texels, sizeof(texels), &data_layout, &extent);
  TextureView view(wgpuTextureCreateView(texture.get(), nullptr));
  // With no filter set, the defaults are nearest filtering, so each sample returns one exact
  // texel.
  WGPUSamplerDescriptor sampler_descriptor{.label = to_wgpu("Nearest Sampler")};
  Sampler sampler(wgpuDeviceCreateSampler(ctx.device(), &sampler_descriptor));

  // Binding 0 is a float 2D texture and binding 1 a filtering sampler, both visible to the
  // fragment stage. These match @binding(0) and @binding(1) in the shader.
  WGPUBindGroupLayoutEntry layout_entries[] = {
      {.binding = 0,
       .visibility = WGPUShaderStage::Fragment,
       .texture = {.sampleType = WGPUTextureSampleType::Float,
                   .viewDimension = WGPUTextureViewDimension::e2D}},
      {.binding = 1,
       .visibility = WGPUShaderStage::Fragment,
       .sampler = {.type = WGPUSamplerBindingType::Filtering}}};
  WGPUBindGroupLayoutDescriptor layout_descriptor{.entryCount = 2, .entries = layout_entries};
  BindGroupLayout group_layout(wgpuDeviceCreateBindGroupLayout(ctx.device(), &layout_descriptor));
  // Held in a local so its address can serve as the one-element layout array.
  WGPUBindGroupLayout raw_layout = group_layout.get();
  WGPUPipelineLayoutDescriptor pipeline_layout_descriptor{.bindGroupLayoutCount = 1,
                                                          .bindGroupLayouts = &raw_layout};
  PipelineLayout pipeline_layout(
      wgpuDeviceCreatePipelineLayout(ctx.device(), &pipeline_layout_descriptor));

  // Vertex ids 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), one triangle covering the whole
  // viewport. p.xy / 4 maps the pixel centres of a 4x4 target to UVs 0.125, 0.375, 0.625 and
  // 0.875.
  ShaderModule module = testing::compile_or_fail(ctx, R"(
@group(0) @binding(0) var image: texture_2d<f32>;
@group(0) @binding(1) var image_sampler: sampler;
@vertex fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
  return vec4(f32(i & 1u) * 4.0 - 1.0, f32(i >> 1u) * 4.0 - 1.0, 0.0, 1.0);
}
@fragment fn fs_main(@builtin(position) p: vec4<f32>) -> @location(0) vec4<f32> {
  return textureSample(image, image_sampler, p.xy / 4.0);
}
)");
  // The explicit pipeline_layout is passed, and the bind group is built from group_layout. The
  // pipeline handed to the callback is therefore unused.
  Image sampled = testing::render_offscreen(
      ctx, module.get(), 4, 4,
      [&](WGPURenderPipeline) {
        WGPUBindGroupEntry entries[] = {{.binding = 0, .textureView = view.get()},
                                        {.binding = 1, .sampler = sampler.get()}};
        WGPUBindGroupDescriptor descriptor{
            .layout = group_layout.get(), .entryCount = 2, .entries = entries};
        std::vector<BindGroup> groups;
        groups.emplace_back(wgpuDeviceCreateBindGroup(ctx.device(), &descriptor));
        return groups;
      },
      pipeline_layout.get());
  // UV (0.125, 0.125) falls on texel (0,0): red.
  EXPECT_EQ(sampled.pixel(0, 0), (Pixel{255, 0, 0, 255}));
  // UV (0.875, 0.375) falls on texel (1,0): green.
  EXPECT_EQ(sampled.pixel(3, 1), (Pixel{0, 255, 0, 255}));
  // UV (0.375, 0.875) falls on texel (0,1): blue.
  EXPECT_EQ(sampled.pixel(1, 3), (Pixel{0, 0, 255, 255}));
  // UV (0.625, 0.625) falls on texel (1,1): white.
  EXPECT_EQ(sampled.pixel(2, 2), (Pixel{255, 255, 255, 255}));

  // The same texels through a staging buffer with rows padded to 256 bytes.
  std::vector<uint8_t> staging_bytes(512, 0);
  // Row 0 starts at byte 0 and row 1 at byte 256. The zeros between them are row padding that the
  // copy skips.
  std::memcpy(staging_bytes.data(), texels, 8);
  std::memcpy(staging_bytes.data() + 256, texels + 8, 8);
  Buffer staging = create_buffer_with_data(ctx.device(), "Staging", WGPUBufferUsage::CopySrc,
                                           staging_bytes.data(), staging_bytes.size());
  OffscreenTarget copy = create_offscreen_target(ctx, 2, 2);
  // The sampled image has already been read back into sampled.
  wgpuTextureDestroy(texture.get());  // no longer needed; destroying early is allowed
  CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(ctx.device(), nullptr));
  // bytesPerRow 256 matches the staging rows and meets the 256-byte row alignment that
  // buffer-to-texture copies require.
  WGPUTexelCopyBufferInfo source{.layout = {.offset = 0, .bytesPerRow = 256, .rowsPerImage = 2},
                                 .buffer = staging.get()};
  WGPUTexelCopyTextureInfo target{.texture = copy.texture.get()};
  wgpuCommandEncoderCopyBufferToTexture(encoder.get(), &source, &target, &extent);
  submit(ctx, std::move(encoder));
  Image copied = read_texture(ctx, copy.texture.get());
  // Equality with the 16 packed texels shows the padding was skipped on upload and stripped again
  // on readback.
  EXPECT_EQ(copied.rgba, std::vector<uint8_t>(texels, texels + 16));
}

// A compute shader writing a storage buffer, dispatched in workgroups, read back.
TEST_F(PipelineTest, ComputeWritesAStorageBuffer) {
  const Context& ctx = context();
  // The guard on arrayLength matters because the dispatch rounds up. For 200 elements, 4
  // workgroups of 64 run 256 invocations, and the last 56 write nothing.
  ShaderModule module = testing::compile_or_fail(ctx, R"(
@group(0) @binding(0) var<storage, read_write> data: array<u32>;
@compute @workgroup_size(64) fn main(@builtin(global_invocation_id) id: vec3<u32>) {
  if (id.x < arrayLength(&data)) { data[id.x] = id.x * id.x + 1u; }
}
)");
  WGPUComputePipelineDescriptor descriptor{
      .label = to_wgpu("Squares Compute Pipeline"),
      .compute = {.module = module.get(), .entryPoint = to_wgpu("main")}};
  // With no layout given, the pipeline derives one from the shader. The group 0 layout is then
  // taken from the pipeline itself.
  ComputePipeline pipeline(wgpuDeviceCreateComputePipeline(ctx.device(), &descriptor));
  constexpr uint32_t count = 200;
  // Storage lets the shader write the buffer, and CopySrc lets its contents be copied out to be
  // read.
  WGPUBufferDescriptor buffer_descriptor{
      .label = to_wgpu("Squares"),
      .usage = WGPUBufferUsage::Storage | WGPUBufferUsage::CopySrc,
      .size = count * sizeof(uint32_t)};
  Buffer buffer(wgpuDeviceCreateBuffer(ctx.device(), &buffer_descriptor));
  BindGroupLayout layout(wgpuComputePipelineGetBindGroupLayout(pipeline.get(), 0));
  WGPUBindGroupEntry entry{.binding = 0, .buffer = buffer.get()};
  WGPUBindGroupDescriptor group_descriptor{
      .layout = layout.get(), .entryCount = 1, .entries = &entry};
  BindGroup group(wgpuDeviceCreateBindGroup(ctx.device(), &group_descriptor));

  CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(ctx.device(), nullptr));
  WGPUComputePassDescriptor pass_descriptor{.label = to_wgpu("Squares Compute Pass")};
  ComputePassEncoder pass(wgpuCommandEncoderBeginComputePass(encoder.get(), &pass_descriptor));
  wgpuComputePassEncoderSetPipeline(pass.get(), pipeline.get());
  wgpuComputePassEncoderSetBindGroup(pass.get(), 0, group.get(), 0, nullptr);
  // Rounds up: (200 + 63) / 64 = 4 workgroups.
  wgpuComputePassEncoderDispatchWorkgroups(pass.get(), (count + 63) / 64, 1, 1);
  wgpuComputePassEncoderEnd(pass.get());
  pass.reset();
  submit(ctx, std::move(encoder));

  std::vector<std::byte> bytes = read_buffer(ctx, buffer.get(), 0, count * sizeof(uint32_t));
  std::vector<uint32_t> values(count);
  std::memcpy(values.data(), bytes.data(), bytes.size());
  // ASSERT stops at the first wrong element instead of reporting up to 200.
  for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(values[i], i * i + 1) << i;
  // A part of the buffer from an offset.
  std::vector<std::byte> tail = read_buffer(ctx, buffer.get(), 4 * 10, 8);
  uint32_t two[2];
  std::memcpy(two, tail.data(), 8);
  EXPECT_EQ(two[0], 101u);
  EXPECT_EQ(two[1], 122u);
}

// Vertex shaders may read storage buffers: the device has the adapter's compatibility limits.
TEST_F(PipelineTest, VertexStageReadsAStorageBuffer) {
  const Context& ctx = context();
  ShaderModule module = testing::compile_or_fail(ctx, R"(
@group(0) @binding(0) var<storage, read> positions: array<vec2<f32>>;
@vertex fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
  return vec4(positions[i], 0.0, 1.0);
}
@fragment fn fs_main() -> @location(0) vec4<f32> { return vec4(0.0, 1.0, 0.0, 1.0); }
)");
  // A triangle over the left half only.
  const float positions[] = {-1, -1, 0, -1, -1, 1, -1, 1, 0, -1, 0, 1};
  // Six vec2 positions form two triangles, (-1,-1) (0,-1) (-1,1) and (-1,1) (0,-1) (0,1). Together
  // they fill x from -1 to 0 over the full height.
  Buffer buffer = create_buffer_with_data(ctx.device(), "Positions", WGPUBufferUsage::Storage,
                                          positions, sizeof(positions));
  // No pipeline layout is passed, so the callback reads group 0's layout from the pipeline. The
  // final 6 equals the number of positions in the buffer.
  Image image = testing::render_offscreen(
      ctx, module.get(), 4, 4,
      [&](WGPURenderPipeline pipeline) {
        BindGroupLayout layout(wgpuRenderPipelineGetBindGroupLayout(pipeline, 0));
        WGPUBindGroupEntry entry{.binding = 0, .buffer = buffer.get()};
        WGPUBindGroupDescriptor descriptor{
            .layout = layout.get(), .entryCount = 1, .entries = &entry};
        std::vector<BindGroup> groups;
        groups.emplace_back(wgpuDeviceCreateBindGroup(ctx.device(), &descriptor));
        return groups;
      },
      nullptr, 6);
  EXPECT_EQ(image.pixel(0, 0), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(image.pixel(1, 3), (Pixel{0, 255, 0, 255}));
  // Pixel centre x 3.5 maps to NDC 0.75, right of the drawn half.
  EXPECT_EQ(image.pixel(3, 0), (Pixel{0, 0, 0, 0}));
}

TEST(WritePng, WritesAnImageThatDecodesToTheSamePixels) {
  // A 3x2 image needs 24 bytes; the values run 0, 10, … 230, all within uint8_t.
  Image image{.width = 3, .height = 2};
  for (uint8_t i = 0; i < 24; ++i) image.rgba.push_back(uint8_t(i * 10));
  const auto path = std::filesystem::temp_directory_path() / "glint_write_png_test.png";
  ASSERT_TRUE(write_png(path, image));
  int width = 0, height = 0, channels = 0;
  // Asking for 4 channels makes stbi_load return RGBA, comparable byte for byte with image.rgba.
  stbi_uc* decoded = stbi_load(path.c_str(), &width, &height, &channels, 4);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(std::vector<uint8_t>(decoded, decoded + 24), image.rgba);
  stbi_image_free(decoded);
  std::filesystem::remove(path);

  // A path whose directory does not exist must make write_png report failure.
  EXPECT_FALSE(write_png(std::filesystem::path("/nonexistent/dir/x.png"), image));
  // An image with no pixels must also be refused.
  EXPECT_FALSE(write_png(path, Image{}));
}

}  // namespace
}  // namespace glint::gpu
