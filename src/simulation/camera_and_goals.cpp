/*
 * Per-step bookkeeping for the precomputation: walker positions mark the goals they first reach
 * and add to a sum. Closing a step turns that sum into a target the damped camera follows and
 * appends one position per step to the caller's camera path.
 */
#include "simulation/camera_and_goals.hpp"

#include "core/fatal.hpp"

namespace glint {

DampedCamera::DampedCamera(const PrecomputeInput& input)
    : hold_camera_(input.hold_camera),
      hold_steps_(input.hold_steps),
      dt_(input.step.as_secs_f32()),
      position_(input.hold_camera) {}

Vec2 DampedCamera::step(std::uint64_t i, Vec2 target) {
  if (i < hold_steps_) {
    velocity_ = {};
    position_ = hold_camera_;
    return position_;
  }
  // Semi-implicit spring: velocity gains 1.5·dt times the offset, then loses 1% per step, and the
  // position moves with the new velocity.
  velocity_ = ((target - position_) * 1.5f * dt_ + velocity_) * 0.99f;
  position_ = position_ + dt_ * velocity_;
  return position_;
}

CameraAndGoals::CameraAndGoals(const PrecomputeInput& input, std::vector<GoalState>& goals,
                               std::vector<Vec2>& camera_path)
    : goals_(goals), camera_path_(camera_path), camera_(input) {}

void CameraAndGoals::finish_step(std::uint64_t i, std::size_t walker_count) {
  const Vec2 target = camera_target(sum_, walker_count);
  sum_ = {};
  camera_path_.push_back(camera_.step(i, target));
}

std::vector<GoalState> initial_goals(const AnimatedGraph& animation) {
  std::vector<GoalState> goals;
  goals.reserve(animation.goals.size());
  for (const GoalUnlock& g : animation.goals)
    goals.push_back({g.unlocks, std::nullopt, g.position});
  return goals;
}

std::uint64_t step_count(Duration total, Duration step) {
  if (step == Duration::zero()) fatal("The simulation step must not be zero!");
  // Integer division drops a partial last step, so 10 s at 3 s per step gives 3.
  return total.as_nanos() / step.as_nanos();
}

}  // namespace glint
