#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/gpu/context.hpp"
#include "scene/pipeline/scene_wgsl.hpp"

namespace glint::scene {

// The scene fragment shader's text: the scene prelude, `raytrace_cube`, then the graph's output
// code (whose `fs_main` returns `quadtree_grid` of the pixel's world position and its value).
std::string scene_shader_text(Interpolation interpolation, std::string_view output_code);

// The label of the scene fragment shader's modules.
inline constexpr std::string_view scene_shader_label = "Scene Fragment Shader";

// Compiles the scene fragment shader for the graph's output code on the context's device
// (module label "Scene Fragment Shader"); the error is the compiler's text.
Result<gpu::ShaderModule, std::string> scene_shader(const gpu::Context& context,
                                                    std::string_view output_code);

}  // namespace glint::scene
