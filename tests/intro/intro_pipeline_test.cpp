// The intro pipeline on the headless device: the tube segments the compute shader writes, and the
// frames it draws, at a small size (the software renderer draws the 65,536 tubes slowly).
#include "intro/pipeline/intro_pipeline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "intro/intro_program.hpp"
#include "intro_frame.hpp"
#include "platform/gpu/gpu_fixture.hpp"

namespace glint::intro {
namespace {

using testing::background_rgba;
using testing::bind_positions;
using testing::draw_frame;
using testing::Rgba;

constexpr float wide = 16.0f / 9.0f;

class IntroPipelineTest : public gpu::testing::GpuTest {};

// The segments the compute shader writes for the tube uniforms of time t, read back after one
// dispatch of 2 x 2 x 1 workgroups into a buffer of our own (the pipeline's is storage only).
std::vector<TubeSegment> computed_segments(const gpu::Context& context, Duration t) {
  const TubeUniforms uniforms = intro_tube_uniforms(intro_values(t, wide), t.as_secs_f32(), wide);
  gpu::Buffer uniform_buffer = gpu::testing::uniform_buffer(context, &uniforms, sizeof uniforms);
  const WGPUBufferDescriptor storage_descriptor{
      .label = gpu::to_wgpu("Test Segments"),
      .usage = WGPUBufferUsage::Storage | WGPUBufferUsage::CopySrc,
      .size = instance_buffer_size};
  gpu::Buffer storage(wgpuDeviceCreateBuffer(context.device(), &storage_descriptor));
  gpu::ShaderModule module = gpu::testing::compile_or_fail(context, tube_compute_wgsl());
  const WGPUComputePipelineDescriptor descriptor{
      .label = gpu::to_wgpu("Test Segments Pipeline"),
      .compute = {.module = module.get(), .entryPoint = gpu::to_wgpu("create_instances")}};
  gpu::ComputePipeline pipeline(wgpuDeviceCreateComputePipeline(context.device(), &descriptor));
  gpu::BindGroupLayout layout(wgpuComputePipelineGetBindGroupLayout(pipeline.get(), 0));
  const WGPUBindGroupEntry entries[] = {{.binding = 0, .buffer = uniform_buffer.get()},
                                        {.binding = 1, .buffer = storage.get()}};
  const WGPUBindGroupDescriptor group_descriptor{
      .layout = layout.get(), .entryCount = 2, .entries = entries};
  gpu::BindGroup group(wgpuDeviceCreateBindGroup(context.device(), &group_descriptor));
  gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(context.device(), nullptr));
  {
    gpu::ComputePassEncoder pass(wgpuCommandEncoderBeginComputePass(encoder.get(), nullptr));
    wgpuComputePassEncoderSetPipeline(pass.get(), pipeline.get());
    wgpuComputePassEncoderSetBindGroup(pass.get(), 0, group.get(), 0, nullptr);
    wgpuComputePassEncoderDispatchWorkgroups(pass.get(), compute_workgroups_x, compute_workgroups_y,
                                             1);
    wgpuComputePassEncoderEnd(pass.get());
  }
  gpu::submit(context, std::move(encoder));
  const std::vector<std::byte> bytes =
      gpu::read_buffer(context, storage.get(), 0, segment_count * sizeof(TubeSegment));
  std::vector<TubeSegment> segments(segment_count);
  std::memcpy(segments.data(), bytes.data(), bytes.size());
  return segments;
}

float length(Vec3 v) { return std::sqrt(dot(v, v)); }
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST_F(IntroPipelineTest, StrandsAreJoinedSegmentsWithUnitFramesAcrossThem) {
  const std::vector<TubeSegment> segments = computed_segments(context(), Duration::from_secs(4));
  int rising = 0;
  for (std::uint32_t strand = 0; strand < strand_count; ++strand) {
    SCOPED_TRACE(strand);
    const TubeSegment* s = &segments[strand * segments_per_strand];
    // Strand 32 y + x starts on the grid at (0.1 x, 0, 0.1 y).
    EXPECT_EQ(s[0].start_position,
              (Vec3{float(strand % 32) * 0.1f, 0.0f, float(strand / 32) * 0.1f}));
    for (std::uint32_t i = 0; i < segments_per_strand; ++i) {
      const TubeSegment& g = s[i];
      ASSERT_TRUE(finite(g.start_position) && finite(g.start_normal) && finite(g.start_bitangent) &&
                  finite(g.end_position) && finite(g.end_normal) && finite(g.end_bitangent) &&
                  finite(g.colour) && std::isfinite(g.radius))
          << "segment " << i;
      if (i > 0) {
        ASSERT_EQ(g.start_position, s[i - 1].end_position) << "segment " << i;
        ASSERT_EQ(g.start_normal, s[i - 1].end_normal) << "segment " << i;
        ASSERT_EQ(g.start_bitangent, s[i - 1].end_bitangent) << "segment " << i;
      }
      ASSERT_NEAR(length(g.end_normal), 1.0f, 1e-4f) << "segment " << i;
      ASSERT_NEAR(length(g.end_bitangent), 1.0f, 1e-4f) << "segment " << i;
      ASSERT_NEAR(dot(g.end_normal, g.end_bitangent), 0.0f, 1e-4f) << "segment " << i;
      // The frame that ends a segment is the one its step was taken along. The direction is
      // only as exact as the difference of the two ends, a few units from the origin.
      const Vec3 along = g.end_position - g.start_position;
      if (length(along) > 1e-6f) {
        const Vec3 direction = (1.0f / length(along)) * along;
        const float rounding = 5e-7f * std::max(length(g.start_position), 1.0f) / length(along);
        ASSERT_NEAR(dot(g.end_normal, direction), 0.0f, 2e-4f + rounding) << "segment " << i;
        ASSERT_NEAR(dot(g.end_bitangent, direction), 0.0f, 2e-4f + rounding) << "segment " << i;
      }
      ASSERT_EQ(g.radius, 0.01f);
      ASSERT_EQ(g.colour, (Vec3{0.1f, 0.1f, 0.1f}));
    }
    if (s[segments_per_strand - 1].end_position.y > 0.5f) ++rising;
  }
  // The flow carries most strands upwards (the slowest stay low), the one on the sphere's axis
  // included.
  EXPECT_GT(rising, 900);
  EXPECT_GT(segments[(16 * 32 + 16) * segments_per_strand + 63].end_position.y, 0.5f);
}

TEST_F(IntroPipelineTest, TheDeviceLetsTheTubeVertexShaderReadStorage) {
  EXPECT_GE(context().compatibility_limits().maxStorageBuffersInVertexStage, 1u);
  EXPECT_FALSE(vertex_storage_shortfall(1));
  const auto refused = vertex_storage_shortfall(0);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("storage buffer in the vertex stage"), std::string::npos) << *refused;
}

