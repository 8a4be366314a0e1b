#include "simulation/precomputation.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "nodes/graph/cpu_program.hpp"
#include "simulation/camera_and_goals.hpp"
#include "simulation/crew.hpp"
#include "simulation/segments.hpp"

namespace glint {

using simulation::Crew;
using simulation::EarlierRuns;
using simulation::first_moving_step;
using simulation::LiteralSource;
using simulation::Segment;

namespace {

// Ends the run here, on whichever thread looks, once it has been asked to stop.
void stop_if_asked(const std::stop_token& stop) {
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

std::uint8_t move_byte(const AutomatonStep& s) {
  return static_cast<std::uint8_t>((s.dx + 1) | (s.dy + 1) << 2 | static_cast<int>(s.kind) << 4 |
                                   s.faces_positive_x << 7);
}

AutomatonStep step_of(std::uint8_t m) {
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
  void prepare_step(const PrecomputeInput& input, std::uint64_t i) {
    const Duration t = step_time(input.step, i);
    for (std::size_t l = 0; l < segment->sources.size(); ++l) {
      const LiteralSource& source = segment->sources[l];
      program->literals()[source.slot] = source.value_at(t, cursors[l]);
    }
    program->prepare(t.as_secs_f32());
  }
};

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
                std::uint64_t from, std::uint64_t count, Crew& crew)
      : input_(input), segments_(segments), prepared_(segments.size()) {
    for (std::size_t s = 0; s < segments.size(); ++s) {
      const Segment& seg = segments[s];
      PreparedSteps& p = prepared_[s];
      p.first = std::max(seg.first_step, from);
      p.end = std::max(p.first, std::min(seg.end_step, count));
      if (!seg.has_program) p.end = p.first;
      first_run_.push_back(runs_.size());
      for (std::uint64_t i = p.first; i < p.end; i += rows_per_run) {
        runs_.push_back({s, i, std::min(p.end, i + rows_per_run)});
      }
    }
    made_ = std::make_unique<std::atomic<std::uint8_t>[]>(runs_.size());
    std::vector<LoadedProgram> loaded(crew.size());  // one per thread
    // The later segments first: their programs are the larger ones.
    crew.share(segments.size(), [&](std::size_t item, std::size_t t) {
      const std::size_t s = segments.size() - 1 - item;
      const Segment& seg = segments[s];
      PreparedSteps& p = prepared_[s];
      if (p.end == p.first) return;
      p.program.emplace(seg.instructions, seg.literals);
      std::vector<std::uint32_t> keyed;
      for (const LiteralSource& source : seg.sources) keyed.push_back(source.slot);
      p.changing = p.program->prepared_entries_reading(keyed);
      p.rows.resize((p.end - p.first) * p.changing.size());
      loaded[t].load(seg, &*p.program);
      loaded[t].prepare_step(input, p.first);
      p.first_row.resize(p.program->prepared_size());
      loaded[t].program->save_prepared(p.first_row);
    });
  }

  // The rows of segment s, or none where it has no program over the stretch.
  const PreparedSteps* segment(std::size_t s) const {
    return prepared_[s].program ? &prepared_[s] : nullptr;
  }

  // Makes the rows of the next run that nobody has taken, in step order; false when none is
  // left. `maker` is a program of the thread's own that it evaluates nothing else with.
  bool make_next(LoadedProgram& maker, const std::stop_token& stop) {
    for (std::size_t r = next_.fetch_add(1, std::memory_order_relaxed); r < runs_.size();
         r = next_.fetch_add(1, std::memory_order_relaxed)) {
      if (take(r)) {
        make(r, maker, stop);
        return true;
      }
    }
    return false;
  }

