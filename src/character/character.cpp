/*
 * Turns walker-rule steps into character state and computes leg poses from that state. record_step
 * is called once per simulation step, in time order: it moves the grid position, smooths the
 * heading, advances the gait phase and stride clock, and appends a StepRecord snapshot. gait_pose
 * reads only a record and a time, so any past record can be posed again later. Stride lengths for
 * the nine rule moves are built once into a table.
 */
#include "character/character.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace glint {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float half_pi = pi / 2.0f;
// The stride time of gait_pose, in nanoseconds.
constexpr float stride_nanos = 2e8f;

// The sum is taken in 64 bits and then clamped, so INT32_MAX + 1 stays INT32_MAX instead of
// wrapping.
std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  if (sum > std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  if (sum < std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(sum);
}

Vec2 normalised_move(std::int32_t dx, std::int32_t dy) {
  // A zero move maps to (1, 0) so that the length used by stride_for is never zero.
  if (dx == 0 && dy == 0) return {1.0f, 0.0f};
  const Vec2 g{static_cast<float>(dx), static_cast<float>(dy)};
  const float length = std::sqrt(g.x * g.x + g.y * g.y);
  return {g.x / length, g.y / length};
}

// Seconds to whole nanoseconds, to nearest with ties to even. The product is exact in double
// precision for every float input.
Duration nanos_nearest_even(float seconds) {
  if (!(seconds > 0.0f)) return Duration::zero();
  const double nanos = std::nearbyint(static_cast<double>(seconds) * 1e9);
  // The double literal rounds to 2^64, so any count that would not fit in 64 bits saturates.
  if (nanos >= 18446744073709551615.0) return Duration::max();
  return Duration::from_nanos(static_cast<std::uint64_t>(nanos));
}

Duration stride_for(Vec2 g) {
  const float length = std::sqrt(g.x * g.x + g.y * g.y);
  // For a unit move, 0.2f is slightly above 0.2, so the result is 200,000,002.98 ns, which rounds
  // to 200,000,003.
  return nanos_nearest_even(0.2f / length);
}

Vec2 lerp(Vec2 x, Vec2 y, float f) { return x * (1.0f - f) + y * f; }

// Rotation of the body's up direction by angle a.
Vec2 normal_of(float a) { return {-std::sin(a), std::cos(a)}; }

float stride_fraction(Duration elapsed) {
  // This is the fraction of the fixed 0.2 s stride, not the per-move stride, capped at 1; for
  // example, 100 ms gives 0.5.
  return std::min(1.0f, static_cast<float>(elapsed.as_nanos()) / stride_nanos);
}

// For b in [0, 1] the fmod keeps the angle in [0, pi), so the sway is never negative.
float walk_sway(float b) { return std::sin(std::fmod(0.31415927f + b * pi, pi)); }

struct FallShape {
  float k;      // 1 - e^-E: how far the fall has gone
  float w;      // the dangling wobble, signed by the half
  float angle;  // the tilted body angle
  Vec2 up;
};

FallShape fall_shape(float a, float elapsed_secs, float s, float size) {
  // k climbs from 0 towards 1, reaching about 0.632 after 1 s. The wobble w oscillates at 5 rad/s,
  // and the rear half's s = -1 flips its sign.
  const float k = 1.0f - std::exp(-elapsed_secs);
  const float w = s * std::sin(5.0f * elapsed_secs);
  const float tilted = a + (0.1f * w + 0.3f * k) * s;
  return {k, w, tilted, normal_of(tilted) * (0.2f * size)};
}

}  // namespace

std::int32_t saturating_i32(float value) {
  // NaN is handled first, because comparisons with it are false and the cast would be undefined.
  if (std::isnan(value)) return 0;
  // 2147483648.0f is 2^31, the first float above INT32_MAX; anything in between is truncated
  // towards zero by the cast.
  if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

Character fresh_character(Vec2 start) {
  Character c;
  c.grid_position = {saturating_i32(start.x * start_grid_scale),
                     saturating_i32(start.y * start_grid_scale)};
  return c;
}

Duration stride_duration(std::int32_t dx, std::int32_t dy) {
  return stride_for(normalised_move(dx, dy));
}

namespace {

// The normalised move and the stride of each move the walker rule makes, (dx, dy) in {-1, 0, 1}
// squared at (dx + 1) + 3 (dy + 1): worked out once by the same functions.
struct Move {
  Vec2 direction;
  Duration stride;
};
const std::array<Move, 9>& rule_moves() {
  // The function-local static is filled on the first call. Index example: (dx, dy) = (1, -1) gives
  // 2 + 3 * 0 = 2.
  static const std::array<Move, 9> moves = [] {
    std::array<Move, 9> m{};
    for (std::int32_t dy = -1; dy <= 1; ++dy) {
      for (std::int32_t dx = -1; dx <= 1; ++dx) {
        const Vec2 g = normalised_move(dx, dy);
        m[static_cast<std::size_t>((dx + 1) + 3 * (dy + 1))] = {g, stride_for(g)};
      }
    }
    return m;
  }();
  return moves;
}

Move move_of(std::int32_t dx, std::int32_t dy) {
  if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) {
    return rule_moves()[static_cast<std::size_t>((dx + 1) + 3 * (dy + 1))];
  }
  // Moves outside {-1, 0, 1} are worked out directly by the same two functions the table uses.
  const Vec2 g = normalised_move(dx, dy);
  return {g, stride_for(g)};
}

}  // namespace

