#pragma once

#include <cstdint>

#include "platform/gpu/handle.hpp"

namespace glint::gpu {

// A render target of one pixel for a pipeline's first draw, made before the frame that needs the
// pipeline.
//
// Software renderers such as llvmpipe turn a render pipeline's shaders into machine code at the
// pipeline's first draw, not when it is created, and on the thread that draws: for a large shader
// that holds a frame up by a tenth of a second or more. The code depends on the formats and
// sample counts of the attachments and on the state of the pipeline and its bindings, not on
// the size of the target, so one draw into a target of one pixel with the same formats, sample
// count and bind groups compiles the code every later draw of the pipeline uses.
struct WarmUpTarget {
  Texture colour;
  TextureView colour_view;
  // Absent without a depth format.
  Texture depth;
  TextureView depth_view;

  // A colour target of `format` with `samples` samples and, unless `depth` is Undefined, a depth
  // target of that format with as many samples.
  static WarmUpTarget create(WGPUDevice device, WGPUTextureFormat format, std::uint32_t samples,
                             WGPUTextureFormat depth = WGPUTextureFormat::Undefined);

  // A pass into the target that clears it and keeps nothing, for one draw.
  RenderPassEncoder begin(WGPUCommandEncoder encoder) const;
};

}  // namespace glint::gpu
