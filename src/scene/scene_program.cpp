/*
 * Builds the primitive the renderer draws for one frame by copying the scene's uniforms, literals,
 * bones, shader and counts field by field. The numeral size is recomputed from the scene's clock
 * at draw time. The allocating overload makes a fresh primitive and fills it through the in-place
 * one, so both give the same content.
 */
#include "scene/scene_program.hpp"

#include <algorithm>

#include "core/duration.hpp"

namespace glint::scene {

float numeral_size(std::optional<Scene::Clock::time_point> start, Scene::Clock::time_point now) {
  // A missing start, or one after now, gives 0 before any subtraction, so the elapsed span below
  // is never negative when cast to an unsigned count.
  if (!start || *start > now) return 0.0f;
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - *start);
  return Duration::from_nanos(std::uint64_t(elapsed.count())).as_secs_f32();
}

std::shared_ptr<Primitive> draw_scene(const Scene& scene, Scene::Clock::time_point now) {
  auto primitive = std::make_shared<Primitive>();
  draw_scene(scene, now, *primitive);
  return primitive;
}

void draw_scene(const Scene& scene, Scene::Clock::time_point now, Primitive& primitive) {
  primitive.uniforms = scene.uniforms;
  primitive.uniforms.numeral_size = numeral_size(scene.numerals_start, now);
  // Literals past max_literals are dropped. The whole fixed array is zeroed first, so a reused
  // primitive that held 5 literals and now gets 3 reads 0 in slots 3 and 4.
  const std::size_t literal_count = std::min(scene.literals.size(), max_literals);
  primitive.literals.fill(0.0f);
  std::copy_n(scene.literals.begin(), literal_count, primitive.literals.begin());
  primitive.literal_count = std::uint32_t(literal_count);
  // Cleared before the bones are appended, so none of a reused primitive's earlier bones stay.
  primitive.bones.clear();
  for (const Bone& bone : scene.bones) primitive.bones.push_back(bone);
  primitive.frag_shader = scene.frag_shader;
  primitive.goal_instances = scene.goal_instances;
  primitive.scene_buffer_size = scene.scene_buffer_size;
  primitive.visible_characters = scene.visible_characters;
  primitive.upcoming_shaders = scene.upcoming_shaders;
}

}  // namespace glint::scene
