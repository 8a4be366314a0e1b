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
