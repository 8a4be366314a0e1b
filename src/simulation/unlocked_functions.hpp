#pragma once

#include <set>
#include <span>

#include "core/duration.hpp"
#include "nodes/graph/elements/shader_function.hpp"
#include "simulation/precomputation.hpp"

namespace glint {

// The node kinds unlocked by the goals reached at or before t, in kind order.
std::set<ShaderFunction> unlocked_functions(std::span<const GoalState> goals, Duration t);

// Makes `menu` the node kinds unlocked by the goals reached at or before t. A menu that holds
// them already is left as it is: the menu of a frame is mostly that of the frame before, and
// keeping it costs no allocation.
void update_unlocked_functions(std::span<const GoalState> goals, Duration t,
                               std::set<ShaderFunction>& menu);

}  // namespace glint
