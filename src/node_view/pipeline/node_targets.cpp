// The node view's render targets and what reads them: the resolve texture's mip views, the blur
// and blit bind groups, remade with the targets whenever the size changes.
#include <algorithm>
#include <array>
#include <tuple>

#include "node_view/pipeline/node_pipeline.hpp"
#include "platform/gpu/descriptors.hpp"
#include "platform/gpu/texture.hpp"

namespace glint::nodes {
namespace {

// A bind group of an image layout: the view at binding 0, the sampler at binding 1.
gpu::BindGroup image_group(WGPUDevice device, std::string_view label, WGPUBindGroupLayout layout,
                           WGPUTextureView view, WGPUSampler sampler) {
  // The layout passed in must declare a texture at binding 0 and a sampler at binding 1.
  return gpu::create_bind_group(device, label, layout,
                                std::array{WGPUBindGroupEntry{.binding = 0, .textureView = view},
                                           WGPUBindGroupEntry{.binding = 1, .sampler = sampler}});
}

}  // namespace

// Makes one single-level view per mip level above 0, so mip_views_[i] shows level i + 1; a
// three-level texture gives two views, for levels 1 and 2. The count is read from the texture
// itself and the old views are dropped first, so this must run after resolve_texture_ is replaced.
void NodePipeline::make_mip_views() {
  mip_views_.clear();
  const std::uint32_t levels = wgpuTextureGetMipLevelCount(resolve_texture_.get());
  for (std::uint32_t level = 1; level < levels; ++level) {
    const WGPUTextureViewDescriptor descriptor{.format = format_,
                                               .dimension = WGPUTextureViewDimension::e2D,
                                               .baseMipLevel = level,
                                               .mipLevelCount = 1,
                                               .baseArrayLayer = 0,
                                               .arrayLayerCount = 1,
                                               .aspect = WGPUTextureAspect::All};
    mip_views_.emplace_back(wgpuTextureCreateView(resolve_texture_.get(), &descriptor));
  }
}

// Group 0 reads resolve_view_ and group i + 1 reads mip_views_[i], so blur_bind_groups_[level]
// samples the same level as level_view(level); make_mip_views must have run first.
void NodePipeline::make_blur_bind_groups(WGPUDevice device) {
  blur_bind_groups_.clear();
  blur_bind_groups_.push_back(image_group(device, "Node Blur Bind Group", blur_layout_.get(),
                                          resolve_view_.get(), blur_sampler_.get()));
  for (const gpu::TextureView& view : mip_views_) {
    blur_bind_groups_.push_back(image_group(device, "Node Blur Bind Group", blur_layout_.get(),
                                            view.get(), blur_sampler_.get()));
  }
}

void NodePipeline::make_blit_bind_group(WGPUDevice device) {
  blit_bind_group_ = image_group(device, "Node Blit Bind Group", blit_layout_.get(),
                                 resolve_view_.get(), blit_sampler_.get());
}

// level must be at most mip_views_.size(); level 0 is the resolve view itself.
WGPUTextureView NodePipeline::level_view(std::uint32_t level) const {
  return level == 0 ? resolve_view_.get() : mip_views_[level - 1].get();
}

void NodePipeline::resize(WGPUDevice device, std::uint32_t width, std::uint32_t height) {
  // The stored size is the requested one, not the clamped one: after resize(0, 600) makes 1 × 600
  // targets, a second resize(0, 600) returns here.
  if (width == width_ && height == height_) return;
  // A collapsed widget still gets valid targets, one pixel on its collapsed side.
  const std::uint32_t w = std::max<std::uint32_t>(width, 1);
  const std::uint32_t h = std::max<std::uint32_t>(height, 1);
  std::tie(depth_texture_, depth_view_) = gpu::create_texture(
      device, w, h, sample_count_, WGPUTextureFormat::Depth32Float, false, 1, "Node Depth Texture");
  // The depth and MSAA targets share sample_count_, while the resolve target is single-sampled, as
  // a resolve target must be.
  std::tie(msaa_texture_, msaa_view_) =
      gpu::create_texture(device, w, h, sample_count_, format_, false, 1, "Node MSAA Texture");
  std::tie(resolve_texture_, resolve_view_) =
      gpu::create_texture(device, w, h, 1, format_, true, 3, "Node Resolve Texture");
  width_ = width;
  height_ = height;
  // The views and bind groups refer to the new resolve texture, so they are remade only after it
  // exists and in this order: mip views, then the blur groups that read them, then the blit group.
  make_mip_views();
  make_blur_bind_groups(device);
  make_blit_bind_group(device);
}

}  // namespace glint::nodes
