/*
 * Tests create_texture and its helpers against a real device from the GpuTest fixture: mip counts
 * and size, usage and sample count, errors reported by the device, and the sRGB and linear format
 * pairs. The argument order used throughout is device, width, height, sample count, format,
 * whether the texture may be bound for sampling, maximum mip levels and label. The view test
 * checks by rendering: it clears mip level 0 through the returned view, samples it while level 1
 * is a render target, and reads a copy of the result back through read_texture. Errors are caught
 * by a push_error_scope before the calls under test and a pop_error_scope after them.
 */
#include "platform/gpu/texture.hpp"

#include <gtest/gtest.h>

#include "platform/gpu/gpu_fixture.hpp"
#include "platform/gpu/wgsl.hpp"

namespace glint::gpu {
namespace {

class CreateTextureTest : public testing::GpuTest {};

TEST_F(CreateTextureTest, MipLevelsAreTheSignificantBitsOfTheLargerSideCappedByTheMaximum) {
  struct Case {
    uint32_t width, height, max, levels;
  };
  // The count is the bit width of the larger side, then capped. 1920 needs 11 bits (1024 ≤ 1920 <
  // 2048), so a maximum of 3 gives 3. 5 is 101 in binary, giving 3 levels. 256 is a one followed
  // by eight zeros, giving 9. A 1 × 1 texture gives 1 whatever the maximum.
  const Case cases[] = {
      {1920, 1080, 3, 3}, {1920, 1080, 1, 1},   {1, 1, 3, 1},
      {5, 3, 8, 3},       {1080, 1920, 20, 11}, {256, 1, 32, 9},
  };
  for (const Case& c : cases) {
    // Checks both the pure function and the level count of a real texture made with the same
    // arguments, so the two cannot drift apart.
    EXPECT_EQ(mip_level_count(c.width, c.height, c.max), c.levels) << c.width << "x" << c.height;
    auto [texture, view] = create_texture(context().device(), c.width, c.height, 1,
                                          WGPUTextureFormat::RGBA8Unorm, true, c.max, "Mips");
    ASSERT_TRUE(texture);
    EXPECT_TRUE(view);
    EXPECT_EQ(wgpuTextureGetMipLevelCount(texture.get()), c.levels);
    EXPECT_EQ(wgpuTextureGetWidth(texture.get()), c.width);
    EXPECT_EQ(wgpuTextureGetHeight(texture.get()), c.height);
  }
}

TEST_F(CreateTextureTest, UsageIsRenderAttachmentPlusTextureBindingWhenBindable) {
  // Four samples and no binding: the usage is RenderAttachment alone, and the format passes
  // through unchanged.
  auto [plain, plain_view] = create_texture(context().device(), 16, 8, 4,
                                            WGPUTextureFormat::Depth32Float, false, 1, "Depth");
  EXPECT_EQ(wgpuTextureGetUsage(plain.get()), WGPUTextureUsage::RenderAttachment);
  EXPECT_EQ(wgpuTextureGetSampleCount(plain.get()), 4u);
  EXPECT_EQ(wgpuTextureGetFormat(plain.get()), WGPUTextureFormat::Depth32Float);

  // Being bindable adds TextureBinding to the usage, so the texture can be sampled in a shader.
  auto [bound, bound_view] = create_texture(context().device(), 16, 8, 1,
                                            WGPUTextureFormat::BGRA8Unorm, true, 1, "Colour");
  EXPECT_EQ(wgpuTextureGetUsage(bound.get()),
            WGPUTextureUsage::RenderAttachment | WGPUTextureUsage::TextureBinding);
  EXPECT_EQ(wgpuTextureGetSampleCount(bound.get()), 1u);
}

TEST_F(CreateTextureTest, InvalidSizeIsReportedByTheDeviceNotFatal) {
  // The scope opened here captures the device's validation error for the zero width, and
  // pop_error_scope returns its text.
  push_error_scope(context());
  auto [texture, view] = create_texture(context().device(), 0, 4, 1, WGPUTextureFormat::RGBA8Unorm,
                                        false, 1, "Empty Target");
  std::optional<std::string> error = pop_error_scope(context());
  ASSERT_TRUE(error.has_value());
  // The message names the label given to create_texture, which tells which texture failed.
  EXPECT_NE(error->find("Empty Target"), std::string::npos) << *error;
}

// Level 0 of a three-level texture is cleared to a colour through the returned view, then sampled
// through that same view while level 1 of the same texture is the render target of the pass. Both
// are valid only because the returned view covers level 0 alone.
TEST_F(CreateTextureTest, ViewCoversOnlyLevelZeroSoItCanBeSampledWhileAnotherLevelIsRendered) {
  const Context& ctx = context();
  auto [texture, view] =
      create_texture(ctx.device(), 8, 8, 1, WGPUTextureFormat::RGBA8Unorm, true, 3, "Mip Chain");
  ASSERT_EQ(wgpuTextureGetMipLevelCount(texture.get()), 3u);

  // The clear goes in its own submission before the sampling pass, so level 0 already holds green
  // when it is read.
  push_error_scope(ctx);
  {
    CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(ctx.device(), nullptr));
    WGPURenderPassColorAttachment clear{.view = view.get(),
                                        .loadOp = WGPULoadOp::Clear,
                                        .storeOp = WGPUStoreOp::Store,
                                        .clearValue = {0.0, 1.0, 0.0, 1.0}};
    WGPURenderPassDescriptor pass_descriptor{.colorAttachmentCount = 1, .colorAttachments = &clear};
    RenderPassEncoder pass(wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass_descriptor));
    wgpuRenderPassEncoderEnd(pass.get());
    pass.reset();
    submit(ctx, std::move(encoder));
  }

