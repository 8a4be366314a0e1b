/*
 * Assembles the scene fragment shader's WGSL source from the prelude, the cube raytracer and the
 * graph's output code, then compiles it. The interpolation mode comes from the GPU context, so the
 * same output code can give different text on different devices.
 */
#include "scene/scene_shader.hpp"

#include "nodes/graph/preview_shader.hpp"
#include "platform/gpu/wgsl.hpp"

namespace glint::scene {

std::string scene_shader_text(Interpolation interpolation, std::string_view output_code) {
  std::string text = scene_prelude(interpolation);
  text += raytrace_cube_wgsl;
  text += output_code;
  return text;
}

Result<gpu::ShaderModule, std::string> scene_shader(const gpu::Context& context,
                                                    std::string_view output_code) {
  return gpu::compile_wgsl(context, scene_shader_text(varying_interpolation(context), output_code),
                           scene_shader_label);
}

}  // namespace glint::scene
