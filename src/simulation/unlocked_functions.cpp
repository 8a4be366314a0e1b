#include "simulation/unlocked_functions.hpp"

namespace glint {

std::set<ShaderFunction> unlocked_functions(std::span<const GoalState> goals, Duration t) {
  std::set<ShaderFunction> unlocked;
  for (const GoalState& goal : goals)
    if (goal.reached && *goal.reached <= t) unlocked.insert(goal.unlocks);
  return unlocked;
}

}  // namespace glint