TEST_F(IntroPipelineTest, TargetsFollowThePhysicalSizeAndAreMadeOnlyWhenItChanges) {
  IntroPipeline pipeline = IntroPipeline::create(context(), testing::frame_format);
  EXPECT_EQ(pipeline.target_width(), 1u);
  EXPECT_EQ(wgpuTextureGetWidth(pipeline.depth_texture()), 1u);
  const Primitive p = draw_intro(Duration::from_secs(5), {0, 0, 1920, 1080}, bind_positions());
  pipeline.update(context().device(), context().queue(), p.uniforms, p.bones, 1920, 1080);
  const WGPUTexture depth = pipeline.depth_texture(), msaa = pipeline.msaa_texture(),
                    resolve = pipeline.resolve_texture();
  const WGPUBindGroup blit = pipeline.blit_bind_group();
  for (WGPUTexture texture : {depth, msaa, resolve}) {
    EXPECT_EQ(wgpuTextureGetWidth(texture), 1920u);
    EXPECT_EQ(wgpuTextureGetHeight(texture), 1080u);
    EXPECT_EQ(wgpuTextureGetMipLevelCount(texture), 1u);
  }
  EXPECT_EQ(wgpuTextureGetFormat(depth), WGPUTextureFormat::Depth32Float);
  EXPECT_EQ(wgpuTextureGetSampleCount(depth), 4u);
  EXPECT_EQ(wgpuTextureGetFormat(msaa), testing::frame_format);
  EXPECT_EQ(wgpuTextureGetSampleCount(msaa), 4u);
  EXPECT_EQ(wgpuTextureGetFormat(resolve), testing::frame_format);
  EXPECT_EQ(wgpuTextureGetSampleCount(resolve), 1u);
  EXPECT_EQ(wgpuTextureGetUsage(resolve),
            WGPUTextureUsage::RenderAttachment | WGPUTextureUsage::TextureBinding);
  EXPECT_EQ(wgpuTextureGetUsage(msaa), WGPUTextureUsage::RenderAttachment);

  pipeline.update(context().device(), context().queue(), p.uniforms, p.bones, 1920, 1080);
  EXPECT_EQ(pipeline.depth_texture(), depth);
  EXPECT_EQ(pipeline.msaa_texture(), msaa);
  EXPECT_EQ(pipeline.resolve_texture(), resolve);
  EXPECT_EQ(pipeline.blit_bind_group(), blit);
  pipeline.update(context().device(), context().queue(), p.uniforms, p.bones, 1280, 1080);
  EXPECT_EQ(wgpuTextureGetWidth(pipeline.depth_texture()), 1280u);
  EXPECT_NE(pipeline.blit_bind_group(), blit);
}

// The pixels of a region that pass a test.
int count(const gpu::Image& image, int x0, int y0, int x1, int y1,
          const std::function<bool(const Rgba&)>& test) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(int(image.height), y1); ++y)
    for (int x = std::max(0, x0); x < std::min(int(image.width), x1); ++x)
      if (test(image.pixel(std::uint32_t(x), std::uint32_t(y)))) ++n;
  return n;
}

