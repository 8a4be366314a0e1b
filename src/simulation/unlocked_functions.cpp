/*
 * Works out the node kinds unlocked by goals reached by time t, rebuilding the caller's menu only
 * when its contents differ.
 */
#include "simulation/unlocked_functions.hpp"

#include <bitset>

namespace glint {

std::set<ShaderFunction> unlocked_functions(std::span<const GoalState> goals, Duration t) {
  std::set<ShaderFunction> unlocked;
  update_unlocked_functions(goals, t, unlocked);
  return unlocked;
}

void update_unlocked_functions(std::span<const GoalState> goals, Duration t,
                               std::set<ShaderFunction>& menu) {
  std::bitset<shader_function_count> unlocked;
  for (const GoalState& goal : goals)
    if (goal.reached && *goal.reached <= t) unlocked.set(index_of(goal.unlocks));
  // Equal size, with every menu entry also set in the bitset, means equal contents, so the menu is
  // kept.
  bool same = menu.size() == unlocked.count();
  for (auto it = menu.begin(); same && it != menu.end(); ++it) same = unlocked.test(index_of(*it));
  if (same) return;
  menu.clear();
  // Ascending indices make each end-hinted insert cheap.
  for (std::size_t k = 0; k < shader_function_count; ++k)
    if (unlocked.test(k)) menu.insert(menu.end(), static_cast<ShaderFunction>(k));
}

}  // namespace glint
