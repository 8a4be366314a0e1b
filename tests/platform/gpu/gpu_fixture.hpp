#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/gpu/context.hpp"
#include "platform/gpu/headless_environment.hpp"
#include "platform/gpu/readback.hpp"

namespace glint::gpu::testing {

// The environment variable that pins the back end of the GPU tests: "vulkan", "opengles" or
// "opengl". Unset (or empty), the context takes the first back end of the fallback order that
// works, so a driver update may change it; set, no other back end is tried.
inline constexpr const char* kBackendVariable = "GLINT_GPU_BACKEND";

// The back end a value of that variable names; nothing for an empty value.
Result<std::optional<WGPUBackendType>, std::string> parse_backend_pin(std::string_view value);
// The pin the environment sets; a value that names no back end is fatal.
std::optional<WGPUBackendType> backend_pin();

// The headless context of this test binary, created on first use in a headless environment (see
// prepare_headless_environment) on the pinned back end, or else the first that works (OpenGL ES
// on llvmpipe here). A missing adapter aborts the binary: GPU tests fail, they are never skipped.
const Context& shared_context();
// The same context, for what keeps it (sessions, renderers, builders held by a test's objects).
std::shared_ptr<const Context> shared_context_ptr();

// Base fixture: fails a test that leaves an uncaptured GPU error (validation errors included).
class GpuTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  static const Context& context() { return shared_context(); }
  static std::shared_ptr<const Context> context_ptr() { return shared_context_ptr(); }

 private:
  std::size_t errors_before_ = 0;
};

// Makes the bind groups of a pipeline; called with the pipeline once it exists.
using BindGroupMaker = std::function<std::vector<BindGroup>(WGPURenderPipeline)>;

// Draws `vertex_count` vertices (no vertex buffers) with the module's `vs_main` and `fs_main`
// into a cleared RGBA8Unorm target of the given size and reads it back. The pipeline layout is
// `layout`, or derived from the shader when null. Bind group i of `make_groups` goes to group i.
Image render_offscreen(const Context& context, WGPUShaderModule module, uint32_t width,
                       uint32_t height, const BindGroupMaker& make_groups = {},
                       WGPUPipelineLayout layout = nullptr, uint32_t vertex_count = 3,
                       WGPUColor clear = {0, 0, 0, 0});

// Records on `encoder` a render pass of its own, labelled `label`, that only clears `view` to
// `colour`: the background a test frame is drawn over.
void clear_pass(WGPUCommandEncoder encoder, WGPUTextureView view, WGPUColor colour,
                std::string_view label);

// A bind group layout of `count` uniform buffers at bindings 0, 1, ..., seen by the vertex and
// fragment stages, and a pipeline layout with it as group 0.
struct UniformLayout {
  BindGroupLayout group;
  PipelineLayout pipeline;
};
UniformLayout uniform_layout(const Context& context, uint32_t count);

// A bind group of whole uniform buffers at bindings 0, 1, ... for `layout`.
BindGroup uniform_group(const Context& context, WGPUBindGroupLayout layout,
                        std::span<const WGPUBuffer> buffers);

// Compiles WGSL that must be valid; the test fails with the compiler's text otherwise.
ShaderModule compile_or_fail(const Context& context, std::string_view wgsl);

// A uniform buffer with the given bytes (padded to 16), usable as copy destination too.
Buffer uniform_buffer(const Context& context, const void* data, std::size_t size,
                      std::string_view label = "Test Uniform Buffer");

}  // namespace glint::gpu::testing