void record_step(Character& c, const AutomatonStep& step, Duration t, float scale) {
  c.grid_position = {saturating_add(c.grid_position.x, step.dx),
                     saturating_add(c.grid_position.y, step.dy)};
  const auto [g, stride] = move_of(step.dx, step.dy);
  // This is exponential smoothing: with a constant direction g, the heading settles where h = (h +
  // 0.030927777 g) * 0.97, that is at about 1.0 * g.
  c.heading = (c.heading + g * 0.030927777f) * 0.97f;
  const Vec2 position{static_cast<float>(c.grid_position.x) / scale,
                      static_cast<float>(c.grid_position.y) / scale};

  using Kind = GaitPhase::Kind;
  switch (step.kind) {
    case StepKind::Walk:
    case StepKind::Diagonal:
      // Starting a walk from standing or falling plants both feet at the new position and restarts
      // the stride clock.
      if (c.phase.kind == Kind::Idle || c.phase.kind == Kind::Falling) {
        c.phase = GaitPhase::walking();
        c.last_step_time = t;
        c.feet = {position, position};
        c.stepping_leg = false;
      } else {
        c.phase = GaitPhase::walking();
        // A new stride begins only once more than this move's stride has passed: the old planted
        // foot becomes feet[1] and the stepping leg alternates. Duration subtraction saturates, so
        // an earlier t counts as zero.
        if (t - c.last_step_time > stride) {
          c.last_step_time = t;
          c.feet = {position, c.feet[0]};
          c.stepping_leg = !c.stepping_leg;
        }
      }
      break;
    case StepKind::Rise:
    case StepKind::Stand:
      c.phase = GaitPhase::idle();
      break;
    case StepKind::Fall:
      switch (c.phase.kind) {
        case Kind::Idle:
          c.phase = GaitPhase::falling();
          c.last_step_time = t;
          break;
        // Falling out of a walk keeps the fall's start in phase.since, while last_step_time still
        // marks the last stride; gait_pose uses both to blend the feet.
        case Kind::Walking:
          c.phase = GaitPhase::falling_since(t);
          break;
        case Kind::Falling:
          break;
        case Kind::FallingSince:
          // After more than two strides of falling, the record switches to a plain fall timed from
          // the fall's start.
          if (t - c.phase.since > stride * 2) {
            c.last_step_time = c.phase.since;
            c.phase = GaitPhase::falling();
          }
          break;
      }
      break;
  }

  const float h = std::atan2(c.heading.y, c.heading.x);
  float angle = h;
  // When facing -x, the angle is folded into [-pi/2, pi/2) for a mirrored drawing: a heading of pi
  // gives fmod(pi/2, pi) - pi/2 = 0.
  if (!step.faces_positive_x) {
    float a = std::fmod(h - half_pi, pi);
    if (a < 0.0f) a += pi;
    angle = a - half_pi;
  }
  c.steps.push_back(StepRecord{position, c.last_step_time, c.feet, c.stepping_leg, c.phase, angle,
                               step.faces_positive_x});
}

LegPose gait_pose(const StepRecord& r, Duration t, bool rear, float size) {
  const float s = rear ? -1.0f : 1.0f;
  const Vec2 p = r.position;
  const float a = r.angle;
  LegPose pose{{p, p}, a, 0.0f, r.faces_positive_x};

  using Kind = GaitPhase::Kind;
  switch (r.phase.kind) {
    case Kind::Idle:
      break;
    case Kind::Walking: {
      const float b = stride_fraction(t - r.last_step_time);
      // The swinging foot moves from feet[1] to the body position and is lifted along the body
      // normal by 0.4 * size * sin(b * pi), which peaks at b = 0.5 and lands at b = 1.
      const Vec2 swing = lerp(r.feet[1], p, b) + normal_of(a) * (0.4f * size * std::sin(b * pi));
      pose.feet = r.stepping_leg ? std::array<Vec2, 2>{r.feet[0], swing}
                                 : std::array<Vec2, 2>{swing, r.feet[0]};
      pose.sway = walk_sway(b);
      break;
    }
    case Kind::Falling: {
      const FallShape f = fall_shape(a, (t - r.last_step_time).as_secs_f32(), s, size);
      // As k grows, both feet rise along the tilted up direction, and the wobble pushes them apart
      // with weights -0.5 and +1.5.
      pose.feet = {p + f.up * (f.k + 0.5f - 0.5f * f.w), p + f.up * (f.k + 0.5f + 1.5f * f.w)};
      pose.sway = f.w;
      pose.angle = f.angle;
      break;
    }
    case Kind::FallingSince: {
      const Duration since_fall = t - r.phase.since;
      const FallShape f = fall_shape(a, since_fall.as_secs_f32(), s, size);
      const Vec2 fall0 = p + f.up * (f.k + 0.5f - 0.5f * f.w);
      const Vec2 fall1 = p + f.up * (f.k + 0.5f + 1.5f * f.w);
      const float bw = stride_fraction(t - r.last_step_time);
      const float u = stride_fraction(since_fall);
      const Vec2 n = normal_of(f.angle);
      const Vec2 lift_w = n * (0.4f * size * std::sin(bw * pi));
      const Vec2 lift_u = n * (0.4f * size * std::sin(u * pi));
      const float sway_w = walk_sway(bw);
      if (r.stepping_leg) {
        // Each foot eases from its walking spot to its fall spot: feet[1] by the fraction since
        // the last stride, feet[0] by the fraction since the fall began. The sway fades from
        // walking to wobble as k grows.
        pose.feet = {lerp(r.feet[1], fall1 + lift_w, bw), lerp(r.feet[0], fall0 + lift_u, u)};
        pose.sway = f.k * f.w + (1.0f - f.k) * sway_w;
      } else {
        pose.feet = {lerp(r.feet[1], fall0 + lift_w, bw), lerp(r.feet[0], fall1 + lift_u, u)};
        pose.sway = f.w + (1.0f - f.k) * sway_w;
      }
      pose.angle = f.angle;
      break;
    }
  }
  return pose;
}

}  // namespace glint
