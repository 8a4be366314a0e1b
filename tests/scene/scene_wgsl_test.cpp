/*
 * Checks the scene prelude's WGSL on the GPU. A hand-written vertex and fragment entry is appended
 * that calls quadtree_grid, and render draws it offscreen at 64x64 with a uniform block and 512
 * literals bound in that order. The tests check which varying interpolation the device gets and
 * that quadtree_grid draws either only the background or a lit disc of tiles.
 */
#include "scene/pipeline/scene_wgsl.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "platform/gpu/gpu_fixture.hpp"
#include "platform/gpu/wgsl.hpp"
#include "scene/pipeline/uniforms.hpp"

namespace glint::scene {
namespace {

using gpu::testing::GpuTest;

// A full-view triangle whose `xy` runs over 0..1 and a fragment entry painting the tile field
// with the graph value `value`.
std::string tile_field_program(float value) {
  // Vertices 0, 1 and 2 give uv (0,0), (2,0) and (0,2), a triangle whose clip space covers -1..3.
  // The visible part therefore has xy running over 0..1.
  return R"(
@vertex fn vs_main(@builtin(vertex_index) i: u32) -> VertexOutput {
    let uv = vec2<f32>(f32(i & 1u) * 2.0, f32(i >> 1u) * 2.0);
    var out: VertexOutput;
    out.clip_position = vec4<f32>(uv * 2.0 - 1.0, 0.0, 1.0);
    out.xy = uv;
    return out;
}
@fragment fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    let unused = literals[0].x;
    return quadtree_grid(in.xy, )" +
         std::to_string(value) + R"();
}
)";
}

class ScenePrelude : public GpuTest {
 protected:
  gpu::Image render(float quadtree, float value) {
    // The character sits at the view centre, and the quadtree argument controls the disc: 0 gives
    // none.
    Uniforms u{};
    u.character_position = {0.5f, 0.5f};
    u.quadtree = quadtree;
    // Zeroed, matching the 512 literal slots the prelude reads.
    std::array<float, 512> literals{};
    gpu::Buffer uniform_buffer = gpu::testing::uniform_buffer(context(), &u, sizeof u);
    gpu::Buffer literal_buffer =
        gpu::testing::uniform_buffer(context(), literals.data(), sizeof literals);
    auto layout = gpu::testing::uniform_layout(context(), 2);
    // The prelude follows the device's interpolation, because per-sample varyings would fail on a
    // Compatibility-level device.
    std::string source =
        scene_prelude(varying_interpolation(context())) + tile_field_program(value);
    gpu::ShaderModule module = gpu::testing::compile_or_fail(context(), source);
    std::array<WGPUBuffer, 2> buffers{uniform_buffer.get(), literal_buffer.get()};
    return gpu::testing::render_offscreen(
        context(), module.get(), 64, 64,
        [&](WGPURenderPipeline) {
          std::vector<gpu::BindGroup> groups;
          groups.push_back(gpu::testing::uniform_group(context(), layout.group.get(), buffers));
          return groups;
        },
        layout.pipeline.get());
  }
};

// Pipelines with per-sample varyings are refused at the Compatibility level; the rendering tests
// below fail on any uncaptured GPU error.
TEST_F(ScenePrelude, PerSampleVaryingsOnlyWhereTheDeviceHasThem) {
  const std::string per_sample = scene_prelude(Interpolation::PerSample) + tile_field_program(0);
  EXPECT_NE(per_sample.find("@interpolate(perspective, sample) xy"), std::string::npos);
  EXPECT_EQ(scene_prelude(Interpolation::Centre).find("@interpolate"), std::string::npos);
  // Core devices get per-sample varyings and all others get centre interpolation.
  EXPECT_EQ(varying_interpolation(context()),
            context().is_core() ? Interpolation::PerSample : Interpolation::Centre);
}

TEST_F(ScenePrelude, NoDiscShowsOnlyTheBackground) {
  // Every seventh pixel in each direction is sampled and must be exactly the background.
  gpu::Image image = render(0.0f, 1.0f);
  for (uint32_t y = 0; y < image.height; y += 7)
    for (uint32_t x = 0; x < image.width; x += 7) {
      auto p = image.pixel(x, y);
      // BACKGROUND (0.002, 0.002, 0.004, 1) in 8 bits.
      ASSERT_EQ(p, (std::array<uint8_t, 4>{1, 1, 1, 255})) << x << "," << y;
    }
}

TEST_F(ScenePrelude, ALitDiscOfTilesBrightensWithTheValue) {
  // tan(pi / 4) = 1: every tile corner of the 0..1 view lies within 1 of the centre.
  gpu::Image dim = render(0.5f, 0.0f);
  gpu::Image bright = render(0.5f, 1.0f);
  double dim_sum = 0, bright_sum = 0;
  for (std::size_t i = 0; i < dim.rgba.size(); i += 4) {
    dim_sum += dim.rgba[i] + dim.rgba[i + 1] + dim.rgba[i + 2];
    bright_sum += bright.rgba[i] + bright.rgba[i + 1] + bright.rgba[i + 2];
  }
  const double pixels = double(dim.width) * dim.height;
  // The background sums to 1+1+1 = 3 per pixel, so an average above 3 means the lit tiles cover
  // enough of the view.
  EXPECT_GT(dim_sum / pixels, 3.0);  // lit tiles, brighter than the background
  // Value 1 must more than double the brightness that value 0 gives.
  EXPECT_GT(bright_sum, 2.0 * dim_sum);
}

}  // namespace
}  // namespace glint::scene
