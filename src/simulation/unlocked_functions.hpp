#pragma once

#include <set>
#include <span>

#include "core/duration.hpp"
#include "nodes/graph/elements/shader_function.hpp"
#include "simulation/precomputation.hpp"

namespace glint {

// The node kinds unlocked by the goals reached at or before t, in kind order.
std::set<ShaderFunction> unlocked_functions(std::span<const GoalState> goals, Duration t);

}  // namespace glint
