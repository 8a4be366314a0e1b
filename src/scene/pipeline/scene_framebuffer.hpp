#pragma once

#include "platform/gpu/handle.hpp"
#include "scene/pipeline/scene_buffer_size.hpp"

namespace glint::scene {

// What every scene render target is made with: the frame format F, whether the device may list
// view formats other than a texture's own (not at the Compatibility level), and what the blit
// bind group binds beside the target's view.
struct FramebufferSetup {
  WGPUDevice device = nullptr;
  WGPUTextureFormat frame_format = WGPUTextureFormat::Undefined;
  bool other_view_formats = false;
  WGPUBindGroupLayout blit_layout = nullptr;
  WGPUBuffer uniform_buffer = nullptr;
  WGPUSampler blit_sampler = nullptr;
};

// A render target of the scene and the blit bind group that puts it into the frame.
// Single sample: `texture` is format S (F with its sRGB suffix), rendered into and sampled.
// Multisampled: `msaa_texture` (4 samples, format L, F without the suffix) is rendered into and
// resolved into `texture` (1 sample, format L), which the blit samples.
struct SceneFramebuffer {
  gpu::Texture texture;
  gpu::TextureView view;
  gpu::Texture msaa_texture;
  gpu::TextureView msaa_view;
  SceneBufferSize size;
  gpu::BindGroup blit_bind_group;

  static SceneFramebuffer create(const FramebufferSetup& setup, std::uint32_t width,
                                 std::uint32_t height);
  static SceneFramebuffer create_msaa(const FramebufferSetup& setup, std::uint32_t width,
                                      std::uint32_t height);
};

}  // namespace glint::scene
