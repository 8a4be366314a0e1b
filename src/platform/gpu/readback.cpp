/*
 * Moves data between the CPU and the GPU synchronously: it reads textures and buffers back,
 * creates buffers already filled and saves images as PNG. read_back records a copy into a
 * temporary mappable buffer, submits it and waits for the map. It then hands the mapped bytes to a
 * reader before unmapping, so each read blocks the caller until the GPU is done.
 */
#include "platform/gpu/readback.hpp"

#include <cstring>

#include "core/fatal.hpp"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace glint::gpu {

namespace {

// WebGPU requires the bytesPerRow of a texture-to-buffer copy to be a multiple of 256.
constexpr uint32_t kRowAlignment = 256;

// Maps a buffer for reading and waits for it.
void map_for_reading(const Context& context, WGPUBuffer buffer, std::size_t size) {
  bool mapped = false;
  // With WaitAnyOnly the callback runs only inside the wait below, so `mapped` on the stack is
  // still alive when it is written.
  WGPUBufferMapCallbackInfo info{
      .mode = WGPUCallbackMode::WaitAnyOnly,
      .callback = [](WGPUMapAsyncStatus status, WGPUStringView, void* ok,
                     void*) { *static_cast<bool*>(ok) = status == WGPUMapAsyncStatus::Success; },
      .userdata1 = &mapped};
  context.wait(wgpuBufferMapAsync(buffer, WGPUMapMode::Read, 0, size, info));
  if (!mapped) fatal("Could not map a GPU buffer for reading");
}

// Copies into a "Readback Buffer" of `size` bytes (not 0) on the GPU, waits for it and hands the
// copied bytes to `read`: `copy(encoder, staging)` records the copy.
template <class Copy, class Read>
void read_back(const Context& context, std::uint64_t size, Copy copy, Read read) {
  const WGPUBufferDescriptor descriptor{
      .label = to_wgpu("Readback Buffer"),
      .usage = WGPUBufferUsage::CopyDst | WGPUBufferUsage::MapRead,
      .size = size};
  Buffer staging(wgpuDeviceCreateBuffer(context.device(), &descriptor));
  CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(context.device(), nullptr));
  copy(encoder.get(), staging.get());
  // The copy is submitted before mapping, so the map completes only after the copied bytes are in
  // the staging buffer.
  submit(context, std::move(encoder));
  map_for_reading(context, staging.get(), size);
  // The mapped pointer is valid only until the unmap below, so `read` must copy whatever it keeps.
  read(static_cast<const std::uint8_t*>(wgpuBufferGetConstMappedRange(staging.get(), 0, size)));
  wgpuBufferUnmap(staging.get());
}

}  // namespace

std::array<uint8_t, 4> Image::pixel(uint32_t x, uint32_t y) const {
  // Rows are laid out one after another with no padding. Pixel (3, 2) of a 10-wide image starts at
  // byte (2 × 10 + 3) × 4 = 92. x and y must lie inside the image.
  std::size_t at = (std::size_t(y) * width + x) * 4;
  return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

OffscreenTarget create_offscreen_target(const Context& context, uint32_t width, uint32_t height,
                                        WGPUTextureFormat format, std::string_view label) {
  WGPUTextureDescriptor descriptor{.label = to_wgpu(label),
                                   .usage = WGPUTextureUsage::RenderAttachment |
                                            WGPUTextureUsage::CopySrc | WGPUTextureUsage::CopyDst |
                                            WGPUTextureUsage::TextureBinding,
                                   .dimension = WGPUTextureDimension::e2D,
                                   .size = {width, height, 1},
                                   .format = format};
  OffscreenTarget target;
  target.texture.reset(wgpuDeviceCreateTexture(context.device(), &descriptor));
  target.view.reset(wgpuTextureCreateView(target.texture.get(), nullptr));
  target.width = width;
  target.height = height;
  target.format = format;
  return target;
}

Image read_texture(const Context& context, WGPUTexture texture) {
  WGPUTextureFormat format = wgpuTextureGetFormat(texture);
  if (format != WGPUTextureFormat::RGBA8Unorm && format != WGPUTextureFormat::RGBA8UnormSrgb) {
    fatal("read_texture needs an RGBA8 texture");
  }
  Image image{.width = wgpuTextureGetWidth(texture), .height = wgpuTextureGetHeight(texture)};
  uint32_t row = image.width * 4;
  // Rounds each row up to the alignment: a 100-pixel row of 400 bytes is copied as 512.
  uint32_t padded_row = (row + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  std::size_t size = std::size_t(padded_row) * image.height;
  // A zero width or height gives an empty image without touching the GPU, since read_back needs a
  // non-zero size.
  if (size == 0) return image;

  const WGPUTexelCopyTextureInfo source{.texture = texture};
  const WGPUExtent3D extent{image.width, image.height, 1};
  // The image holds unpadded rows, so it is smaller than the staging buffer whenever rows were
  // padded.
  image.rgba.resize(std::size_t(row) * image.height);
  read_back(
      context, size,
      [&](WGPUCommandEncoder encoder, WGPUBuffer staging) {
        const WGPUTexelCopyBufferInfo destination{
            .layout = {.offset = 0, .bytesPerRow = padded_row, .rowsPerImage = image.height},
            .buffer = staging};
        wgpuCommandEncoderCopyTextureToBuffer(encoder, &source, &destination, &extent);
      },
      [&](const std::uint8_t* bytes) {
        for (uint32_t y = 0; y < image.height; ++y) {
          std::memcpy(image.rgba.data() + std::size_t(y) * row, bytes + std::size_t(y) * padded_row,
                      row);
        }
      });
  return image;
}

std::vector<std::byte> read_buffer(const Context& context, WGPUBuffer buffer, uint64_t offset,
                                   uint64_t size) {
  std::vector<std::byte> out(size);
  // Zero bytes return an empty vector without a GPU copy, which read_back does not accept.
  if (size == 0) return out;
  read_back(
      context, size,
      [&](WGPUCommandEncoder encoder, WGPUBuffer staging) {
        wgpuCommandEncoderCopyBufferToBuffer(encoder, buffer, offset, staging, 0, size);
      },
      [&](const std::uint8_t* bytes) { std::memcpy(out.data(), bytes, size); });
  return out;
}

Buffer create_buffer_with_data(WGPUDevice device, std::string_view label, WGPUBufferUsage usage,
                               const void* data, std::size_t size) {
  WGPUBufferDescriptor descriptor{
      .label = to_wgpu(label), .usage = usage, .size = (size + 3) / 4 * 4, .mappedAtCreation = 1};
  Buffer buffer(wgpuDeviceCreateBuffer(device, &descriptor));
  // A zero size creates an empty buffer and skips mapping, so `data` is not read. The buffer is
  // still unmapped below.
  if (descriptor.size != 0) {
    void* mapped = wgpuBufferGetMappedRange(buffer.get(), 0, descriptor.size);
    if (mapped != nullptr) {
      // The whole range is zeroed first, so the padding bytes past `size` are 0.
      std::memset(mapped, 0, descriptor.size);
      if (size != 0) std::memcpy(mapped, data, size);
    }
  }
  wgpuBufferUnmap(buffer.get());
  return buffer;
}

bool write_png(const std::filesystem::path& path, const Image& image) {
  if (image.width == 0 || image.height == 0) return false;
  // The stride is width × 4 because Image rows carry no padding. stbi_write_png returns 0 on
  // failure.
  return stbi_write_png(path.c_str(), int(image.width), int(image.height), 4, image.rgba.data(),
                        int(image.width * 4)) != 0;
}

}  // namespace glint::gpu
