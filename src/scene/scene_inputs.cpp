/*
 * Derives the scene's inputs for one moment t from the simulation's sources. The camera is blended
 * along its path between steps, the light follows the first walker, and the lit disc's radius
 * comes from a fade-in and an end-of-song dim. Each walker is posed at its own time since it
 * started. update_scene_at checks the sources, fills the uniforms and bones, and hands them to
 * Scene::update; it then writes the goal rings straight into the scene's list.
 */
#include "scene/scene_inputs.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/fatal.hpp"
#include "core/inline_vec.hpp"

namespace glint::scene {
namespace {

constexpr Duration fade_start = Duration::from_millis(25'500);
constexpr Duration fade_length = Duration::from_secs(3);
constexpr Duration dim_length = Duration::from_secs(10);

// The time at which a walker starts; one that does not fit a duration is a broken invariant.
Duration start_time(Duration step, std::uint64_t start_step) {
  // start_step 0 skips the division and always fits. Otherwise the product must stay within u64
  // nanoseconds; for example, a step of 100 ms with start_step 50 gives 5 s.
  if (start_step != 0 && step.as_nanos() > std::numeric_limits<std::uint64_t>::max() / start_step)
    fatal("A walker's start time does not fit a duration!");
  return step * start_step;
}

// The first walker's position at t: its step record of the time since it started, clamped to its
// history; the origin when it has none.
Vec2 light_position(const Walker& walker, Duration step, Duration t) {
  const auto& records = walker.character.steps;
  if (records.empty()) return {};
  const Duration since_start = t - start_time(step, walker.start_step);
  const std::uint64_t j =
      std::min<std::uint64_t>(since_start.as_nanos() / step.as_nanos(), records.size() - 1);
  return records[j].position;
}

Vec2 camera_at(std::span<const Vec2> path, std::uint64_t i, float phi) {
  // For a path of 3 points, i = 1 and phi = 0.25 give 0.75 * path[1] + 0.25 * path[2]. At i = 2
  // the last point is held, and past the path the origin is used.
  if (i < path.size() && i + 1 < path.size()) return path[i] * (1.0f - phi) + path[i + 1] * phi;
  if (i < path.size()) return path[i];
  return {};
}

}  // namespace

void update_scene_at(const SceneSources& sources, Scene& scene, Duration t) {
  const Duration step = sources.step;
  // A zero step would divide by zero in the step index below.
  if (step == Duration::zero()) fatal("The simulation step must not be zero!");
  if (sources.walkers.empty()) fatal("The scene needs at least one walker!");
  if (sources.walkers.size() > max_characters) fatal("The scene shows at most 16 walkers!");

  // i counts whole steps and phi is the fraction of the current one. For example, t = 1.25 s with
  // a step of 0.5 s gives i = 2 and phi = 0.5.
  const std::uint64_t i = t.as_nanos() / step.as_nanos();
  const float phi = ratio_f32(t - step * i, step);
  // 0 before fade_start, then linear up to 1 over fade_length. At t = 27 s, 1.5 s / 3 s gives 0.5.
  const float fade = t < fade_start ? 0.0f : std::min(1.0f, ratio_f32(t - fade_start, fade_length));
  // The remaining song over dim_length, minus 0.8, kept within [0.3, 1]. 15 s left gives 0.7, 20 s
  // left gives 1, and 5 s left gives 0.3.
  const float dim =
      std::min(1.0f, std::max(0.3f, ratio_f32(sources.song_length - t, dim_length) - 0.8f));
  const Walker& first = sources.walkers.front();

  Uniforms uniforms;
  uniforms.time = secs_f32(t);
  uniforms.character_size = first.character.size;
  uniforms.camera_position = camera_at(sources.camera_path, i, phi);
  uniforms.character_position = light_position(first, step, t);
  // Width divided by height of the scene buffer.
  uniforms.aspect_ratio =
      float(scene.scene_buffer_size.width) / float(scene.scene_buffer_size.height);
  uniforms.numeral_size = 0.0f;
  constexpr float far = std::numeric_limits<float>::infinity();
  uniforms.inspector_uvs_strong = {far, far};
  uniforms.inspector_uvs_soft = {far, far};
  uniforms.offset = {0.0f, 0.0f};
  // The disc's radius control is the product, so it stays 0 until the fade begins.
  uniforms.quadtree = fade * dim;

  // Holds at most max_bones, and the walker count was checked above.
  InlineVec<Bone, max_bones> bones;
  for (const Walker& walker : sources.walkers) {
    // Each walker is posed by the time since its own start, not by t.
    const Duration since_start = t - start_time(step, walker.start_step);
    for (const Bone& bone : pose_at(walker.character, since_start, step, sources.bind_positions))
      bones.push_back(bone);
  }

  // The empty goals span clears goal_instances, and the call below refills it. Numerals stay off.
  scene.update(uniforms, {}, std::span<const Bone>(bones.data(), bones.size()), std::nullopt,
               std::uint32_t(sources.walkers.size()));
  // The rings go straight into the scene's own list, whose storage serves every frame.
  goal_effect_instances(sources.goals, t, scene.goal_instances);
}

std::vector<Instance> goal_effect_instances(std::span<const GoalState> goals, Duration t) {
  std::vector<Instance> instances;
  goal_effect_instances(goals, t, instances);
  return instances;
}

void goal_effect_instances(std::span<const GoalState> goals, Duration t,
                           std::vector<Instance>& out) {
  // clear keeps the capacity, so a reused list does not reallocate each frame.
  out.clear();
  out.reserve(goals.size());
  for (const GoalState& goal : goals) {
    // Seconds since the goal was reached, capped at 1; a goal not yet reached stays at 0.
    const float e = goal.reached ? std::min(1.0f, secs_f32(t - *goal.reached)) : 0.0f;
    // Smoothstep of e: for example, e = 0.5 gives 0.75 - 0.25 = 0.5, and s runs from 0 to 1.
    const float s = 3.0f * e * e - 2.0f * e * e * e;
    // As s rises, the third value grows from 0.04 to 0.06 and the middle value of the triple falls
    // from 1 to 0.
    out.push_back(
        Instance{goal.position.x, goal.position.y, 0.04f + 0.02f * s, {0.5f, 1.0f - s, 0.5f}});
  }
}

}  // namespace glint::scene
