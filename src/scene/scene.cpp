/*
 * Builds and updates the Scene. create compiles the first fragment shader from the graph's output
 * code and takes the lists. set_shader recompiles in place and raises the generation so pipelines
 * know to rebuild. update copies in the inputs of one moment. Compiler errors come back as a
 * Result, while broken size invariants end in fatal.
 */
#include "scene/scene.hpp"

#include <algorithm>
#include <utility>

#include "core/fatal.hpp"
#include "platform/gpu/wgsl.hpp"
#include "scene/scene_shader.hpp"

namespace glint::scene {

Result<Scene, std::string> Scene::create(const gpu::Context& context, const Uniforms& uniforms,
                                         std::string_view output_code,
                                         std::vector<Instance> goal_instances, std::uint32_t width,
                                         std::uint32_t height, std::vector<Bone> bones,
                                         std::vector<float> literals) {
  // Checked before compiling, so an oversized bone list fails the same way whether or not the
  // shader compiles.
  if (bones.size() > max_bones) fatal("The scene holds at most 112 bones!");
  // The text is shared so that the VersionedShader and its copies can key pipelines by it without
  // copying it.
  auto text = std::make_shared<const std::string>(
      scene_shader_text(varying_interpolation(context), output_code));
  auto module = gpu::compile_wgsl(context, *text, scene_shader_label);
  // On a compiler error no Scene is built and the compiler's text is passed on.
  if (!module) return Err(std::move(module).error());
  Scene scene;
  scene.literals = std::move(literals);
  scene.bones = std::move(bones);
  scene.frag_shader = {std::make_shared<const gpu::ShaderModule>(std::move(module).value()),
                       ShaderVersion{Clock::now(), 0}, std::move(text)};
  scene.goal_instances = std::move(goal_instances);
  scene.scene_buffer_size = {width, height};
  scene.visible_characters = 1;
  scene.uniforms = uniforms;
  return scene;
}

Result<Ok, std::string> Scene::set_shader(const gpu::Context& context,
                                          std::string_view output_code) {
  // Compiling comes before any member is touched, so a failure leaves the module, text and version
  // as they were.
  auto text = std::make_shared<const std::string>(
      scene_shader_text(varying_interpolation(context), output_code));
  auto module = gpu::compile_wgsl(context, *text, scene_shader_label);
  if (!module) return Err(std::move(module).error());
  frag_shader.module = std::make_shared<const gpu::ShaderModule>(std::move(module).value());
  frag_shader.text = std::move(text);
  // The time point stays the same; the pipeline sees a new version through the generation alone.
  ++frag_shader.version.generation;
  return Ok{};
}

void Scene::update(const Uniforms& new_uniforms, std::span<const Instance> goals,
                   std::span<const Bone> character_bones, std::optional<Clock::time_point> start,
                   std::uint32_t count) {
  // The product is taken in size_t, so a large count cannot wrap in 32 bits. For example, a count
  // of 3 needs exactly 3 * bone_count bones.
  if (character_bones.size() != std::size_t(count) * bone_count)
    fatal("The scene update needs exactly 7 bones per character!");
  // bones keeps its length from creation, so more characters than it holds would write past its
  // end.
  if (character_bones.size() > bones.size())
    fatal("The scene's bone list cannot hold that many characters!");
  uniforms = new_uniforms;
  goal_instances.assign(goals.begin(), goals.end());
  // Only the front is overwritten; bones past count * bone_count keep their earlier values.
  std::copy(character_bones.begin(), character_bones.end(), bones.begin());
  numerals_start = start;
  visible_characters = count;
}

}  // namespace glint::scene
