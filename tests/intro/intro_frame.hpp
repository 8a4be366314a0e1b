#pragma once

#include <array>
#include <cstdint>

#include "character/skeleton.hpp"
#include "intro/primitive.hpp"
#include "platform/gpu/context.hpp"
#include "platform/gpu/readback.hpp"
#include "platform/ui/shader_primitive.hpp"

namespace glint::intro::testing {

// The frame format of the window (the toolkit picks an sRGB format), used by the tests too.
inline constexpr WGPUTextureFormat frame_format = WGPUTextureFormat::RGBA8UnormSrgb;

// The embedded character's bind positions, loaded once.
const BindPositions& bind_positions();

// Draws one frame of the primitive through its prepare and render into a width x height target
// of the frame format cleared to `clear` (linear), clipped to `clip`, and reads it back. The
// pipeline lives in `storage`, as in a renderer.
gpu::Image draw_frame(const gpu::Context& context, ui::PipelineStorage& storage,
                      const Primitive& primitive, std::uint32_t width, std::uint32_t height,
                      ui::ClipBounds clip, WGPUColor clear = {0, 0, 0, 1});

using Rgba = std::array<std::uint8_t, 4>;

inline Rgba pixel(const gpu::Image& image, std::uint32_t x, std::uint32_t y) {
  return image.pixel(x, y);
}

// BACKGROUND as the sRGB frame stores it.
inline constexpr Rgba background_rgba{7, 7, 13, 255};

}  // namespace glint::intro::testing