  // Sees that the row of step i of segment s is made, and returns the step up to which its run
  // goes: all those rows are made too.
  std::uint64_t ensure(std::size_t s, std::uint64_t i, LoadedProgram& maker,
                       const std::stop_token& stop) {
    const PreparedSteps& p = prepared_[s];
    const std::size_t r = first_run_[s] + static_cast<std::size_t>((i - p.first) / rows_per_run);
    if (made_[r].load(std::memory_order_acquire) != made) {
      if (take(r)) {
        make(r, maker, stop);
      } else {
        // The thread making it may be stopped, or have thrown, before it is made.
        while (made_[r].load(std::memory_order_acquire) != made) {
          stop_if_asked(stop);
#if defined(__x86_64__)
          __builtin_ia32_pause();
#endif
        }
      }
    }
    return runs_[r].end;
  }

 private:
  struct Run {
    std::size_t segment;
    std::uint64_t first, end;
  };
  static constexpr std::uint8_t untaken = 0, taken = 1, made = 2;

  bool take(std::size_t r) {
    std::uint8_t expected = untaken;
    return made_[r].compare_exchange_strong(expected, taken, std::memory_order_acq_rel);
  }
  // A run stopped halfway stays taken and is never made: whoever waits for it is stopped too.
  void make(std::size_t r, LoadedProgram& maker, const std::stop_token& stop) {
    const Run& run = runs_[r];
    PreparedSteps& p = prepared_[run.segment];
    const CheckedProgram& program = maker.load(segments_[run.segment], &*p.program);
    for (std::uint64_t i = run.first; i < run.end; ++i) {
      stop_if_asked(stop);
      maker.prepare_step(input_, i);
      program.save_prepared(p.changing, p.row(i));
    }
    made_[r].store(made, std::memory_order_release);
  }

  const PrecomputeInput& input_;
  const std::vector<Segment>& segments_;
  std::vector<PreparedSteps> prepared_;
  std::vector<Run> runs_;                              // in step order
  std::vector<std::size_t> first_run_;                 // by segment
  std::unique_ptr<std::atomic<std::uint8_t>[]> made_;  // by run: untaken, taken or made
  std::atomic<std::size_t> next_{0};                   // the first run nobody may have taken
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

// Steps after which a thread looks whether the walkers it moves have parted.
constexpr std::uint64_t steps_per_turn = 32;
// Steps after which a thread hands its walkers on to wait for a thread again, where others wait.
constexpr std::uint64_t steps_per_shift = 9 * steps_per_turn;

// The walkers over steps [from, count) on the first `threads` threads of the crew. Walkers
// on one cell move together on one thread, sharing their cells' evaluations. At the end of every
// turn those that have parted from the first of them wait for a thread, and at the end of every
// shift, where walkers wait, a thread puts its own at the end of the queue and takes the first:
// so the threads wait for each other only when walkers part, and more walkers than threads share
// them evenly. Each walker's steps depend on nothing but its own state and the script, so which
// thread moves it does not change its result.
void simulate_in_parallel(const PrecomputeInput& input, const std::vector<Segment>& segments,
                          PreparedTrack& prepared, std::vector<Walker>& walkers,
                          std::vector<Trail>& trails, std::uint64_t from, std::uint64_t count,
                          Crew& crew, std::size_t threads) {
  // Walkers on one cell at step `next`, waiting for a thread.
  struct Group {
    std::vector<std::size_t> walkers;
    std::uint64_t next = 0;
  };
  auto by_cell = [&](const std::vector<std::size_t>& ws, std::uint64_t next) {
    std::vector<Group> groups;
    for (std::size_t w : ws) {
      auto same = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
        return walkers[g.walkers.front()].character.grid_position ==
               walkers[w].character.grid_position;
      });
      if (same == groups.end()) {
        groups.push_back({{w}, next});
      } else {
        same->walkers.push_back(w);
      }
    }
    return groups;
  };
  std::vector<std::size_t> all(walkers.size());
  for (std::size_t w = 0; w < all.size(); ++w) all[w] = w;
  std::deque<Group> waiting;
  for (Group& g : by_cell(all, from)) waiting.push_back(std::move(g));
  std::atomic<std::size_t> waiting_count = waiting.size();
  std::size_t moving = 0;  // threads moving a group
  std::mutex mutex;
  // Waits end when walkers are handed out or finish, and when the crew is stopped (a thread has
  // thrown, or the run is no longer wanted).
  std::condition_variable_any handed_out;

