#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/gpu/context.hpp"

namespace glint::gpu {

// Pixels in rows from the top, four bytes each (red, green, blue, alpha), no padding.
struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba{};

  std::array<uint8_t, 4> pixel(uint32_t x, uint32_t y) const;
};

// A single-sample colour texture to render into and read back: usable as render attachment,
// copy source and destination, and texture binding.
struct OffscreenTarget {
  Texture texture;
  TextureView view;
  uint32_t width = 0;
  uint32_t height = 0;
  WGPUTextureFormat format = WGPUTextureFormat::RGBA8Unorm;
};

OffscreenTarget create_offscreen_target(const Context& context, uint32_t width, uint32_t height,
                                        WGPUTextureFormat format = WGPUTextureFormat::RGBA8Unorm,
                                        std::string_view label = "Offscreen Target");

// Copies mip level 0 of an RGBA8 texture (unorm or sRGB; it needs the copy-source usage) into an
// image, waiting for the GPU. Any other format is a broken invariant: fatal.
Image read_texture(const Context& context, WGPUTexture texture);

// Copies `size` bytes of a buffer (it needs the copy-source usage) from `offset`, waiting for the
// GPU. Offset and size must be multiples of 4.
std::vector<std::byte> read_buffer(const Context& context, WGPUBuffer buffer, uint64_t offset,
                                   uint64_t size);

// A buffer created with its contents (mapped at creation), padded to a multiple of 4 bytes.
Buffer create_buffer_with_data(WGPUDevice device, std::string_view label, WGPUBufferUsage usage,
                               const void* data, std::size_t size);

// Writes the image as an 8-bit RGBA PNG file; false when the file could not be written.
bool write_png(const std::filesystem::path& path, const Image& image);

}  // namespace glint::gpu
