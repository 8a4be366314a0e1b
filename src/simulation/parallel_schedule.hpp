#pragma once

// Which thread moves which walkers when a precomputation moves them side by side.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "simulation/crew.hpp"
#include "simulation/precomputation.hpp"
#include "simulation/prepared_track.hpp"
#include "simulation/segments.hpp"
#include "simulation/walker_steps.hpp"

namespace glint::simulation {

// Moves the walkers over steps [from, count) on the first `threads` threads of the crew, appending
// each step they take to their trails. Walkers on one cell move together on one thread, sharing
// their cells' evaluations. At the end of every turn those that have parted from the first of
// them wait for a thread, and at the end of every shift, where walkers wait, a thread puts its
// own at the end of the queue and takes the first: so the threads wait for each other only when
// walkers part, and more walkers than threads share them evenly. A thread with no walkers to move
// prepares the programs' rows ahead of those that move them. Each walker's steps depend on nothing
// but its own state and the script, so which thread moves it does not change its result.
void simulate_in_parallel(const PrecomputeInput& input, const std::vector<Segment>& segments,
                          PreparedTrack& prepared, std::vector<Walker>& walkers,
                          std::vector<Trail>& trails, std::uint64_t from, std::uint64_t count,
                          Crew& crew, std::size_t threads);

}  // namespace glint::simulation