bool near_background(const Rgba& p) {
  for (int k = 0; k < 3; ++k)
    if (std::abs(int(p[k]) - int(background_rgba[k])) > 2) return false;
  return true;
}

// Lit copper: red well above green, green at least blue.
bool lit_tube(const Rgba& p) { return p[0] > 90 && p[0] > p[1] + 30 && p[1] >= p[2]; }

// The character's colours are far from copper and from the background: strongly blue or green.
bool character(const Rgba& p) { return std::max(p[1], p[2]) > p[0] + 40 || p[2] > 200; }

TEST_F(IntroPipelineTest, AtFourSecondsTubesAreLitAroundTheSphereOverTheBackground) {
  ui::PipelineStorage storage;
  const gpu::Image image = draw_frame(
      context(), storage, draw_intro(Duration::from_secs(4), {0, 0, 320, 180}, bind_positions()),
      320, 180, {0, 0, 320, 180});
  ASSERT_EQ(image.width, 320u);
  // The strands rise from the ground towards the upper right: the top left corner is empty.
  EXPECT_EQ(count(image, 0, 0, 24, 24, near_background), 24 * 24);
  // The sphere sits in the middle of the view; tubes flowing round it catch the light.
  EXPECT_GT(count(image, 100, 50, 220, 130, lit_tube), 100);
}

TEST_F(IntroPipelineTest, AtTenSecondsTheCharacterStandsAtTheCentre) {
  ui::PipelineStorage storage;
  const gpu::Image image = draw_frame(
      context(), storage, draw_intro(Duration::from_secs(10), {0, 0, 320, 180}, bind_positions()),
      320, 180, {0, 0, 320, 180});
  // Its feet stand at (0.5 A, 0.45) of the view (x = 160, y = 99 from the top) and its body
  // rises 0.19 high above them.
  EXPECT_GT(count(image, 140, 70, 175, 95, character), 300);
  EXPECT_EQ(count(image, 0, 0, 60, 180, character), 0);
  EXPECT_EQ(count(image, 260, 0, 320, 180, character), 0);
}

// The bounding box of the pixels that pass a test, relative to a rectangle.
struct Box {
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
};
Box box(const gpu::Image& image, ui::Rectangle r, const std::function<bool(const Rgba&)>& test) {
  Box b;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      if (!test(image.pixel(x, y))) continue;
      const float u = (float(x) + 0.5f - r.x) / r.width, v = (float(y) + 0.5f - r.y) / r.height;
      b.left = std::min(b.left, u);
      b.right = std::max(b.right, u);
      b.top = std::min(b.top, v);
      b.bottom = std::max(b.bottom, v);
    }
  }
  return b;
}

TEST_F(IntroPipelineTest, TheImageFillsOnlyTheWidgetAndKeepsItsShapeInALetterbox) {
  // A 16:9 widget in a 4:3 frame cleared to green: the frame's own content stays outside.
  ui::PipelineStorage storage;
  const ui::Rectangle widget{16, 60, 288, 162};
  const gpu::Image boxed =
      draw_frame(context(), storage, draw_intro(Duration::from_secs(10), widget, bind_positions()),
                 320, 240, {16, 60, 288, 162}, {0, 1, 0, 1});
  auto green = [](const Rgba& p) { return p[0] == 0 && p[1] == 255 && p[2] == 0; };
  int outside = 0, inside_green = 0;
  for (std::uint32_t y = 0; y < boxed.height; ++y) {
    for (std::uint32_t x = 0; x < boxed.width; ++x) {
      const bool in = widget.contains({float(x) + 0.5f, float(y) + 0.5f});
      const bool is_green = green(boxed.pixel(x, y));
      if (!in && !is_green) ++outside;
      if (in && is_green) ++inside_green;
    }
  }
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(inside_green, 0);

  // The targets cover the whole 4:3 frame and are squeezed into the widget, yet the character
  // takes the same place and shape in it as in a frame that is all widget.
  ui::PipelineStorage other;
  const ui::Rectangle full{0, 0, 320, 180};
  const gpu::Image whole =
      draw_frame(context(), other, draw_intro(Duration::from_secs(10), full, bind_positions()), 320,
                 180, {0, 0, 320, 180});
  auto not_green_character = [&](const Rgba& p) { return !green(p) && character(p); };
  const Box a = box(boxed, widget, not_green_character);
  const Box b = box(whole, full, not_green_character);
  EXPECT_NEAR(a.left, b.left, 0.015f);
  EXPECT_NEAR(a.right, b.right, 0.015f);
  EXPECT_NEAR(a.top, b.top, 0.02f);
  EXPECT_NEAR(a.bottom, b.bottom, 0.02f);
}

}  // namespace
}  // namespace glint::intro
