#include "simulation/camera_and_goals.hpp"

#include "core/fatal.hpp"

namespace glint {

CameraAndGoals::CameraAndGoals(const PrecomputeInput& input, std::vector<GoalState>& goals,
                               std::vector<Vec2>& camera_path)
    : goals_(goals),
      camera_path_(camera_path),
      hold_camera_(input.hold_camera),
      hold_steps_(input.hold_steps),
      dt_(input.step.as_secs_f32()) {}

void CameraAndGoals::finish_step(std::uint64_t i, std::size_t walker_count) {
  const Vec2 target = walker_count == 0 ? Vec2{0.0f, 0.0f}
                                        : sum_ / static_cast<float>(walker_count) + camera_centring;
  sum_ = {};
  if (i < hold_steps_) {
    camera_path_.push_back(hold_camera_);
    velocity_ = {};
    return;
  }
  const Vec2 p = camera_path_.empty() ? hold_camera_ : camera_path_.back();
  velocity_ = ((target - p) * 1.5f * dt_ + velocity_) * 0.99f;
  camera_path_.push_back(p + dt_ * velocity_);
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
  return total.as_nanos() / step.as_nanos();
}

}  // namespace glint
