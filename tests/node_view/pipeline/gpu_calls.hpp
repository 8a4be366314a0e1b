#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/webgpu_api.hpp"

namespace glint::nodes::testing {

// What the code under test asked the device for, recorded by the test binary's own definitions
// of a few WebGPU entry points (they forward to the library's): object creations by label and
// the render passes begun, in order.
struct GpuCalls {
  struct Pass {
    std::string label;
    WGPUTextureView colour_view;
    WGPUTextureView resolve_target;
  };
  struct Write {
    WGPUBuffer buffer;
    std::uint64_t offset;
    std::size_t size;
  };
  std::vector<std::string> buffers;
  std::vector<std::string> textures;
  std::uint32_t texture_views = 0;
  std::vector<std::string> bind_groups;
  std::vector<std::string> render_pipelines;
  std::vector<std::string> shader_modules;
  std::vector<Pass> passes;
  std::vector<Write> writes;

  // How many of `labels` are `label`.
  static std::size_t count(const std::vector<std::string>& labels, const std::string& label);
};

// The calls recorded since the last reset.
GpuCalls& gpu_calls();
void reset_gpu_calls();

}  // namespace glint::nodes::testing
