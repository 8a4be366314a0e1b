#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/gpu/readback.hpp"
#include "platform/ui/geometry.hpp"
#include "platform/ui/shader_primitive.hpp"
#include "scene/pipeline/primitive.hpp"
#include "scene/pipeline/scene_pipeline.hpp"

namespace glint::scene::testing {

// The frame format the scene is drawn into in the tests (the toolkit picks an sRGB format).
inline constexpr WGPUTextureFormat frame_format = WGPUTextureFormat::RGBA8UnormSrgb;

// The output code of a graph that is only its output node: the value is literal slot 0.
std::string constant_code();

// Draws one frame of the primitive with the pipeline into a width x height target of the frame
// format cleared to `clear` (linear), the widget at `bounds` (logical = physical pixels) and
// clipped to `clip`, and reads it back.
gpu::Image draw_frame(const gpu::Context& context, ScenePipeline& pipeline,
                      const Primitive& primitive, std::uint32_t width, std::uint32_t height,
                      ui::Rectangle bounds, ui::ClipBounds clip, WGPUColor clear = {0, 0, 0, 1});

// The same with the widget filling the whole target.
gpu::Image draw_frame(const gpu::Context& context, ScenePipeline& pipeline,
                      const Primitive& primitive, std::uint32_t width, std::uint32_t height);

using Rgba = std::array<std::uint8_t, 4>;

// BACKGROUND as the sRGB frame stores it.
inline constexpr Rgba background_rgba{7, 7, 13, 255};

// Whether a pixel differs from the background by more than `tolerance` in a colour channel.
bool inked(const Rgba& pixel, int tolerance = 2);

}  // namespace glint::scene::testing
