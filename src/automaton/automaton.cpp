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
  if (static_cast<std::uint64_t>(grid.width) * grid.height > grid.cells.size()) {
    fatal("Automaton grid is smaller than its width and height!");
  }
  const std::int64_t cx = grid.width / 2;
  const std::int64_t cy = grid.height / 2;
  const std::int32_t forward = state.facing == 0 ? 1 : -1;
  const bool entry_positive = state.facing == 0;

  auto passable = [&](std::int64_t x, std::int64_t y) {
    return (cell_at(grid, x, y) >= state.threshold) != state.invert;
  };
  const bool c = passable(cx, cy);
  const bool d = passable(cx, cy + 1);
  const bool s = passable(cx + forward, cy);
  const bool su = passable(cx + forward, cy - 1);
  const bool sd = passable(cx + forward, cy + 1);

  auto result = [&](std::int32_t dx, std::int32_t dy, StepKind kind) {
    return AutomatonStep{dx, dy, kind, entry_positive};
  };

  if (c) {
    if (d) return result(0, -1, StepKind::Fall);
    if (s) return sd ? result(forward, -1, StepKind::Diagonal) : result(forward, 0, StepKind::Walk);
    if (su) return result(forward, 1, StepKind::Diagonal);
    if (sd) return result(0, 0, StepKind::Stand);
    state.facing = state.facing == 0 ? 1 : 0;
    return result(0, 0, StepKind::Stand);
  }
  if (!d && !s && su) return result(forward, 1, StepKind::Diagonal);
  if (passable(cx, cy - 1)) return result(0, 1, StepKind::Rise);
  return result(0, 0, StepKind::Stand);
}

}  // namespace glint
