#pragma once

// The conditions under which the application simulates its script: six walkers at (0.25, 0.75)
// that start at step 4104 (just under 28.5 s) and differ only in their threshold, a step of
// 1/144 s, the camera held at the origin through the intro, 1080 grid cells per scene unit.

#include <array>
#include <vector>

#include "simulation/precomputation.hpp"

namespace glint::tools {

inline constexpr Duration boot_step = Duration::from_nanos(6'944'444);
inline constexpr std::uint64_t boot_start_step = 4104;
inline constexpr std::uint64_t boot_hold_steps = 3673;  // ceil(25.5 s / step)
inline constexpr float boot_scale = 1080.0f;
inline constexpr Vec2 boot_start_position{0.25f, 0.75f};
inline constexpr std::array<std::uint8_t, 6> boot_thresholds{64, 128, 32, 96, 160, 192};

inline std::vector<Walker> boot_walkers() {
  std::vector<Walker> walkers;
  for (std::uint8_t threshold : boot_thresholds) {
    walkers.push_back(Walker{fresh_character(boot_start_position), boot_start_position,
                             boot_start_step, AutomatonState{0, true, threshold}});
  }
  return walkers;
}

inline PrecomputeInput boot_input(AnimatedGraph script, Duration total) {
  return PrecomputeInput{reset_walkers(boot_walkers()),
                         std::move(script),
                         boot_step,
                         Vec2{0.0f, 0.0f},
                         boot_hold_steps,
                         boot_scale,
                         total};
}

}  // namespace glint::tools
