/*
 * Runs the walker rule on a byte grid whose centre cell is the walker, reading cells relative to
 * that centre; cells outside the grid read as 0.
 */
#include "automaton/automaton.hpp"

#include "core/fatal.hpp"

namespace glint {

namespace {

std::uint8_t cell_at(const AutomatonGrid& grid, std::int64_t x, std::int64_t y) {
  if (x < 0 || y < 0 || x >= grid.width || y >= grid.height) return 0;
  return grid.cells[static_cast<std::size_t>(y) * grid.width + static_cast<std::size_t>(x)];
}

}  // namespace

AutomatonStep automaton_step(AutomatonState& state, AutomatonGrid grid) {
  // The product is widened to 64 bits so width * height cannot wrap before it is checked against
  // the span.
  if (static_cast<std::uint64_t>(grid.width) * grid.height > grid.cells.size()) {
    fatal("Automaton grid is smaller than its width and height!");
  }
  // Integer halving picks the centre: (1, 1) for a 3x3 grid, and 2 for an even size of 4.
  const std::int64_t cx = grid.width / 2;
  const std::int64_t cy = grid.height / 2;
  return automaton_step_reading(
      state, [&](std::int32_t dx, std::int32_t dy) { return cell_at(grid, cx + dx, cy + dy); });
}

}  // namespace glint
