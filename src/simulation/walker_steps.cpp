#include "simulation/walker_steps.hpp"

#include <algorithm>

#include "simulation/camera_and_goals.hpp"
#include "simulation/prepared_track.hpp"

namespace glint::simulation {

void LoadedProgram::prepare_step(const PrecomputeInput& input, std::uint64_t i) {
  const Duration t = step_time(input.step, i);
  for (std::size_t l = 0; l < segment->sources.size(); ++l) {
    const LiteralSource& source = segment->sources[l];
    program->literals()[source.slot] = source.value_at(t, cursors[l]);
  }
  program->prepare(t.as_secs_f32());
}

// Moves a group of walkers through steps [first, end), one step for all of them at a time, and
// appends each step they take to their trails.
void simulate_walkers(const PrecomputeInput& input, const std::vector<Segment>& segments,
                      std::span<Walker* const> group, std::span<Trail* const> trails,
                      std::uint64_t first, std::uint64_t end, WalkerContext& context) {
  if (group.empty()) return;
  std::uint64_t moving_from = UINT64_MAX;
  for (const Walker* w : group) moving_from = std::min(moving_from, w->start_step);
  first = std::max(first, moving_from);
  for (std::size_t s = 0; s < segments.size(); ++s) {
    const Segment& seg = segments[s];
    if (seg.end_step <= first || seg.first_step >= end || !seg.has_program) continue;
    const PreparedSteps* prepared =
        context.prepared != nullptr ? context.prepared->segment(s) : nullptr;
    const bool fresh = context.loaded.segment != &seg;
    CheckedProgram& program =
        context.loaded.load(seg, prepared != nullptr ? &*prepared->program : nullptr);
    if (fresh && prepared != nullptr) program.load_prepared(prepared->first_row);
    std::vector<CellReads>& memo = context.memo;
    const std::uint64_t last = std::min(seg.end_step, end);
    std::uint64_t made_until = 0;  // rows of this segment known to be made, below this step
    for (std::uint64_t i = std::max(seg.first_step, first); i < last; ++i) {
      stop_if_asked(context.stop);
      if (prepared != nullptr && i >= prepared->first && i < prepared->end) {
        if (i >= made_until)
          made_until = context.prepared->ensure(s, i, context.maker, context.stop);
        prepared->load(program, i);
      } else {
        context.loaded.prepare_step(input, i);
      }
      memo.clear();
      for (std::size_t g = 0; g < group.size(); ++g) {
        Walker* w = group[g];
        if (i < w->start_step) continue;
        // The cells of the walker's 3x3 neighbourhood, each evaluated only if the rule reads it
        // and no other walker on the same cell has read it in this step.
        const GridPosition cell = w->character.grid_position;
        auto here = std::find_if(memo.begin(), memo.end(),
                                 [&](const CellReads& r) { return r.centre == cell; });
        if (here == memo.end()) here = memo.insert(memo.end(), CellReads{cell, 0, {}});
        CellReads& reads = *here;
        const Vec2 centre = grid_centre(w->character, input.scale);
        auto x_of = [&](std::int32_t dx) {
          return static_cast<float>(dx) / input.scale + centre.x;
        };
        auto y_of = [&](std::int32_t dy) {
          return static_cast<float>(-dy) / input.scale + centre.y;
        };
        auto entry = [](std::int32_t dx, std::int32_t dy) {
          return static_cast<std::size_t>((dx + 1) + 3 * (dy + 1));
        };
        // The rule reads its own cell and the one below first, and but for a fall the one ahead;
        // those are evaluated side by side, with the cell the rule read next in the walker's last
        // step, which a walker going on as it went reads again.
        const std::int32_t forward = w->automaton.facing == 0 ? 1 : -1;
        std::array<std::pair<std::int32_t, std::int32_t>, 4> wanted = {
            {{0, 0}, {0, 1}, {forward, 0}, {0, 0}}};
        std::size_t wanted_count = 3;
        if (!trails[g]->moves.empty()) {
          const AutomatonStep last = step_of(trails[g]->moves.back());
          if (last.dx != 0 && last.dy <= 0) {
            wanted[wanted_count++] = {forward, 1};  // walked or went down: ahead and below
          } else if (last.dx != 0 || last.kind == StepKind::Stand) {
            wanted[wanted_count++] = {forward, -1};  // went up or stood: ahead and above
          } else if (last.kind == StepKind::Rise) {
            wanted[wanted_count++] = {0, -1};  // rose: above
          }
        }
        std::array<float, 4> xs{}, ys{}, values{};
        std::array<std::size_t, 4> opening{};
        // The column of each point evaluated side by side, while its values are kept: a later
        // cell in that column needs only the instructions that read y.
        std::array<std::int32_t, 4> column{};
        std::size_t n = 0;
        for (std::size_t c = 0; c < wanted_count; ++c) {
          const auto [dx, dy] = wanted[c];
          const std::size_t e = entry(dx, dy);
          if (reads.known >> e & 1) continue;
          opening[n] = e;
          column[n] = dx;
          xs[n] = x_of(dx);
          ys[n] = y_of(dy);
          ++n;
        }
        if (n > 0) {
          program.evaluate_prepared(std::span(xs).first(n), std::span(ys).first(n),
                                    std::span(values).first(n));
          for (std::size_t p = 0; p < n; ++p) {
            reads.bytes[opening[p]] = brightness_byte(values[p]);
            reads.known |= static_cast<std::uint16_t>(1u << opening[p]);
          }
        }
        const std::size_t kept = n;
        auto read = [&](std::int32_t dx, std::int32_t dy) {
          const std::size_t e = entry(dx, dy);
          if (!(reads.known >> e & 1)) {
            const auto same = std::find(column.begin(), column.begin() + kept, dx);
            const float value = same != column.begin() + kept
                                    ? program.evaluate_prepared_at_x_of(
                                          static_cast<std::size_t>(same - column.begin()), y_of(dy))
                                    : program.evaluate_prepared(x_of(dx), y_of(dy));
            if (same == column.begin() + kept && kept > 0) column[0] = 2;  // it took point 0
            reads.bytes[e] = brightness_byte(value);
            reads.known |= static_cast<std::uint16_t>(1u << e);
          }
          return reads.bytes[e];
        };
        const AutomatonStep result = automaton_step_reading(w->automaton, read);
        record_step(w->character, result, step_time(input.step, i - w->start_step), input.scale);
        trails[g]->moves.push_back(move_byte(result));
        trails[g]->positions.push_back(w->character.steps.back().position);
      }
    }
  }
}

}  // namespace glint::simulation
