#pragma once

// The tools for composing the script section by section: the builder, a simulation of what is
// composed so far under the application's boot conditions, and the placing of goals where the
// walkers will be at the moment the arrangement wants them reached.

#include <cstdint>
#include <vector>

#include "script_builder.hpp"
#include "simulation/precomputation.hpp"

namespace glint::tools {

struct GoalReach {
  ShaderFunction unlocks = ShaderFunction::Add;
  Duration reached;
  Vec2 position;
};

class Composer {
 public:
  ScriptBuilder b;

  // The whole-track simulation of the script as composed so far, up to tick `until`.
  const Precomputation& simulate(std::uint32_t until);
  // The walkers' mean position at time `seconds` in the last simulation.
  Vec2 mean_position(double seconds) const;
  // Walker w's position at time `seconds` in the last simulation.
  Vec2 position(std::size_t w, double seconds) const;

  // Adds the goal that unlocks `kind` where one of the walkers will be at `target_seconds`, so
  // that its first reach in the simulation falls as close as it can to that time and after
  // every goal placed before. Simulates up to `simulate_until` first.
  // Returns false, after saying why, when no walker comes near enough to the target.
  bool place_goal(ShaderFunction kind, double target_seconds, std::uint32_t simulate_until);

  // Aborts unless the last simulation reaches every goal exactly when it was placed to be
  // reached: nothing composed later may have changed the walkers' way before then.
  void check_reaches() const;

  const std::vector<GoalReach>& reaches() const { return reaches_; }
  const Precomputation& last() const { return last_; }

 private:
  Precomputation last_;
  std::uint64_t simulated_version_ = ~std::uint64_t{0};
  std::uint32_t simulated_until_ = 0;
  std::vector<GoalReach> reaches_;
};

// The position of walker w after simulation step i (its start position before it starts).
Vec2 walker_position(const Walker& w, std::uint64_t step);

}  // namespace glint::tools
