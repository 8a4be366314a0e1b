/*
 * Exercises how a character's record history becomes bones. For a query time, pose_of picks the
 * record behind the front half, plus an older record that the rear half replays after a fixed
 * delay, and asks gait_pose for each. skeleton_bones places seven bones from the two leg poses,
 * the size and the bind offsets, and pose_at combines both steps. The tests build histories with
 * walked and check each half against gait_pose on the record they expect.
 */
#include "character/skeleton.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "character/support/bind_positions.hpp"

namespace glint {
namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr Duration sim_step = Duration::from_nanos(6'944'444);
// Exactly 22 ns longer than 50 steps (347,222,200 ns), so at any time the rear reads the record 50
// places behind the front's.
constexpr Duration rear_delay = Duration::from_nanos(347'222'222);

using testing::model_bind;

void expect_near(Vec2 got, Vec2 want, float tolerance = 1e-6f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
}

// A character that walked towards +x for `count` simulation steps.
Character walked(std::size_t count) {
  Character c = fresh_character({0.25f, 0.75f});
  for (std::size_t i = 0; i < count; ++i) {
    record_step(c, {1, 0, StepKind::Walk, true}, sim_step * i, 1080.0f);
  }
  return c;
}

TEST(Skeleton, RestingPoseWithoutRecords) {
  const Character c = fresh_character({0.25f, 0.75f});
  for (Duration t : {Duration::zero(), Duration::from_secs(3)}) {
    // With no records the bones are the same at 0 s and at 3 s, so this resting pose does not
    // depend on time.
    const Bones bones = pose_at(c, t, sim_step, model_bind);
    EXPECT_EQ(bones[0], (Bone{{0.0f, 0.0f}, 0.0f, 1.0f}));
    for (std::size_t i : {1u, 2u, 6u}) {
      expect_near(bones[i].position, {0.0353553f, 0.0353553f});
      EXPECT_FLOAT_EQ(bones[i].angle, pi / 4.0f) << i;
    }
    for (std::size_t i : {3u, 5u}) {
      EXPECT_EQ(bones[i].position, (Vec2{0.0f, 0.0f}));
      EXPECT_FLOAT_EQ(bones[i].angle, -pi / 4.0f) << i;
    }
    expect_near(bones[4].position, {0.00139f, -0.00349f}, 1e-5f);
    EXPECT_FLOAT_EQ(bones[4].angle, -pi / 4.0f);
    for (const Bone& b : bones) EXPECT_EQ(b.mirror, 1.0f);
  }
}

TEST(Skeleton, RestingPoseBeforeTheFirstRecordStandsOnIt) {
  const Character c = walked(3);
  // At 100 ns no step interval has ended, so the resting pose stands on the first record's
  // position, with the front at -pi/4, the rear at pi/4 and the rear not following.
  const Pose pose = pose_of(c, Duration::from_nanos(100), sim_step);
  EXPECT_EQ(pose.front.feet[0], c.steps[0].position);
  EXPECT_EQ(pose.rear.feet[1], c.steps[0].position);
  EXPECT_EQ(pose.front.angle, -pi / 4.0f);
  EXPECT_EQ(pose.rear.angle, pi / 4.0f);
  EXPECT_FALSE(pose.rear_follows);
}

TEST(Skeleton, FrontHalfUsesThePreviousRecord) {
  const Character c = walked(40);
  for (std::uint64_t idx : {1u, 17u, 40u}) {
    // Any t in [idx * step, (idx + 1) * step) uses record idx - 1 at t itself; 6,944,443 ns is the
    // last nanosecond of the interval.
    for (Duration t : {sim_step * idx, sim_step * idx + Duration::from_nanos(6'944'443)}) {
      const Pose pose = pose_of(c, t, sim_step);
      EXPECT_EQ(pose.front, gait_pose(c.steps[idx - 1], t, false, c.size)) << idx;
    }
  }
}

TEST(Skeleton, RearEasesFromRestWhileYoung) {
  const Character c = walked(60);
  for (std::uint64_t m : {1u, 25u, 50u}) {
    const Duration t = sim_step * m;
    const Pose pose = pose_of(c, t, sim_step);
    // For steps 1 to 50 no record is old enough for the rear. It stands on the first record's pose
    // at time 0 and blends its angle from pi/4 towards that pose by m / 50, e.g. half way at m =
    // 25.
    const LegPose first = gait_pose(c.steps[0], Duration::zero(), true, c.size);
    EXPECT_EQ(pose.rear.feet, first.feet) << m;
    const float f = static_cast<float>(m) / 50.0f;
    EXPECT_FLOAT_EQ(pose.rear.angle, f * first.angle + (1.0f - f) * pi / 4.0f) << m;
    EXPECT_FALSE(pose.rear_follows);
  }
}

TEST(Skeleton, RearReplaysTheOlderRecordFromStep51) {
  const Character c = walked(120);
  for (std::uint64_t m : {51u, 90u, 120u}) {
    // At m = 51 plus 1000 ns, t - rear_delay is one step plus 978 ns, so the rear replays record 1
    // = m - 50 at that shifted time and reports that it follows.
    const Duration t = sim_step * m + Duration::from_nanos(1000);
    const Pose pose = pose_of(c, t, sim_step);
    EXPECT_TRUE(pose.rear_follows);
    EXPECT_EQ(pose.rear, gait_pose(c.steps[m - 50], t - rear_delay, true, c.size)) << m;
    EXPECT_EQ(pose.front, gait_pose(c.steps[m - 1], t, false, c.size)) << m;
  }
}

TEST(Skeleton, HalvesOfAFallTiltApart) {
  // A fall from rest: every record is Falling since time 0.
  Character c = fresh_character({0.25f, 0.75f});
  for (std::size_t i = 0; i < 120; ++i) {
    record_step(c, {0, -1, StepKind::Fall, true}, sim_step * i, 1080.0f);
  }
  const Duration t = sim_step * 100;
  const Pose pose = pose_of(c, t, sim_step);
  // Every record falls since time 0, so each half's elapsed time is its own query time: t for the
  // front and t - rear_delay for the rear.
  const float front_e = t.as_secs_f32();
  const float rear_e = (t - rear_delay).as_secs_f32();
  EXPECT_NEAR(
      pose.front.angle,
      c.steps[99].angle + 0.1f * std::sin(5.0f * front_e) + 0.3f * (1.0f - std::exp(-front_e)),
      1e-6f);
  EXPECT_NEAR(
      pose.rear.angle,
      c.steps[50].angle + 0.1f * std::sin(5.0f * rear_e) - 0.3f * (1.0f - std::exp(-rear_e)),
      1e-6f);
}

TEST(Skeleton, BeyondTheLastRecordTheStrideCompletes) {
  const Character c = walked(60);
  const Duration late = sim_step * 500;
  const Pose pose = pose_of(c, late, sim_step);
  EXPECT_EQ(pose.front, gait_pose(c.steps.back(), late, false, c.size));
  // With 60 records, past the end the front keeps the last record and the rear keeps record 10 =
  // 60 - 50, each taken at its own time, so both strides complete.
  EXPECT_EQ(pose.rear, gait_pose(c.steps[10], late - rear_delay, true, c.size));
}

TEST(Skeleton, BonesFollowTheFeetAndAngles) {
  Pose pose;
  pose.front = {{Vec2{1.0f, 2.0f}, Vec2{1.2f, 2.0f}}, 0.3f, 0.5f, true};
  pose.rear = {{Vec2{0.5f, 2.0f}, Vec2{0.7f, 2.0f}}, -0.2f, 0.25f, true};
  pose.rear_follows = true;
  const float size = 0.5f;
  const Bones bones = skeleton_bones(pose, size, model_bind);
  // The back half's blended angle weights the rear angle by 0.2 and the front angle by 0.8.
  const float rb = 0.2f * -0.2f + 0.8f * 0.3f;
  // Back feet: rear feet plus (2, 0) * size turned by the blended angle.
  expect_near(bones[1].position, Vec2{0.7f, 2.0f} + Vec2{std::cos(rb), std::sin(rb)} * 1.0f);
  expect_near(bones[6].position, Vec2{0.5f, 2.0f} + Vec2{std::cos(rb), std::sin(rb)} * 1.0f);
  EXPECT_FLOAT_EQ(bones[1].angle, rb);
  EXPECT_FLOAT_EQ(bones[6].angle, rb);
  // Tail: 2 * size from the middle of the rear feet along the rear half's own angle.
  expect_near(bones[2].position, Vec2{0.6f, 2.0f} + Vec2{std::cos(-0.2f), std::sin(-0.2f)});
  EXPECT_FLOAT_EQ(bones[2].angle, -0.2f + 0.025f);
  // Front feet have no bind offset.
  expect_near(bones[3].position, {1.0f, 2.0f});
  expect_near(bones[5].position, {1.2f, 2.0f});
  EXPECT_FLOAT_EQ(bones[4].angle, 0.3f - 0.05f);
  // The head swings its rest offset by 0.1 * sway - 0.1 = -0.05.
  const Vec2 rest{0.522637f, 1.40851f};
  const float h = -0.05f;
  const Vec2 swung{rest.x * std::cos(h) - rest.y * std::sin(h),
                   rest.x * std::sin(h) + rest.y * std::cos(h)};
  const Vec2 d = swung - rest;
  const Vec2 turned{d.x * std::cos(0.3f) - d.y * std::sin(0.3f),
                    d.x * std::sin(0.3f) + d.y * std::cos(0.3f)};
  expect_near(bones[4].position, Vec2{1.1f, 2.0f} + turned * size);
}

TEST(Skeleton, MirroredHalvesFlipTheBindOffsets) {
  Pose pose;
  pose.front = {{Vec2{0.0f, 0.0f}, Vec2{0.0f, 0.0f}}, 0.0f, 0.0f, false};
  pose.rear = {{Vec2{0.0f, 0.0f}, Vec2{0.0f, 0.0f}}, 0.0f, 0.0f, true};
  const Bones front_mirrored = skeleton_bones(pose, 1.0f, model_bind);
  // Only bones of a half whose faces_positive_x is false get mirror -1.
  for (std::size_t i : {3u, 4u, 5u}) EXPECT_EQ(front_mirrored[i].mirror, -1.0f) << i;
  for (std::size_t i : {1u, 2u, 6u}) EXPECT_EQ(front_mirrored[i].mirror, 1.0f) << i;
  std::swap(pose.front.faces_positive_x, pose.rear.faces_positive_x);
  const Bones rear_mirrored = skeleton_bones(pose, 1.0f, model_bind);
  // With the rear mirrored, the bind offset (2, 0) at size 1 becomes (-2, 0) for both back feet
  // and the tail, since the rear feet are at the origin.
  expect_near(rear_mirrored[1].position, {-2.0f, 0.0f});
  expect_near(rear_mirrored[6].position, {-2.0f, 0.0f});
  expect_near(rear_mirrored[2].position, {-2.0f, 0.0f});
  for (std::size_t i : {1u, 2u, 6u}) EXPECT_EQ(rear_mirrored[i].mirror, -1.0f) << i;
  // Mirroring happens before the rotation: a quarter turn puts the flipped offset below.
  pose.rear.angle = pi / 2.0f;
  expect_near(skeleton_bones(pose, 1.0f, model_bind)[2].position, {0.0f, -2.0f});
}

TEST(SkeletonDeath, StepMustBeUsable) {
  const Character c = walked(2);
  // pose_of aborts on a zero step and on a 400 ms step, each with its own message.
  EXPECT_DEATH(pose_of(c, Duration::from_secs(1), Duration::zero()), "must not be zero");
  EXPECT_DEATH(pose_of(c, Duration::from_secs(1), Duration::from_millis(400)), "shorter than");
}

}  // namespace
}  // namespace glint