  // The vertex stage makes one triangle covering the whole target from the vertex index alone:
  // indices 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3). The fragment stage reads level 0 at
  // twice its pixel position, since level 1 is half the size, and writes the same texel to both
  // targets.
  ShaderModule module = testing::compile_or_fail(ctx, R"(
@group(0) @binding(0) var level0: texture_2d<f32>;
@vertex fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
  return vec4(f32(i & 1u) * 4.0 - 1.0, f32(i >> 1u) * 4.0 - 1.0, 0.0, 1.0);
}
struct Out { @location(0) mip: vec4<f32>, @location(1) copy: vec4<f32> }
@fragment fn fs_main(@builtin(position) p: vec4<f32>) -> Out {
  let c = textureLoad(level0, vec2<i32>(p.xy) * 2, 0);
  return Out(c, c);
}
)");
  // A second view, of level 1 only. It becomes the render target, so it must not overlap the
  // level-0 view that is bound for sampling.
  WGPUTextureViewDescriptor level1_descriptor{.format = WGPUTextureFormat::RGBA8Unorm,
                                              .dimension = WGPUTextureViewDimension::e2D,
                                              .baseMipLevel = 1,
                                              .mipLevelCount = 1};
  TextureView level1(wgpuTextureCreateView(texture.get(), &level1_descriptor));
  // The copy is 4 × 4 because every colour attachment of a pass must match in size, and level 1 of
  // an 8 × 8 texture is 4 × 4.
  OffscreenTarget copy = create_offscreen_target(ctx, 4, 4);

  WGPUColorTargetState targets[2] = {{.format = WGPUTextureFormat::RGBA8Unorm},
                                     {.format = WGPUTextureFormat::RGBA8Unorm}};
  WGPUFragmentState fragment{.module = module.get(),
                             .entryPoint = to_wgpu("fs_main"),
                             .targetCount = 2,
                             .targets = targets};
  WGPURenderPipelineDescriptor pipeline_descriptor{
      .vertex = {.module = module.get(), .entryPoint = to_wgpu("vs_main")},
      .primitive = {.topology = WGPUPrimitiveTopology::TriangleList},
      .fragment = &fragment};
  RenderPipeline pipeline(wgpuDeviceCreateRenderPipeline(ctx.device(), &pipeline_descriptor));
  // The pipeline descriptor sets no layout, so the layout for group 0 is taken from the pipeline's
  // automatic one.
  BindGroupLayout layout(wgpuRenderPipelineGetBindGroupLayout(pipeline.get(), 0));
  WGPUBindGroupEntry entry{.binding = 0, .textureView = view.get()};
  WGPUBindGroupDescriptor group_descriptor{
      .layout = layout.get(), .entryCount = 1, .entries = &entry};
  BindGroup group(wgpuDeviceCreateBindGroup(ctx.device(), &group_descriptor));

  CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(ctx.device(), nullptr));
  WGPURenderPassColorAttachment attachments[2] = {
      {.view = level1.get(), .loadOp = WGPULoadOp::Clear, .storeOp = WGPUStoreOp::Store},
      {.view = copy.view.get(), .loadOp = WGPULoadOp::Clear, .storeOp = WGPUStoreOp::Store}};
  WGPURenderPassDescriptor pass_descriptor{.colorAttachmentCount = 2,
                                           .colorAttachments = attachments};
  RenderPassEncoder pass(wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass_descriptor));
  wgpuRenderPassEncoderSetPipeline(pass.get(), pipeline.get());
  wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, group.get(), 0, nullptr);
  wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
  wgpuRenderPassEncoderEnd(pass.get());
  pass.reset();
  submit(ctx, std::move(encoder));
  // No error here shows that sampling level 0 while writing level 1 of the same texture passed
  // validation.
  std::optional<std::string> error = pop_error_scope(ctx);
  EXPECT_EQ(error, std::nullopt) << *error;

  // The copy target received the same texel as level 1. Pixel (0, 0) read level-0 texel (0, 0) and
  // pixel (3, 3) read texel (6, 6), both green from the clear.
  Image image = read_texture(ctx, copy.texture.get());
  EXPECT_EQ(image.pixel(0, 0), (std::array<uint8_t, 4>{0, 255, 0, 255}));
  EXPECT_EQ(image.pixel(3, 3), (std::array<uint8_t, 4>{0, 255, 0, 255}));
}

TEST(FormatForms, SrgbAndLinearFormsOfThe8BitColourFormats) {
  using F = WGPUTextureFormat;
  struct Case {
    F format, srgb, linear;
  };
  // The 8-bit RGBA and BGRA formats map to their sRGB or linear twin, whichever form is given.
  // RGBA16Float has no twin and comes back unchanged.
  for (const Case& c : {Case{F::RGBA8Unorm, F::RGBA8UnormSrgb, F::RGBA8Unorm},
                        Case{F::RGBA8UnormSrgb, F::RGBA8UnormSrgb, F::RGBA8Unorm},
                        Case{F::BGRA8Unorm, F::BGRA8UnormSrgb, F::BGRA8Unorm},
                        Case{F::BGRA8UnormSrgb, F::BGRA8UnormSrgb, F::BGRA8Unorm},
                        Case{F::RGBA16Float, F::RGBA16Float, F::RGBA16Float}}) {
    EXPECT_EQ(srgb_form(c.format), c.srgb) << int(c.format);
    EXPECT_EQ(linear_form(c.format), c.linear) << int(c.format);
  }
}

}  // namespace
}  // namespace glint::gpu
