#pragma once

#include <cstdint>
#include <vector>

#include "nodes/script/animated_graph.hpp"
#include "simulation/precomputation.hpp"

namespace glint {

// A script of the production's scale made from a seed: about 170 nodes and 280 links feeding an
// output that draws a wavy ground with speckles, some nodes and links that come and go, literal
// timelines with several keys and nine goals. The same seed always gives the same script.
AnimatedGraph generated_script(std::uint64_t seed);

// A script whose output is fed by a chain of `length` Add nodes from the x input, each adding
// its own literal: a program of that many instructions, slow to simulate when it is long.
AnimatedGraph chain_script(std::uint32_t length);

// Six walkers at (0.25, 0.75) with the production's thresholds, starting at the given steps.
std::vector<Walker> generated_walkers(const std::vector<std::uint64_t>& start_steps);

}  // namespace glint