  auto work = [&](std::size_t thread) {
    if (thread >= threads) return;
    WalkerContext context;
    context.stop = crew.stop_token();
    context.prepared = &prepared;
    // The group's walkers and trails, moved here away from their neighbours while this thread
    // moves them, and put back before any of them is handed on.
    std::vector<Walker> local;
    std::vector<Trail> local_trails;
    std::vector<Walker*> group;
    std::vector<Trail*> group_trails;
    std::unique_lock lock(mutex);
    while (!context.stop.stop_requested()) {
      if (waiting.empty()) {
        if (moving == 0) break;
        // No walkers to move: prepare the steps ahead of those that move them, or wait.
        lock.unlock();
        const bool made = prepared.make_next(context.maker, context.stop);
        lock.lock();
        // Whatever was handed out or finished meanwhile has been said while this thread held
        // no lock: look again before waiting to hear of it.
        if (!made && waiting.empty() && moving != 0) {
          handed_out.wait(lock, context.stop, [&] { return !waiting.empty() || moving == 0; });
        }
        continue;
      }
      Group mine = std::move(waiting.front());
      waiting.pop_front();
      waiting_count = waiting.size();
      ++moving;
      lock.unlock();

      auto take = [&] {
        local.clear();
        local_trails.clear();
        for (std::size_t w : mine.walkers) {
          local.push_back(std::move(walkers[w]));
          local_trails.push_back(std::move(trails[w]));
        }
        group.clear();
        group_trails.clear();
        for (std::size_t g = 0; g < local.size(); ++g) {
          group.push_back(&local[g]);
          group_trails.push_back(&local_trails[g]);
        }
      };
      auto put_back = [&] {
        for (std::size_t g = 0; g < local.size(); ++g) {
          walkers[mine.walkers[g]] = std::move(local[g]);
          trails[mine.walkers[g]] = std::move(local_trails[g]);
        }
      };
      take();
      while (mine.next < count) {
        const std::uint64_t end =
            std::min(count, (mine.next / steps_per_turn + 1) * steps_per_turn);
        simulate_walkers(input, segments, group, group_trails, mine.next, end, context);
        mine.next = end;
        if (mine.next >= count) continue;
        const GridPosition cell = local.front().character.grid_position;
        const bool parted = !std::all_of(local.begin(), local.end(), [&](const Walker& w) {
          return w.character.grid_position == cell;
        });
        const bool shift_over = mine.next % steps_per_shift == 0 && waiting_count > 0;
        if (!parted && !shift_over) continue;
        put_back();
        lock.lock();
        if (parted) {
          // Keep the first walker's cell; the others wait for a thread.
          std::vector<Group> groups = by_cell(mine.walkers, mine.next);
          mine = std::move(groups.front());
          for (std::size_t g = 1; g < groups.size(); ++g) waiting.push_back(std::move(groups[g]));
        }
        if (mine.next % steps_per_shift == 0 && !waiting.empty()) {
          waiting.push_back(std::move(mine));
          mine = std::move(waiting.front());
          waiting.pop_front();
        }
        waiting_count = waiting.size();
        lock.unlock();
        handed_out.notify_all();
        take();
      }
      put_back();

      lock.lock();
      --moving;
      if (moving == 0 && waiting.empty()) handed_out.notify_all();
    }
  };
  crew.run(work);
}

}  // namespace

// What a finished run keeps for the next one.
class PrecomputeHistory {
 public:
  PrecomputeInput input;  // the walkers as they started, the script and the settings
  std::vector<Segment> segments;
  std::vector<Moves> moves;                // per walker, every step it took
  std::vector<std::uint8_t> final_facing;  // per walker, after its last step
  std::uint64_t first_simulated = 0;
};

