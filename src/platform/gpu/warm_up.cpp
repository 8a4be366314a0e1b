/*
 * Builds a one-pixel colour target, with an optional depth target of the same sample count, and
 * opens a render pass into it so a pipeline can be drawn once off-screen with the formats it will
 * later meet. create must run first, since begin only reads the views that create filled in.
 */
#include "platform/gpu/warm_up.hpp"

#include <tuple>

#include "platform/gpu/texture.hpp"

namespace glint::gpu {

WarmUpTarget WarmUpTarget::create(WGPUDevice device, WGPUTextureFormat format,
                                  std::uint32_t samples, WGPUTextureFormat depth) {
  WarmUpTarget target;
  std::tie(target.colour, target.colour_view) =
      create_texture(device, 1, 1, samples, format, false, 1, "Warm-up Colour Target");
  // An Undefined depth format leaves depth and depth_view empty, and begin then attaches no depth
  // at all.
  if (depth != WGPUTextureFormat::Undefined) {
    std::tie(target.depth, target.depth_view) =
        create_texture(device, 1, 1, samples, depth, false, 1, "Warm-up Depth Target");
  }
  return target;
}

RenderPassEncoder WarmUpTarget::begin(WGPUCommandEncoder encoder) const {
  const WGPURenderPassColorAttachment colour_attachment{.view = colour_view.get(),
                                                        .loadOp = WGPULoadOp::Clear,
                                                        .storeOp = WGPUStoreOp::Discard,
                                                        .clearValue = {0, 0, 0, 0}};
  // Built whether or not there is depth, but only passed on when depth_view is set; a cleared
  // depth attachment needs a clear value from 0 to 1, and 0 is one.
  const WGPURenderPassDepthStencilAttachment depth_attachment{.view = depth_view.get(),
                                                              .depthLoadOp = WGPULoadOp::Clear,
                                                              .depthStoreOp = WGPUStoreOp::Discard,
                                                              .depthClearValue = 0.0f};
  const WGPURenderPassDescriptor descriptor{
      .label = to_wgpu("Warm-up Pass"),
      .colorAttachmentCount = 1,
      .colorAttachments = &colour_attachment,
      .depthStencilAttachment = depth_view ? &depth_attachment : nullptr};
  return RenderPassEncoder(wgpuCommandEncoderBeginRenderPass(encoder, &descriptor));
}

}  // namespace glint::gpu
