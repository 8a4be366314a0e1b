#pragma once

#include <memory>

#include "nodes/graph/preview_shader.hpp"
#include "platform/gpu/handle.hpp"

namespace glint::scene {

// A compiled scene fragment shader and the version that tells pipelines when to rebuild. Copies
// share the module, so a frame's primitive keeps the one it was given while the scene moves on.
struct VersionedShader {
  std::shared_ptr<const gpu::ShaderModule> module;
  ShaderVersion version;
};

}  // namespace glint::scene