namespace {

ResumablePrecomputation run_precomputation(PrecomputeInput input, const PrecomputeHistory* earlier,
                                           std::size_t threads, bool keep_history,
                                           const std::stop_token& stop) {
  const std::uint64_t count = step_count(input.total, input.step);
  Precomputation out;
  out.goals = initial_goals(input.animation);
  out.camera_path.reserve(count);
  std::vector<Walker> started_as = keep_history ? input.walkers : std::vector<Walker>{};

  // Where each walker stands until it starts.
  std::vector<Vec2> start_positions;
  for (const Walker& w : input.walkers) {
    start_positions.push_back(grid_centre(w.character, input.scale));
  }
  // Every piece of work on the crew ends early once the run is stopped; after each piece the run
  // looks whether it was, as a piece that ended early leaves its work undone.
  Crew crew(threads, stop);
  std::optional<EarlierRuns> earlier_runs;
  if (earlier != nullptr)
    earlier_runs.emplace(EarlierRuns{earlier->input.animation, earlier->segments});
  std::vector<Segment> segments =
      build_segments(input, count, crew, earlier_runs ? &*earlier_runs : nullptr);
  stop_if_asked(stop);

  // The step to simulate from: the first one at which the walkers read anything else than in
  // the earlier run. Before it they take the same steps, made again from that run's moves.
  std::uint64_t from = 0;
  if (earlier != nullptr) {
    const std::uint64_t differs =
        first_difference(earlier->input, earlier->segments, input, segments, count);
    from = differs >= count ? count : differs <= first_moving_step(input.walkers) ? 0 : differs;
  }
  std::vector<Trail> trails(input.walkers.size());
  for (std::size_t w = 0; w < input.walkers.size(); ++w) {
    Walker& walker = input.walkers[w];
    if (count <= walker.start_step) continue;
    walker.character.steps.reserve(walker.character.steps.size() + (count - walker.start_step));
    trails[w].moves.reserve(count - walker.start_step);
    trails[w].positions.reserve(count - walker.start_step);
  }
  const std::size_t used = std::min(threads, input.walkers.size());
  if (from > 0) {
    auto replay = [&](std::size_t w) {
      Walker& walker = input.walkers[w];
      if (from <= walker.start_step) return;
      const Moves& done = earlier->moves[w];
      const std::uint64_t taken = from - walker.start_step;
      trails[w].moves.assign(done.begin(), done.begin() + static_cast<std::ptrdiff_t>(taken));
      for (std::uint64_t j = 0; j < taken; ++j) {
        record_step(walker.character, step_of(done[j]), step_time(input.step, j), input.scale);
        trails[w].positions.push_back(walker.character.steps.back().position);
      }
      // The facing the earlier run had on entry to the next step, or at its end.
      walker.automaton.facing =
          from < count ? (step_of(done[taken]).faces_positive_x ? 0 : 1) : earlier->final_facing[w];
    };
    // Each walker on its own: thread t replays walkers t, t + crew size, ...
    crew.run([&](std::size_t t) {
      for (std::size_t w = t; w < input.walkers.size(); w += crew.size()) replay(w);
    });
    stop_if_asked(stop);
  }

  if (from < count) {
    if (used <= 1) {
      std::vector<Walker*> all;
      std::vector<Trail*> all_trails;
      for (std::size_t w = 0; w < input.walkers.size(); ++w) {
        all.push_back(&input.walkers[w]);
        all_trails.push_back(&trails[w]);
      }
      WalkerContext context;
      context.stop = stop;
      simulate_walkers(input, segments, all, all_trails, from, count, context);
    } else {
      // The programs are prepared for every step once, by the threads that have no walkers to
      // move, ahead of those that move them: they only evaluate the cells their walkers read.
      PreparedTrack prepared(input, segments, std::max(from, first_moving_step(input.walkers)),
                             count, crew);
      stop_if_asked(stop);
      simulate_in_parallel(input, segments, prepared, input.walkers, trails, from, count, crew,
                           used);
      stop_if_asked(stop);
    }
  }

  // Goals and camera from the positions after each step: on the crew, each walker's first step
  // near each goal, and beside them the camera in step order from the sums of the positions in
  // walker order, as its target needs them.
  const std::size_t walker_count = input.walkers.size();
  auto position = [&](std::size_t w, std::uint64_t i) {
    const Walker& walker = input.walkers[w];
    return i >= walker.start_step ? trails[w].positions[i - walker.start_step] : start_positions[w];
  };
  std::vector<std::vector<std::uint64_t>> first_near(
      walker_count, std::vector<std::uint64_t>(out.goals.size(), UINT64_MAX));
  // A walker moves at most one cell a step along each axis, so that from d away from a goal it
  // cannot come near it within (d - 0.04) scale / sqrt 2 steps: the scan jumps over a little
  // fewer than those (leaving room for rounding) and looks only at the steps between.
  const float steps_per_unit = input.scale / 1.5f;
  auto scan = [&](std::size_t w, std::size_t g) {
    const GoalState& goal = out.goals[g];
    for (std::uint64_t i = 0; i < count;) {
      const Vec2 p = position(w, i);
      if (reaches(p, goal)) {
        first_near[w][g] = i;
        return;
      }
      const float away = std::sqrt(length_squared(p - goal.position)) - 0.04f;
      const float jump = away * steps_per_unit;
      i += jump >= 2.0f && jump < 1e9f ? static_cast<std::uint64_t>(jump) : 1;
    }
  };
  // Thread 0 follows the camera meanwhile, then scans goals too.
  const std::size_t scans = walker_count * out.goals.size();
  std::atomic<std::size_t> next_scan{0};
  out.camera_path.resize(count);
  crew.run([&](std::size_t t) {
    if (t == 0) {
      DampedCamera camera(input);
      for (std::uint64_t i = 0; i < count; ++i) {
        Vec2 sum;
        for (std::size_t w = 0; w < walker_count; ++w) sum += position(w, i);
        out.camera_path[i] = camera.step(i, camera_target(sum, walker_count));
      }
    }
    for (std::size_t k = next_scan.fetch_add(1, std::memory_order_relaxed); k < scans;
         k = next_scan.fetch_add(1, std::memory_order_relaxed)) {
      scan(k / out.goals.size(), k % out.goals.size());
    }
  });
  stop_if_asked(stop);
  for (std::size_t g = 0; g < out.goals.size(); ++g) {
    std::uint64_t first = UINT64_MAX;
    for (std::size_t w = 0; w < walker_count; ++w) first = std::min(first, first_near[w][g]);
    if (first != UINT64_MAX) out.goals[g].reached = step_time(input.step, first);
  }

  ResumablePrecomputation result;
  if (keep_history) {
    auto history = std::make_shared<PrecomputeHistory>();
    for (Segment& seg : segments) seg.sources.clear();  // they point into this run's script
    history->segments = std::move(segments);
    for (Trail& trail : trails) history->moves.push_back(std::move(trail.moves));
    for (const Walker& w : input.walkers) history->final_facing.push_back(w.automaton.facing);
    history->first_simulated = from;
    out.walkers = std::move(input.walkers);
    history->input = std::move(input);
    history->input.walkers = std::move(started_as);
    result.history = std::move(history);
  } else {
    out.walkers = std::move(input.walkers);
  }
  result.result = std::move(out);
  return result;
}

}  // namespace

std::vector<Walker> reset_walkers(const std::vector<Walker>& walkers) {
  std::vector<Walker> fresh;
  fresh.reserve(walkers.size());
  for (const Walker& w : walkers) {
    fresh.push_back(Walker{fresh_character(w.position), w.position, w.start_step,
                           AutomatonState{0, w.automaton.invert, w.automaton.threshold}});
  }
  return fresh;
}

Precomputation precompute_timeline(PrecomputeInput input, std::size_t threads,
                                   std::stop_token stop) {
  return run_precomputation(std::move(input), nullptr, threads, false, stop).result;
}

ResumablePrecomputation precompute_timeline_resuming(
    PrecomputeInput input, std::shared_ptr<const PrecomputeHistory> earlier, std::size_t threads,
    std::stop_token stop) {
  return run_precomputation(std::move(input), earlier.get(), threads, true, stop);
}

std::uint64_t first_simulated_step(const PrecomputeHistory& history) {
  return history.first_simulated;
}

}  // namespace glint
