#pragma once

#include <string_view>
#include <utility>

#include "platform/gpu/webgpu_api.hpp"

namespace glint::gpu {

// Sole owner of one reference to a WebGPU object: released on destruction, movable, not copyable.
template <class Raw, void (*Release)(Raw)>
class Handle {
 public:
  using raw_type = Raw;

  Handle() = default;
  explicit Handle(Raw raw) : raw_(raw) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.raw_, nullptr));
    return *this;
  }
  ~Handle() { reset(); }

  Raw get() const { return raw_; }
  explicit operator bool() const { return raw_ != nullptr; }

  // Releases the current object (if any) and takes ownership of `raw`.
  void reset(Raw raw = nullptr) {
    if (raw_ != nullptr) Release(raw_);
    raw_ = raw;
  }

 private:
  Raw raw_ = nullptr;
};

using Instance = Handle<WGPUInstance, wgpuInstanceRelease>;
using Adapter = Handle<WGPUAdapter, wgpuAdapterRelease>;
using Device = Handle<WGPUDevice, wgpuDeviceRelease>;
using Queue = Handle<WGPUQueue, wgpuQueueRelease>;
using Surface = Handle<WGPUSurface, wgpuSurfaceRelease>;
using Buffer = Handle<WGPUBuffer, wgpuBufferRelease>;
using Texture = Handle<WGPUTexture, wgpuTextureRelease>;
using TextureView = Handle<WGPUTextureView, wgpuTextureViewRelease>;
using Sampler = Handle<WGPUSampler, wgpuSamplerRelease>;
using ShaderModule = Handle<WGPUShaderModule, wgpuShaderModuleRelease>;
using BindGroupLayout = Handle<WGPUBindGroupLayout, wgpuBindGroupLayoutRelease>;
using BindGroup = Handle<WGPUBindGroup, wgpuBindGroupRelease>;
using PipelineLayout = Handle<WGPUPipelineLayout, wgpuPipelineLayoutRelease>;
using RenderPipeline = Handle<WGPURenderPipeline, wgpuRenderPipelineRelease>;
using ComputePipeline = Handle<WGPUComputePipeline, wgpuComputePipelineRelease>;
using CommandEncoder = Handle<WGPUCommandEncoder, wgpuCommandEncoderRelease>;
using CommandBuffer = Handle<WGPUCommandBuffer, wgpuCommandBufferRelease>;
using RenderPassEncoder = Handle<WGPURenderPassEncoder, wgpuRenderPassEncoderRelease>;
using ComputePassEncoder = Handle<WGPUComputePassEncoder, wgpuComputePassEncoderRelease>;

// A string view of the C API over a C++ one (not NUL-terminated; the text must outlive the call).
inline WGPUStringView to_wgpu(std::string_view text) { return {text.data(), text.size()}; }

// The text of a string view the C API handed out (null, NUL-terminated or with a length).
inline std::string_view from_wgpu(WGPUStringView text) {
  if (text.data == nullptr) return {};
  if (text.length == SIZE_MAX) return std::string_view(text.data);
  return {text.data, text.length};
}

}  // namespace glint::gpu
