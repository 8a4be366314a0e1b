/*
 * Poses a character at a time t from its step records, then places seven bones over the model's
 * bind positions. pose_of picks the record for t as the front half and a record about 0.35 s older
 * as the rear half, easing the rear in while too few records exist. skeleton_bones then offsets
 * each bind position by the relevant foot position, mirrored and rotated by that half's angle.
 * pose_at chains the two.
 */
#include "character/skeleton.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include "core/fatal.hpp"
#include "model/model_assets.hpp"
#include "model/model_loading.hpp"

namespace glint {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float quarter_pi = pi / 4.0f;
// 50/144 s in nanoseconds: the rear half's delay behind the front half.
constexpr std::uint64_t rear_delay_nanos = 347'222'222;
// The same as the 32-bit float that the record distance is computed from.
constexpr float rear_delay_nanos_f32 = 347'222'208.0f;

// Scale, mirror on x, then rotate.
Vec2 mirrored(float theta, float sigma, float size, Vec2 v) {
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  // The mirror flips x before the rotation; for example, theta = 0, sigma = -1 and v = (1, 2) give
  // (-size, 2 * size).
  return Vec2{sigma * v.x * c - v.y * s, sigma * v.x * s + v.y * c} * size;
}

Vec2 rotated(float h, Vec2 v) {
  const float c = std::cos(h);
  const float s = std::sin(h);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Vec2 mid(const std::array<Vec2, 2>& feet) { return (feet[0] + feet[1]) / 2.0f; }

// Truncation of a float to an unsigned count, saturating; NaN and negatives give 0.
std::uint64_t saturating_count(float value) {
  if (!(value > 0.0f)) return 0;
  // The float literal is 2^64, so any count that would not fit in 64 bits saturates.
  if (value >= 18446744073709551616.0f) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

}  // namespace

BindPositions load_character_bind_positions() {
  const model::BindPositions loaded = model::load_bind_positions(model::assets::character());
  BindPositions positions;
  // Only the x and y of each bind translation are kept.
  for (std::size_t j = 0; j < bone_count; ++j) positions[j] = {loaded[j][0], loaded[j][1]};
  return positions;
}

Bones skeleton_bones(const Pose& pose, float size, const BindPositions& b) {
  const float f = pose.front.angle;
  const float r = pose.rear.angle;
  // When the rear replays an older record, its bone angle is pulled 80% towards the front's angle.
  const float rb = pose.rear_follows ? 0.2f * r + 0.8f * f : r;
  const float mf = pose.front.faces_positive_x ? 1.0f : -1.0f;
  const float mr = pose.rear.faces_positive_x ? 1.0f : -1.0f;
  const auto& front = pose.front.feet;
  const auto& rear = pose.rear.feet;

  const Vec2 tail_offset = b[2] + Vec2{-0.83849f, 1.01327f};
  const Vec2 head_rest{0.522637f, 1.40851f};
  // The head's rest offset turns with the front sway: a sway of 1 gives no turn, and a sway of 0
  // turns it by -0.1 rad.
  const Vec2 head = mid(front) + mirrored(f, mf, size, b[4]) +
                    mirrored(f, mf, size, rotated(0.1f * pose.front.sway - 0.1f, head_rest));
  // Bones follow the BindPositions order, and the root stays at the origin. The right back foot
  // uses rear[1] and the left back foot rear[0]; the right front foot uses front[0] and the left
  // front foot front[1].
  return Bones{
      Bone{{0.0f, 0.0f}, 0.0f, 1.0f},
      Bone{rear[1] + mirrored(rb, mr, size, b[1]), rb, mr},
      Bone{mid(rear) + mirrored(r, mr, size, tail_offset), r + 0.1f * pose.rear.sway, mr},
      Bone{front[0] + mirrored(f, mf, size, b[3]), f, mf},
      Bone{head, f - 0.1f * pose.front.sway, mf},
      Bone{front[1] + mirrored(f, mf, size, b[5]), f, mf},
      Bone{rear[0] + mirrored(rb, mr, size, b[6]), rb, mr},
  };
}

Pose pose_of(const Character& character, Duration t, Duration step) {
  if (step == Duration::zero()) fatal("The simulation step must not be zero!");
  const auto& records = character.steps;
  const std::uint64_t count = records.size();
  // The number of whole steps up to t: t = 50 ms with step = 10 ms gives 5, which is then capped
  // at the record count.
  const std::uint64_t idx = t.as_nanos() / step.as_nanos();
  const std::uint64_t m = std::min(idx, count);
  // The rear's lag in records: with step = 10 ms, 347222208 / 1e7 = 34.72, which truncates to 34.
  const std::uint64_t n =
      saturating_count(rear_delay_nanos_f32 / static_cast<float>(step.as_nanos()));
  if (n == 0) fatal("The simulation step must be shorter than the rear half's delay!");
  const float size = character.size;

  if (m == 0) {
    // Here idx is 0 or there are no records, so this is the first record's position or the origin.
    const Vec2 p = count > 0 ? records[std::min(idx, count - 1)].position : Vec2{};
    return Pose{LegPose{{p, p}, -quarter_pi, 0.0f, true}, LegPose{{p, p}, quarter_pi, 0.0f, true},
                false};
  }
  Pose pose;
  // The front uses record m - 1, the last record taken at or before t.
  pose.front = gait_pose(records[m - 1], t, false, size);
  if (m > n) {
    // The rear uses the record n steps older, timed rear_delay_nanos behind t; the subtraction
    // stops at zero.
    pose.rear = gait_pose(records[m - n], t - Duration::from_nanos(rear_delay_nanos), true, size);
    pose.rear_follows = true;
  } else {
    pose.rear = gait_pose(records[0], Duration::zero(), true, size);
    // Until n records exist, the rear holds the first record's pose at time zero. Its angle eases
    // linearly from pi/4: with m = 17 and n = 34 it is halfway.
    const float eased = static_cast<float>(m) / static_cast<float>(n);
    pose.rear.angle = eased * pose.rear.angle + (1.0f - eased) * quarter_pi;
    pose.rear_follows = false;
  }
  return pose;
}

Bones pose_at(const Character& character, Duration t, Duration step, const BindPositions& bind) {
  return skeleton_bones(pose_of(character, t, step), character.size, bind);
}

}  // namespace glint
