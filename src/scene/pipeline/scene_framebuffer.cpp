/*
 * Builds the scene's render targets: target makes a texture and its default view, and
 * make_blit_bind_group binds a view together with the shared uniform buffer and blit sampler.
 * create and create_msaa combine the two into a SceneFramebuffer of the given pixel size. A
 * framebuffer is resized by making a new one.
 */
#include "scene/pipeline/scene_framebuffer.hpp"

#include <array>
#include <tuple>
#include <utility>

#include "platform/gpu/texture.hpp"

namespace glint::scene {
namespace {

// A bindable render target; with other view formats allowed, both forms of its format are listed.
std::pair<gpu::Texture, gpu::TextureView> target(const FramebufferSetup& setup,
                                                 WGPUTextureFormat format, std::uint32_t samples,
                                                 bool both_view_formats, std::uint32_t width,
                                                 std::uint32_t height) {
  // These are the two candidate view formats, the linear and sRGB forms of the frame format. They
  // are listed only when the caller asks for both and the device allows other view formats.
  const std::array<WGPUTextureFormat, 2> view_formats{gpu::linear_form(setup.frame_format),
                                                      gpu::srgb_form(setup.frame_format)};
  const bool both = both_view_formats && setup.other_view_formats;
  // Otherwise only the texture's own format is listed, through the address of the parameter, which
  // lives for the whole call.
  WGPUTextureDescriptor descriptor{
      .label = gpu::to_wgpu("Scene Framebuffer"),
      .usage = WGPUTextureUsage::TextureBinding | WGPUTextureUsage::RenderAttachment,
      .dimension = WGPUTextureDimension::e2D,
      .size = {width, height, 1},
      .format = format,
      .mipLevelCount = 1,
      .sampleCount = samples,
      .viewFormatCount = both ? view_formats.size() : 1,
      .viewFormats = both ? view_formats.data() : &format};
  gpu::Texture texture(wgpuDeviceCreateTexture(setup.device, &descriptor));
  gpu::TextureView view(wgpuTextureCreateView(texture.get(), nullptr));
  return {std::move(texture), std::move(view)};
}

gpu::BindGroup make_blit_bind_group(const FramebufferSetup& setup, WGPUTextureView view) {
  // Bindings 0, 1 and 2 follow the blit bind group layout: the uniforms, then the layer's view,
  // then the sampler.
  const std::array<WGPUBindGroupEntry, 3> entries{
      WGPUBindGroupEntry{.binding = 0, .buffer = setup.uniform_buffer},
      WGPUBindGroupEntry{.binding = 1, .textureView = view},
      WGPUBindGroupEntry{.binding = 2, .sampler = setup.blit_sampler}};
  const WGPUBindGroupDescriptor descriptor{.label = gpu::to_wgpu("Scene Blit Bind Group"),
                                           .layout = setup.blit_layout,
                                           .entryCount = entries.size(),
                                           .entries = entries.data()};
  return gpu::BindGroup(wgpuDeviceCreateBindGroup(setup.device, &descriptor));
}

}  // namespace

SceneFramebuffer SceneFramebuffer::create(const FramebufferSetup& setup, std::uint32_t width,
                                          std::uint32_t height) {
  SceneFramebuffer fb;
  // The single-sample layer uses format S and may list both view formats when the device allows
  // it.
  std::tie(fb.texture, fb.view) =
      target(setup, gpu::srgb_form(setup.frame_format), 1, true, width, height);
  fb.size = {width, height};
  fb.blit_bind_group = make_blit_bind_group(setup, fb.view.get());
  return fb;
}

SceneFramebuffer SceneFramebuffer::create_msaa(const FramebufferSetup& setup, std::uint32_t width,
                                               std::uint32_t height) {
  const WGPUTextureFormat linear = gpu::linear_form(setup.frame_format);
  SceneFramebuffer fb;
  std::tie(fb.texture, fb.view) = target(setup, linear, 1, true, width, height);
  // Only the resolve texture may list both view formats; the 4-sample texture keeps its own linear
  // format.
  std::tie(fb.msaa_texture, fb.msaa_view) = target(setup, linear, 4, false, width, height);
  fb.size = {width, height};
  // The blit reads the resolved single-sample view, never the multisampled one.
  fb.blit_bind_group = make_blit_bind_group(setup, fb.view.get());
  return fb;
}

}  // namespace glint::scene
