#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "character/skeleton.hpp"
#include "core/result.hpp"
#include "platform/gpu/context.hpp"
#include "scene/pipeline/capacities.hpp"
#include "scene/pipeline/goal_instance.hpp"
#include "scene/pipeline/scene_buffer_size.hpp"
#include "scene/pipeline/uniforms.hpp"
#include "scene/pipeline/versioned_shader.hpp"

namespace glint::scene {

// The state of the picture that the node graph paints, owned by the application for the whole
// run: the compiled fragment shader, its literal values, the walkers' bones, the goal rings and
// the uniform block.
struct Scene {
  using Clock = std::chrono::steady_clock;

  // The literal slots of the editor graph in slot order (at most max_literals reach the GPU).
  std::vector<float> literals;
  // Fixed length from creation; updates overwrite its front part only.
  std::vector<Bone> bones;
  VersionedShader frag_shader;
  std::vector<Instance> goal_instances;
  // When the numerals started; absent shows none.
  std::optional<Clock::time_point> numerals_start;
  SceneBufferSize scene_buffer_size;
  std::uint32_t visible_characters = 1;
  Uniforms uniforms;
  // The whole fragment shader texts the scene will change to next, nearest first: the renderer
  // prepares their pipelines before they are needed.
  std::vector<std::shared_ptr<const std::string>> upcoming_shaders;

  // Compiles the output code into the first shader (version: now, generation 0) and takes the
  // lists. A bone list longer than max_bones is a broken invariant; the error is the compiler's.
  static Result<Scene, std::string> create(const gpu::Context& context, const Uniforms& uniforms,
                                           std::string_view output_code,
                                           std::vector<Instance> goal_instances,
                                           std::uint32_t width, std::uint32_t height,
                                           std::vector<Bone> bones, std::vector<float> literals);

  // Replaces the shader's module and text and raises its generation by one (the id stays). On a
  // compiler error the scene is left as it was and the compiler's text is returned.
  Result<Ok, std::string> set_shader(const gpu::Context& context, std::string_view output_code);

  // Takes the inputs of one moment: the uniforms, the goal rings, the bones of `count` characters
  // (exactly 7 each, copied over the front of the bone list) and the numerals' start. A bone count
  // other than 7 * count, or more characters than the bone list holds, is a broken invariant.
  void update(const Uniforms& uniforms, std::span<const Instance> goals,
              std::span<const Bone> character_bones,
              std::optional<Clock::time_point> numerals_start, std::uint32_t count);
};

}  // namespace glint::scene
