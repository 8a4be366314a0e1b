#pragma once

#include <memory>
#include <string>

#include "nodes/graph/preview_shader.hpp"
#include "platform/gpu/context.hpp"
#include "platform/gpu/handle.hpp"

namespace glint::nodes {

// A preview program compiled on the GPU device: what the node pipeline makes its preview render
// pipeline from. The program's text stays with it: it has been parsed and validated once, so a
// module made from it again cannot fail.
struct PreviewModule {
  gpu::ShaderModule module;
  std::string program;
};

// Compiles preview programs with compile_wgsl on the context's device, each module labelled
// "Node Preview Shader". The compiler shares the context, so the device lives as long as any
// editor holds the compiler; a null context is a broken invariant.
std::shared_ptr<const PreviewCompiler> gpu_preview_compiler(
    std::shared_ptr<const gpu::Context> context);

}  // namespace glint::nodes
