/*
 * Sizes and creates 2D render-target textures, and maps the RGBA8 and BGRA8 formats between their
 * linear and sRGB forms. create_texture asks mip_level_count for the chain length and then views
 * only the top level.
 */
#include "platform/gpu/texture.hpp"

#include <algorithm>
#include <bit>

namespace glint::gpu {

uint32_t mip_level_count(uint32_t width, uint32_t height, uint32_t max_mip_levels) {
  // bit_width counts the halvings down to 1×1, plus one. For 1920×1080, bit_width(1920) = 11
  // levels before the cap, and a 0×0 size gives 0.
  return std::min<uint32_t>(std::bit_width(std::max(width, height)), max_mip_levels);
}

std::pair<Texture, TextureView> create_texture(WGPUDevice device, uint32_t width, uint32_t height,
                                               uint32_t sample_count, WGPUTextureFormat format,
                                               bool bindable, uint32_t max_mip_levels,
                                               std::string_view label) {
  WGPUTextureUsage usage = WGPUTextureUsage::RenderAttachment;
  // Without `bindable` the texture can only be rendered into, not sampled.
  if (bindable) usage |= WGPUTextureUsage::TextureBinding;
  WGPUTextureDescriptor descriptor{.label = to_wgpu(label),
                                   .usage = usage,
                                   .dimension = WGPUTextureDimension::e2D,
                                   .size = {width, height, 1},
                                   .format = format,
                                   .mipLevelCount = mip_level_count(width, height, max_mip_levels),
                                   .sampleCount = sample_count};
  Texture texture(wgpuDeviceCreateTexture(device, &descriptor));
  // A single-level view, so binding it reads level 0 even when the texture has a full mip chain.
  WGPUTextureViewDescriptor view_descriptor{.format = format,
                                            .dimension = WGPUTextureViewDimension::e2D,
                                            .baseMipLevel = 0,
                                            .mipLevelCount = 1,
                                            .baseArrayLayer = 0,
                                            .arrayLayerCount = 1,
                                            .aspect = WGPUTextureAspect::All};
  TextureView view(wgpuTextureCreateView(texture.get(), &view_descriptor));
  return {std::move(texture), std::move(view)};
}

WGPUTextureFormat srgb_form(WGPUTextureFormat format) {
  switch (format) {
    case WGPUTextureFormat::RGBA8Unorm:
      return WGPUTextureFormat::RGBA8UnormSrgb;
    case WGPUTextureFormat::BGRA8Unorm:
      return WGPUTextureFormat::BGRA8UnormSrgb;
    // Formats other than the two linear 8-bit ones, sRGB ones included, come back unchanged.
    default:
      return format;
  }
}

WGPUTextureFormat linear_form(WGPUTextureFormat format) {
  switch (format) {
    case WGPUTextureFormat::RGBA8UnormSrgb:
      return WGPUTextureFormat::RGBA8Unorm;
    case WGPUTextureFormat::BGRA8UnormSrgb:
      return WGPUTextureFormat::BGRA8Unorm;
    // Only the two sRGB formats change here, and each maps back to the linear format that
    // srgb_form turns into it.
    default:
      return format;
  }
}

}  // namespace glint::gpu
