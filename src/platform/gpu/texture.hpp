#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/gpu/handle.hpp"

namespace glint::gpu {

// The number of mip levels a 2D texture of this size gets: the number of significant bits of
// max(width, height) (a full chain down to 1×1), capped by `max_mip_levels`.
uint32_t mip_level_count(uint32_t width, uint32_t height, uint32_t max_mip_levels);

// A 2D render target, and a view of its mip level 0 only (so that the view can be bound while
// other levels are rendered into). Usage is render attachment, plus texture binding when
// `bindable`; the view has the texture's format, dimension, aspect and layers and no label.
std::pair<Texture, TextureView> create_texture(WGPUDevice device, uint32_t width, uint32_t height,
                                               uint32_t sample_count, WGPUTextureFormat format,
                                               bool bindable, uint32_t max_mip_levels,
                                               std::string_view label);

// The sRGB form of a format (RGBA8Unorm gives RGBA8UnormSrgb), and the linear form of an sRGB
// one; a format without an sRGB pair is its own form.
WGPUTextureFormat srgb_form(WGPUTextureFormat format);
WGPUTextureFormat linear_form(WGPUTextureFormat format);

}  // namespace glint::gpu
