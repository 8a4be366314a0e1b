#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/duration.hpp"
#include "nodes/animation/animated_graph.hpp"
#include "nodes/graph/elements/shader_function.hpp"

namespace glint::test {

// The committed files, read once.
const std::string& script_text();
const AnimatedGraph& script();
const std::vector<std::uint8_t>& soundtrack();

// The goal reach times that make_script wrote for make_music: kind and time, in goal order.
struct GoalReachTime {
  ShaderFunction kind;
  Duration reached;
};
const std::vector<GoalReachTime>& goal_reach_times();

}  // namespace glint::test
