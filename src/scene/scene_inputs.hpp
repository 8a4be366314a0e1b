#pragma once

#include <span>
#include <vector>

#include "character/skeleton.hpp"
#include "core/duration.hpp"
#include "core/vec2.hpp"
#include "scene/pipeline/goal_instance.hpp"
#include "scene/scene.hpp"
#include "simulation/precomputation.hpp"

namespace glint::scene {

// What the scene inputs of a playback time are derived from: the results of the last
// precomputation and the track they were made for.
struct SceneSources {
  Duration step;                        // one simulation step
  std::span<const Vec2> camera_path;    // the view's lower-left corner, one per step
  std::span<const Walker> walkers;      // with their step histories
  std::span<const GoalState> goals;     // with their reach times
  Duration song_length;                 // of the sound track
  const BindPositions& bind_positions;  // of the character model
};

// Hands the scene everything it shows at playback time t: the camera along its path, the tiles
// grown in after the intro and shrunk back before the end, the light on the first walker, every
// walker's bones and the goal rings. Allocates nothing once the scene's goal ring list has held as
// many rings. A zero step, no walker, more than 16 walkers or a start step whose time does not fit
// a duration is a broken invariant.
void update_scene_at(const SceneSources& sources, Scene& scene, Duration t);

// One ring per goal, in goal order: green and 0.04 wide until reached, growing to 0.06 and
// turning purple over the second after.
std::vector<Instance> goal_effect_instances(std::span<const GoalState> goals, Duration t);
// The same into `out`, replacing what it held in the storage it has.
void goal_effect_instances(std::span<const GoalState> goals, Duration t,
                           std::vector<Instance>& out);

}  // namespace glint::scene
