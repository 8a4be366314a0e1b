#include "simulation/precomputation.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

#include "simulation/camera_and_goals.hpp"
#include "simulation/crew.hpp"
#include "simulation/parallel_schedule.hpp"
#include "simulation/prepared_track.hpp"
#include "simulation/segments.hpp"
#include "simulation/walker_steps.hpp"

namespace glint {

using simulation::Crew;
using simulation::EarlierRuns;
using simulation::first_moving_step;
using simulation::Moves;
using simulation::PreparedTrack;
using simulation::Segment;
using simulation::simulate_in_parallel;
using simulation::simulate_walkers;
using simulation::step_of;
using simulation::stop_if_asked;
using simulation::Trail;
using simulation::WalkerContext;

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
