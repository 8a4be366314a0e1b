#pragma once

// How walkers are moved through the steps of a precomputation: a group of them at a time over
// a stretch of steps, on one thread, with what that thread needs, and what each walker leaves
// of its steps.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "automaton/automaton.hpp"
#include "core/vec2.hpp"
#include "nodes/graph/cpu_program.hpp"
#include "nodes/script/timeline.hpp"
#include "simulation/precomputation.hpp"
#include "simulation/segments.hpp"

namespace glint::simulation {

class PreparedTrack;

// Ends the run here, on whichever thread looks, once it has been asked to stop.
inline void stop_if_asked(const std::stop_token& stop) {
  if (stop.stop_requested()) throw PrecomputationStopped();
}

// The cells around one walker's cell evaluated in the current step: walkers on the same cell
// read the same points. Cell (dx, dy) of the 3x3 neighbourhood is entry (dx + 1) + 3 (dy + 1).
struct CellReads {
  GridPosition centre;
  std::uint16_t known = 0;  // one bit per entry
  std::array<std::uint8_t, 9> bytes{};
};

// One automaton step in a byte, as a run keeps it for the next one: from a walker's moves its
// records and state at any step are made again by record_step alone.
using Moves = std::vector<std::uint8_t>;

// What a run writes down of a walker besides its records, one entry for each step it takes: its
// move, and its position after it (for the goals and the camera, which so need not read the
// records again).
struct Trail {
  Moves moves;
  std::vector<Vec2> positions;
};

inline std::uint8_t move_byte(const AutomatonStep& s) {
  return static_cast<std::uint8_t>((s.dx + 1) | (s.dy + 1) << 2 | static_cast<int>(s.kind) << 4 |
                                   s.faces_positive_x << 7);
}

inline AutomatonStep step_of(std::uint8_t m) {
  return AutomatonStep{(m & 3) - 1, (m >> 2 & 3) - 1, static_cast<StepKind>(m >> 4 & 7),
                       (m >> 7) != 0};
}

// A segment's program as one thread evaluates it, with a cursor over each literal source's
// timeline.
struct LoadedProgram {
  std::optional<CheckedProgram> program;
  const Segment* segment = nullptr;
  std::vector<TimelineCursor> cursors;  // one per literal source of the segment

  // The segment's program, checked here or copied from one checked before.
  CheckedProgram& load(const Segment& seg, const CheckedProgram* checked = nullptr) {
    if (segment != &seg) {
      if (checked != nullptr) {
        program = *checked;
      } else {
        program.emplace(seg.instructions, seg.literals);
      }
      segment = &seg;
      cursors.clear();
      for (const LiteralSource& source : seg.sources) cursors.emplace_back(source.timeline->tree);
    }
    return *program;
  }

  // The changing literals sampled at step i, and the program prepared there.
  void prepare_step(const PrecomputeInput& input, std::uint64_t i);
};

// What one thread needs to move its walkers: the program of the current segment and the cells
// evaluated in the current step; where the rows are prepared on the crew, the track and a
// program to make rows with.
struct WalkerContext {
  std::stop_token stop;  // looked at before every step
  LoadedProgram loaded;
  PreparedTrack* prepared = nullptr;
  LoadedProgram maker;
  std::vector<CellReads> memo;
};

// Moves a group of walkers through steps [first, end), one step for all of them at a time, and
// appends each step they take to their trails.
void simulate_walkers(const PrecomputeInput& input, const std::vector<Segment>& segments,
                      std::span<Walker* const> group, std::span<Trail* const> trails,
                      std::uint64_t first, std::uint64_t end, WalkerContext& context);

}  // namespace glint::simulation
