#pragma once

// The runs of steps over which a precomputation's program stays the same: their programs, built
// or taken from an earlier run, and the first step at which two runs' walkers read anything
// different.

#include <cstdint>
#include <vector>

#include "nodes/graph/instruction.hpp"
#include "nodes/script/animated_graph.hpp"
#include "simulation/crew.hpp"
#include "simulation/precomputation.hpp"

namespace glint::simulation {

// A literal slot that the program reads and whose timeline has keys at more than one time. At
// or before its first key and after its last one a timeline holds its end values, so only
// times in between need sampling.
struct LiteralSource {
  std::uint32_t slot = 0;
  const Timeline<float>* timeline = nullptr;
  std::uint64_t first_nanos = 0;
  std::uint64_t last_nanos = 0;
  float first_value = 0.0f;
  float last_value = 0.0f;

  // The value at t, sampled in between through a cursor over this timeline.
  float value_at(Duration t, TimelineCursor& cursor) const {
    const std::uint64_t n = t.as_nanos();
    if (n <= first_nanos) return first_value;
    if (n > last_nanos) return last_value;
    return cursor.value_at(t);
  }
};

// The node and the field of the script that own a literal slot.
struct SlotOwner {
  NodeIndex node = 0;
  std::uint32_t field = 0;
};

// A run of consecutive steps over which the visible nodes and links, and so the program, stay
// the same. Only runs in which some walker moves carry a program.
struct Segment {
  std::uint64_t first_step = 0;
  std::uint64_t end_step = 0;
  bool has_program = false;
  std::vector<Instruction> instructions;
  std::vector<float> literals;    // the literal list at the segment's first step
  std::vector<SlotOwner> owners;  // by slot
  std::vector<LiteralSource> sources;
};

// The first step at which a walker moves.
std::uint64_t first_moving_step(const std::vector<Walker>& walkers);

// A finished run's script and runs, whose programs a later run takes where its graph is the same.
struct EarlierRuns {
  const AnimatedGraph& script;
  const std::vector<Segment>& segments;
};

// Splits the steps into runs of one visible set, checks that every run can be built (the output
// node visible, the visible links acyclic) and compiles the runs in which a walker moves, the
// runs shared out over the crew. Where the earlier run's graph at a step is this one's, its
// program is taken. A run that cannot be built aborts as graph_at does, the earliest first.
std::vector<Segment> build_segments(const PrecomputeInput& input, std::uint64_t count, Crew& crew,
                                    const EarlierRuns* earlier);

// The first step of `input` at which a walker would read anything else than in the earlier run:
// its own state (the walkers, the step, the scale and the track length), the program or one of
// the literal values the program reads. `count` when the walkers read the same at every step.
std::uint64_t first_difference(const PrecomputeInput& before,
                               const std::vector<Segment>& before_segments,
                               const PrecomputeInput& input, const std::vector<Segment>& segments,
                               std::uint64_t count);

}  // namespace glint::simulation
