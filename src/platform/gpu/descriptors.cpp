/*
 * Fills the small WebGPU descriptors that pipelines share and turns each one into an owning
 * handle. The objects covered are buffers, samplers, bind group layouts (built from the three
 * entry helpers), bind groups and pipeline layouts. Each creator builds its descriptor on the
 * stack, has the device create the object at once and wraps the raw pointer in a Handle. So the
 * descriptor, its label and any entry span need only last for the call.
 */
#include "platform/gpu/descriptors.hpp"

namespace glint::gpu {

Buffer create_buffer(WGPUDevice device, std::string_view label, WGPUBufferUsage usage,
                     std::uint64_t size) {
  // As to_wgpu requires, the label text only has to outlive this call; the descriptor holds a view
  // of it, not a copy.
  const WGPUBufferDescriptor descriptor{.label = to_wgpu(label), .usage = usage, .size = size};
  return Buffer(wgpuDeviceCreateBuffer(device, &descriptor));
}

WGPUBindGroupLayoutEntry uniform_entry(std::uint32_t binding, WGPUShaderStage visibility) {
  // A minimum binding size of 0 sets no minimum in the layout itself.
  return {.binding = binding,
          .visibility = visibility,
          .buffer = {
              .type = WGPUBufferBindingType::Uniform, .hasDynamicOffset = 0, .minBindingSize = 0}};
}

WGPUBindGroupLayoutEntry texture_entry(std::uint32_t binding) {
  return {.binding = binding,
          .visibility = WGPUShaderStage::Fragment,
          .texture = {.sampleType = WGPUTextureSampleType::Float,
                      .viewDimension = WGPUTextureViewDimension::e2D,
                      .multisampled = 0}};
}

WGPUBindGroupLayoutEntry sampler_entry(std::uint32_t binding, WGPUSamplerBindingType type) {
  return {.binding = binding, .visibility = WGPUShaderStage::Fragment, .sampler = {.type = type}};
}

BindGroupLayout create_bind_group_layout(WGPUDevice device, std::string_view label,
                                         std::span<const WGPUBindGroupLayoutEntry> entries) {
  // The span goes in as a pointer and a count, so the caller's entries are read during the call
  // and not held by the descriptor.
  const WGPUBindGroupLayoutDescriptor descriptor{
      .label = to_wgpu(label), .entryCount = entries.size(), .entries = entries.data()};
  return BindGroupLayout(wgpuDeviceCreateBindGroupLayout(device, &descriptor));
}

BindGroup create_bind_group(WGPUDevice device, std::string_view label, WGPUBindGroupLayout layout,
                            std::span<const WGPUBindGroupEntry> entries) {
  const WGPUBindGroupDescriptor descriptor{.label = to_wgpu(label),
                                           .layout = layout,
                                           .entryCount = entries.size(),
                                           .entries = entries.data()};
  return BindGroup(wgpuDeviceCreateBindGroup(device, &descriptor));
}

PipelineLayout create_pipeline_layout(WGPUDevice device, std::string_view label,
                                      std::span<const WGPUBindGroupLayout> layouts) {
  // The position of each layout in `layouts` is its bind group index in the shaders.
  const WGPUPipelineLayoutDescriptor descriptor{.label = to_wgpu(label),
                                                .bindGroupLayoutCount = layouts.size(),
                                                .bindGroupLayouts = layouts.data()};
  return PipelineLayout(wgpuDeviceCreatePipelineLayout(device, &descriptor));
}

Sampler create_sampler(WGPUDevice device, std::string_view label, WGPUFilterMode filter) {
  // Clamping on all three axes holds texture coordinates outside 0 … 1 at the edge texels. The
  // upper level-of-detail clamp of 32 lets any mip level a texture can have be chosen.
  const WGPUSamplerDescriptor descriptor{.label = to_wgpu(label),
                                         .addressModeU = WGPUAddressMode::ClampToEdge,
                                         .addressModeV = WGPUAddressMode::ClampToEdge,
                                         .addressModeW = WGPUAddressMode::ClampToEdge,
                                         .magFilter = filter,
                                         .minFilter = filter,
                                         .mipmapFilter = WGPUMipmapFilterMode::Nearest,
                                         .lodMinClamp = 0.0f,
                                         .lodMaxClamp = 32.0f,
                                         .compare = WGPUCompareFunction::Undefined,
                                         .maxAnisotropy = 1};
  return Sampler(wgpuDeviceCreateSampler(device, &descriptor));
}

}  // namespace glint::gpu
