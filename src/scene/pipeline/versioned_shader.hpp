#pragma once

#include <memory>
#include <string>

#include "nodes/graph/preview_shader.hpp"
#include "platform/gpu/handle.hpp"

namespace glint::scene {

// A compiled scene fragment shader and the version that tells pipelines when to rebuild. Copies
// share the module, so a frame's primitive keeps the one it was given while the scene moves on.
struct VersionedShader {
  std::shared_ptr<const gpu::ShaderModule> module;
  ShaderVersion version;
  // The whole text the module was compiled from, which the pipeline keeps its pipelines by; absent,
  // a pipeline is made for the module alone.
  std::shared_ptr<const std::string> text;
};

}  // namespace glint::scene
