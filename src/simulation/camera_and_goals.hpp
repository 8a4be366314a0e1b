#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/duration.hpp"
#include "core/vec2.hpp"
#include "simulation/precomputation.hpp"

namespace glint {

// Squared reach distance of a goal: a walker strictly closer than 0.04 reaches it.
inline constexpr float goal_reach_squared = 0.0016f;
// Minus half of a 16:9 view one scene unit high: puts the walkers' mean in the view's centre.
inline constexpr Vec2 camera_centring{-0.8888889f, -0.5f};

// Whether a walker at p reaches the goal: strictly closer than 0.04.
inline bool reaches(Vec2 p, const GoalState& goal) {
  return length_squared(p - goal.position) < goal_reach_squared;
}

// Where the camera heads for when the walkers' positions after a step add up to `sum` (added in
// walker order, from zero): their mean in the view's centre, or the origin without walkers.
inline Vec2 camera_target(Vec2 sum, std::size_t walker_count) {
  return walker_count == 0 ? Vec2{0.0f, 0.0f}
                           : sum / static_cast<float>(walker_count) + camera_centring;
}

// The damped camera, step by step: held through the first hold_steps steps, then a spring
// towards each step's target.
class DampedCamera {
 public:
  explicit DampedCamera(const PrecomputeInput& input);

  // The camera position of step i, after all steps before it.
  Vec2 step(std::uint64_t i, Vec2 target);

 private:
  Vec2 hold_camera_;
  std::uint64_t hold_steps_;
  float dt_;
  Vec2 position_;  // of the last step, the hold position before the first
  Vec2 velocity_;
};

// The per-step bookkeeping after the walkers have moved: goals reached and the damped camera.
class CameraAndGoals {
 public:
  CameraAndGoals(const PrecomputeInput& input, std::vector<GoalState>& goals,
                 std::vector<Vec2>& camera_path);

  // Adds one walker's position after step i, in walker order.
  void add_walker(Vec2 p, Duration t) {
    for (GoalState& goal : goals_) {
      if (!goal.reached && reaches(p, goal)) goal.reached = t;
    }
    sum_ += p;
  }
  // Closes step i: appends its camera entry and starts the next sum.
  void finish_step(std::uint64_t i, std::size_t walker_count);

 private:
  std::vector<GoalState>& goals_;
  std::vector<Vec2>& camera_path_;
  DampedCamera camera_;
  Vec2 sum_;
};

// The goal states of a script before anything is reached.
std::vector<GoalState> initial_goals(const AnimatedGraph& animation);

// The number of whole simulation steps in the track; a zero step is a broken invariant.
std::uint64_t step_count(Duration total, Duration step);

// The time of step i, with i taken as an unsigned 32-bit number.
inline Duration step_time(Duration step, std::uint64_t i) {
  return step * static_cast<std::uint32_t>(i);
}

// A walker's centre in scene units.
inline Vec2 grid_centre(const Character& c, float scale) {
  return {static_cast<float>(c.grid_position.x) / scale,
          static_cast<float>(c.grid_position.y) / scale};
}

}  // namespace glint
