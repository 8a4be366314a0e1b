// Texture readback strips the copy's row padding (rows of a texture-to-buffer copy are 256-byte
// aligned), whatever the width.
#include <gtest/gtest.h>

#include "platform/gpu/gpu_fixture.hpp"

namespace glint::gpu {
namespace {

class ReadTextureTest : public testing::GpuTest {};

TEST_F(ReadTextureTest, EveryPixelLandsAtItsPlaceForAnyWidth) {
  // Each pixel encodes its own position: red = x, green = y.
  ShaderModule module = testing::compile_or_fail(context(), R"(
@vertex fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
  return vec4(f32(i & 1u) * 4.0 - 1.0, f32(i >> 1u) * 4.0 - 1.0, 0.0, 1.0);
}
@fragment fn fs_main(@builtin(position) p: vec4<f32>) -> @location(0) vec4<f32> {
  return vec4(floor(p.x), floor(p.y), 7.0, 255.0) / 255.0;
}
)");
  // 1 and 3: a row far shorter than the alignment; 64: exactly one aligned row; 67 and 130:
  // rows longer than one alignment unit, neither a multiple of it.
  for (uint32_t width : {1u, 3u, 64u, 67u, 130u}) {
    constexpr uint32_t height = 3;
    Image image = testing::render_offscreen(context(), module.get(), width, height);
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    ASSERT_EQ(image.rgba.size(), std::size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        ASSERT_EQ(image.pixel(x, y), (std::array<uint8_t, 4>{uint8_t(x), uint8_t(y), 7, 255}))
            << "width " << width << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace glint::gpu
