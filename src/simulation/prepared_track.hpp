#pragma once

// The programs of a precomputation prepared for every step once, while the walkers are moved,
// by the threads that have no walkers to move.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "nodes/graph/cpu_program.hpp"
#include "simulation/crew.hpp"
#include "simulation/precomputation.hpp"
#include "simulation/segments.hpp"
#include "simulation/walker_steps.hpp"

namespace glint::simulation {

// What the program's prepare leaves at each step of a segment from `first` on
// (CheckedProgram::save_prepared): made once for all the threads that move walkers, so that none
// of them samples the literals and prepares the program again. The row of the first step is kept
// whole; of every step only the entries that read the time or a keyed literal.
struct PreparedSteps {
  std::uint64_t first = 0;
  std::uint64_t end = 0;
  std::optional<CheckedProgram> program;  // checked once, copied by every thread
  std::vector<float> first_row;
  std::vector<std::uint32_t> changing;  // the entries of a row that change
  std::vector<float> rows;              // their values, changing.size() a step

  std::span<float> row(std::uint64_t i) {
    return std::span(rows).subspan((i - first) * changing.size(), changing.size());
  }
  // Puts the row of step i into a copy of the program into which first_row was loaded.
  void load(CheckedProgram& into, std::uint64_t i) const {
    const std::size_t width = changing.size();
    into.load_prepared(changing, std::span(rows).subspan((i - first) * width, width));
  }
};

// Rows made in one piece of work: consecutive steps of one segment (as a timeline cursor samples
// best), few enough that a thread moving walkers seldom waits for one.
constexpr std::uint64_t rows_per_run = 256;

// The prepared rows of every segment with a program over a stretch of steps, made while the
// walkers are moved: the threads that have no walkers to move make the rows in step order, ahead
// of the walkers, and a thread that needs a row not made yet makes its run itself (or waits for
// the thread making it). Who makes a row does not change it.
class PreparedTrack {
 public:
  // Checks every segment's program over steps [from, count) and makes its first row, the
  // segments shared out over the crew.
  PreparedTrack(const PrecomputeInput& input, const std::vector<Segment>& segments,
                std::uint64_t from, std::uint64_t count, Crew& crew);

  // The rows of segment s, or none where it has no program over the stretch.
  const PreparedSteps* segment(std::size_t s) const {
    return prepared_[s].program ? &prepared_[s] : nullptr;
  }

  // Makes the rows of the next run that nobody has taken, in step order; false when none is
  // left. `maker` is a program of the thread's own that it evaluates nothing else with.
  bool make_next(LoadedProgram& maker, const std::stop_token& stop);

  // Sees that the row of step i of segment s is made, and returns the step up to which its run
  // goes: all those rows are made too.
  std::uint64_t ensure(std::size_t s, std::uint64_t i, LoadedProgram& maker,
                       const std::stop_token& stop);

 private:
  struct Run {
    std::size_t segment;
    std::uint64_t first, end;
  };
  static constexpr std::uint8_t untaken = 0, taken = 1, made = 2;

  bool take(std::size_t r);
  // A run stopped halfway stays taken and is never made: whoever waits for it is stopped too.
  void make(std::size_t r, LoadedProgram& maker, const std::stop_token& stop);

  const PrecomputeInput& input_;
  const std::vector<Segment>& segments_;
  std::vector<PreparedSteps> prepared_;
  std::vector<Run> runs_;                              // in step order
  std::vector<std::size_t> first_run_;                 // by segment
  std::unique_ptr<std::atomic<std::uint8_t>[]> made_;  // by run: untaken, taken or made
  std::atomic<std::size_t> next_{0};                   // the first run nobody may have taken
};

}  // namespace glint::simulation
