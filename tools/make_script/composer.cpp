/*
 * Simulates the script composed so far under the application's boot conditions and places goals
 * where a walker will be at a wanted moment. Composer keeps the last simulation and reruns it only
 * when the builder's version changes or a later horizon is asked for. place_goal simulates,
 * searches walker positions near the target for the one whose first reach lands closest to it,
 * adds the goal and records when it is reached. check_reaches then compares a later simulation
 * against those records in placement order.
 */
#include "composer.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "arrangement/arrangement.hpp"
#include "boot_conditions.hpp"
#include "nodes/graph/elements/node_kinds.hpp"
#include "simulation/camera_and_goals.hpp"

namespace glint::tools {

// Before the walker starts, or when it has no recorded steps, this is the grid centre of a fresh
// character at its start position; past its last step it stays on that last one.
Vec2 walker_position(const Walker& w, std::uint64_t step) {
  if (step < w.start_step || w.character.steps.empty()) {
    return grid_centre(fresh_character(w.position), boot_scale);
  }
  const std::uint64_t k =
      std::min<std::uint64_t>(step - w.start_step, w.character.steps.size() - 1);
  return w.character.steps[k].position;
}

namespace {

// Truncates: 1.0 s over a 6,944,444 ns step is 144.00001, so step 144.
std::uint64_t step_at(double seconds) {
  return static_cast<std::uint64_t>(seconds * 1e9 / static_cast<double>(boot_step.as_nanos()));
}

// The first step at which some walker comes strictly within the reach distance of p, if any
// does within the steps simulated.
std::optional<std::uint64_t> first_reach(const Precomputation& p, Vec2 goal) {
  // Only steps that have a camera-path entry are searched.
  const std::uint64_t count = p.camera_path.size();
  for (std::uint64_t i = 0; i < count; ++i) {
    for (const Walker& w : p.walkers) {
      if (length_squared(walker_position(w, i) - goal) < goal_reach_squared) return i;
    }
  }
  return std::nullopt;
}

}  // namespace

const Precomputation& Composer::simulate(std::uint32_t until) {
  // The version starts at all ones, so the first call always simulates.
  if (b.version() == simulated_version_ && until <= simulated_until_) return last_;
  simulated_version_ = b.version();
  simulated_until_ = until;
  // Ticks are 250 ms each: until = 8 gives 2 s.
  const Duration total = Duration::from_nanos(std::uint64_t{until} * 250'000'000);
  last_ = precompute_timeline(boot_input(b.script(), total));
  return last_;
}

Vec2 Composer::position(std::size_t w, double seconds) const {
  return walker_position(last_.walkers.at(w), step_at(seconds));
}

Vec2 Composer::mean_position(double seconds) const {
  Vec2 sum;
  for (std::size_t w = 0; w < last_.walkers.size(); ++w) sum += position(w, seconds);
  return sum / static_cast<float>(last_.walkers.size());
}

bool Composer::place_goal(ShaderFunction kind, double target_seconds,
                          std::uint32_t simulate_until) {
  simulate(simulate_until);
  const std::uint64_t target = step_at(target_seconds);
  // A new goal must be reached strictly after the step of the last recorded reach, or after step 0
  // when there is none.
  const std::uint64_t after = reaches_.empty() ? 0 : step_at(reaches_.back().reached.as_secs_f64());
  // Candidates: every walker's positions over the second after the target; a goal there is
  // reached a little earlier, as the first walker comes within reach.
  std::optional<Vec2> best;
  std::uint64_t best_reach = 0;
  double best_error = std::numeric_limits<double>::max();
  for (std::size_t w = 0; w < last_.walkers.size(); ++w) {
    // Every second step over 144 steps, one second at the boot step.
    for (std::uint64_t i = target; i < target + 144 && i < last_.camera_path.size(); i += 2) {
      const Vec2 candidate = walker_position(last_.walkers[w], i);
      const std::optional<std::uint64_t> reach = first_reach(last_, candidate);
      if (!reach || *reach <= after) continue;
      const double error = std::fabs(static_cast<double>(*reach) - static_cast<double>(target));
      if (error < best_error) {
        best_error = error;
        best = candidate;
        best_reach = *reach;
      }
    }
  }
  // 14 steps is about 0.1 s of tolerance.
  if (!best || best_error > 14.0) {
    std::fprintf(stderr, "make_script: no place for the goal of %s near %.2f s; walkers there:\n",
                 std::string(display_name(kind)).c_str(), target_seconds);
    for (std::size_t w = 0; w < last_.walkers.size(); ++w) {
      const Vec2 p = position(w, target_seconds);
      std::fprintf(stderr, "  walker %zu at (%.3f, %.3f)\n", w, p.x, p.y);
    }
    return false;
  }
  b.goal(*best, kind);
  reaches_.push_back(GoalReach{kind, step_time(boot_step, best_reach), *best});
  return true;
}

void Composer::check_reaches() const {
  for (std::size_t g = 0; g < reaches_.size(); ++g) {
    // Goals are matched by index, so the g-th simulated goal must be the g-th placed; at() throws
    // if the simulation has fewer.
    const std::optional<Duration> got = last_.goals.at(g).reached;
    if (!got || *got != reaches_[g].reached) {
      std::fprintf(stderr, "make_script: the goal of %s moved from %.3f s to %.3f s\n",
                   std::string(display_name(reaches_[g].unlocks)).c_str(),
                   reaches_[g].reached.as_secs_f64(), got ? got->as_secs_f64() : -1.0);
      std::exit(1);
    }
  }
}

}  // namespace glint::tools
