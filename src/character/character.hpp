#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "automaton/automaton.hpp"
#include "core/duration.hpp"
#include "core/vec2.hpp"

namespace glint {

// Where the gait is: standing, in a walk, falling, or falling out of a walk that began at `since`.
struct GaitPhase {
  enum class Kind : std::uint8_t { Idle, Walking, Falling, FallingSince };

  Kind kind = Kind::Idle;
  Duration since{};  // only for FallingSince: when the fall began

  static constexpr GaitPhase idle() { return {Kind::Idle, {}}; }
  static constexpr GaitPhase walking() { return {Kind::Walking, {}}; }
  static constexpr GaitPhase falling() { return {Kind::Falling, {}}; }
  static constexpr GaitPhase falling_since(Duration t) { return {Kind::FallingSince, t}; }

  bool operator==(const GaitPhase&) const = default;
};

struct GridPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;

  bool operator==(const GridPosition&) const = default;
};

// The state of one simulated step, enough to pose the character at any later time.
struct StepRecord {
  Vec2 position;  // grid position / scale after the step
  Duration last_step_time;
  std::array<Vec2, 2> feet;
  bool stepping_leg = false;
  GaitPhase phase;
  float angle = 0.0f;  // body angle, radians
  bool faces_positive_x = true;

  bool operator==(const StepRecord&) const = default;
};

inline constexpr float character_size = 0.025f;
// Grid cells per scene unit of a walker's start position.
inline constexpr float start_grid_scale = 1080.0f;

struct Character {
  std::vector<StepRecord> steps;
  Duration last_step_time;    // when the last stride (or fall) began
  std::array<Vec2, 2> feet;   // [0] the planted foot, [1] the foot before it
  bool stepping_leg = false;  // inverted on every stride
  GaitPhase phase;
  Vec2 heading;  // smoothed direction of travel
  GridPosition grid_position;
  float size = character_size;

  bool operator==(const Character&) const = default;
};

// A character standing at `start` (scene units) with no steps: grid position start * 1080, each
// component truncated to a signed 32-bit integer (saturating, NaN gives 0).
Character fresh_character(Vec2 start);

// Truncation towards zero of a float to a signed 32-bit integer, saturating at the limits; NaN
// gives 0.
std::int32_t saturating_i32(float value);

// The pose of the front or the rear half of the body.
struct LegPose {
  std::array<Vec2, 2> feet;
  float angle = 0.0f;
  float sway = 0.0f;
  bool faces_positive_x = true;  // drawn mirrored when false

  bool operator==(const LegPose&) const = default;
};

// The length of one stride for a move (dx, dy): 0.2 s over the length of the normalised move, to
// the nearest nanosecond (200,000,003 ns for a unit move).
Duration stride_duration(std::int32_t dx, std::int32_t dy);

// Applies one automaton step taken at `t` (since the walker started) to the character and
// appends its record.
void record_step(Character& character, const AutomatonStep& step, Duration t, float scale);

// The pose of one half of the body for `record` at time `t` (since the walker started).
LegPose gait_pose(const StepRecord& record, Duration t, bool rear, float size);

}  // namespace glint
