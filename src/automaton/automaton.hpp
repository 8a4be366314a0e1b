#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace glint {

// How a walker moves on one simulation step.
enum class StepKind : std::uint8_t { Walk, Fall, Rise, Diagonal, Stand };

// The walker's rule parameters and the one piece of state the rule changes (its facing).
struct AutomatonState {
  std::uint8_t facing = 0;  // 0: moves towards +x, 1: towards -x
  bool invert = true;       // flips the passable test
  std::uint8_t threshold = 0;

  bool operator==(const AutomatonState&) const = default;
};

struct AutomatonStep {
  std::int32_t dx = 0;  // -1, 0 or +1 grid cells
  std::int32_t dy = 0;  // -1 (down), 0 or +1 (up)
  StepKind kind = StepKind::Stand;
  bool faces_positive_x = true;  // the facing on entry, before any turn made by this step

  bool operator==(const AutomatonStep&) const = default;
};

// A row-major byte grid: cell (x, y) at y * width + x, row 0 above (towards +y).
struct AutomatonGrid {
  std::span<const std::uint8_t> cells;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// One step of the walker rule, reading each cell it needs once through read(dx, dy): the byte of
// the cell dx columns to the right of the walker's cell and dy rows below it (dy = -1 is the row
// above). Only the cells that decide the step are read, so a caller that computes cells on demand
// computes no more than it must.
template <class ReadCell>
AutomatonStep automaton_step_reading(AutomatonState& state, ReadCell&& read) {
  const std::int32_t forward = state.facing == 0 ? 1 : -1;
  const bool entry_positive = state.facing == 0;
  auto passable = [&](std::int32_t dx, std::int32_t dy) {
    return (read(dx, dy) >= state.threshold) != state.invert;
  };
  auto result = [&](std::int32_t dx, std::int32_t dy, StepKind kind) {
    return AutomatonStep{dx, dy, kind, entry_positive};
  };

  if (passable(0, 0)) {
    if (passable(0, 1)) return result(0, -1, StepKind::Fall);
    if (passable(forward, 0)) {
      return passable(forward, 1) ? result(forward, -1, StepKind::Diagonal)
                                  : result(forward, 0, StepKind::Walk);
    }
    if (passable(forward, -1)) return result(forward, 1, StepKind::Diagonal);
    if (passable(forward, 1)) return result(0, 0, StepKind::Stand);
    state.facing = state.facing == 0 ? 1 : 0;
    return result(0, 0, StepKind::Stand);
  }
  if (!passable(0, 1) && !passable(forward, 0) && passable(forward, -1)) {
    return result(forward, 1, StepKind::Diagonal);
  }
  if (passable(0, -1)) return result(0, 1, StepKind::Rise);
  return result(0, 0, StepKind::Stand);
}

// One step of the walker rule on the grid around the walker, whose cell is the grid's centre.
// Cells outside the grid read as 0. Turns the state around when the walker is boxed in. A grid
// with fewer cells than width * height is a broken invariant.
AutomatonStep automaton_step(AutomatonState& state, AutomatonGrid grid);

// The same on the 3x3 sample of the walker's surroundings.
inline AutomatonStep automaton_step(AutomatonState& state,
                                    const std::array<std::uint8_t, 9>& grid) {
  return automaton_step(state, AutomatonGrid{grid, 3, 3});
}

}  // namespace glint
