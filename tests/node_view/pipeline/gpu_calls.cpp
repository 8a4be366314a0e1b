/*
 * Defines a handful of WebGPU entry points with C linkage inside the test binary, so the code
 * under test calls these instead of the library's. Each one appends what it was asked for to one
 * process-wide GpuCalls record and then forwards to the next definition the dynamic linker finds.
 * Creations are recorded by label, texture views are only counted, render passes keep their label
 * and first colour attachment, and queue writes keep buffer, offset and size. Tests call
 * reset_gpu_calls before the step they examine and then read gpu_calls.
 */
#include "gpu_calls.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

#include "platform/gpu/handle.hpp"

namespace glint::nodes::testing {
namespace {

// The library's own definition of an entry point that this binary defines again.
template <class F>
F next(const char* name) {
  // RTLD_NEXT searches the objects loaded after this one, which skips the definitions in this
  // file. Aborting on a missing symbol stops the binary at the first call instead of calling
  // through a null pointer.
  void* symbol = dlsym(RTLD_NEXT, name);
  if (symbol == nullptr) std::abort();
  return reinterpret_cast<F>(symbol);
}

// Copies the label into an owned string, so the record does not depend on the caller's storage
// after the call returns.
std::string text(WGPUStringView label) { return std::string(gpu::from_wgpu(label)); }

}  // namespace

GpuCalls& gpu_calls() {
  // A function-local static is built on first use, so an interposed call made before any test body
  // runs still has a record to write to.
  static GpuCalls calls;
  return calls;
}

// Assigns a fresh value to the existing object instead of replacing it, so references obtained
// earlier from gpu_calls stay valid and see the cleared record.
void reset_gpu_calls() { gpu_calls() = GpuCalls{}; }

std::size_t GpuCalls::count(const std::vector<std::string>& labels, const std::string& label) {
  return static_cast<std::size_t>(std::count(labels.begin(), labels.end(), label));
}

}  // namespace glint::nodes::testing

using glint::nodes::testing::gpu_calls;

extern "C" {

WGPUBuffer wgpuDeviceCreateBuffer(WGPUDevice device, const WGPUBufferDescriptor* descriptor) {
  // The real function is resolved once per entry point, on its first call; later calls reuse the
  // pointer held in the static.
  static auto real =
      glint::nodes::testing::next<decltype(&wgpuDeviceCreateBuffer)>("wgpuDeviceCreateBuffer");
  // The label is recorded before forwarding, so the order of buffers follows the order of the
  // calls.
  gpu_calls().buffers.push_back(glint::nodes::testing::text(descriptor->label));
  return real(device, descriptor);
}

WGPUTexture wgpuDeviceCreateTexture(WGPUDevice device, const WGPUTextureDescriptor* descriptor) {
  static auto real =
      glint::nodes::testing::next<decltype(&wgpuDeviceCreateTexture)>("wgpuDeviceCreateTexture");
  gpu_calls().textures.push_back(glint::nodes::testing::text(descriptor->label));
  return real(device, descriptor);
}

WGPUTextureView wgpuTextureCreateView(WGPUTexture texture,
                                      const WGPUTextureViewDescriptor* descriptor) {
  static auto real =
      glint::nodes::testing::next<decltype(&wgpuTextureCreateView)>("wgpuTextureCreateView");
  // Only the count is kept. The descriptor is never read here, so a null descriptor goes straight
  // through to the library.
  ++gpu_calls().texture_views;
  return real(texture, descriptor);
}

WGPUBindGroup wgpuDeviceCreateBindGroup(WGPUDevice device,
                                        const WGPUBindGroupDescriptor* descriptor) {
  static auto real = glint::nodes::testing::next<decltype(&wgpuDeviceCreateBindGroup)>(
      "wgpuDeviceCreateBindGroup");
  gpu_calls().bind_groups.push_back(glint::nodes::testing::text(descriptor->label));
  return real(device, descriptor);
}

WGPURenderPipeline wgpuDeviceCreateRenderPipeline(WGPUDevice device,
                                                  const WGPURenderPipelineDescriptor* descriptor) {
  static auto real = glint::nodes::testing::next<decltype(&wgpuDeviceCreateRenderPipeline)>(
      "wgpuDeviceCreateRenderPipeline");
  gpu_calls().render_pipelines.push_back(glint::nodes::testing::text(descriptor->label));
  return real(device, descriptor);
}

WGPUShaderModule wgpuDeviceCreateShaderModule(WGPUDevice device,
                                              const WGPUShaderModuleDescriptor* descriptor) {
  static auto real = glint::nodes::testing::next<decltype(&wgpuDeviceCreateShaderModule)>(
      "wgpuDeviceCreateShaderModule");
  gpu_calls().shader_modules.push_back(glint::nodes::testing::text(descriptor->label));
  return real(device, descriptor);
}

WGPURenderPassEncoder wgpuCommandEncoderBeginRenderPass(
    WGPUCommandEncoder encoder, const WGPURenderPassDescriptor* descriptor) {
  static auto real = glint::nodes::testing::next<decltype(&wgpuCommandEncoderBeginRenderPass)>(
      "wgpuCommandEncoderBeginRenderPass");
  // Only the first colour attachment is looked at. With a count of zero, both recorded views are
  // null.
  const WGPURenderPassColorAttachment* colour =
      descriptor->colorAttachmentCount > 0 ? descriptor->colorAttachments : nullptr;
  gpu_calls().passes.push_back({glint::nodes::testing::text(descriptor->label),
                                colour ? colour->view : nullptr,
                                colour ? colour->resolveTarget : nullptr});
  return real(encoder, descriptor);
}

void wgpuQueueWriteBuffer(WGPUQueue queue, WGPUBuffer buffer, uint64_t offset, const void* data,
                          size_t size) {
  static auto real =
      glint::nodes::testing::next<decltype(&wgpuQueueWriteBuffer)>("wgpuQueueWriteBuffer");
  // The data bytes are not kept, so tests can check only how many bytes went where.
  gpu_calls().writes.push_back({buffer, offset, size});
  real(queue, buffer, offset, data, size);
}

}  // extern "C"
