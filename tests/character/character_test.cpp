/*
 * Exercises the character's gait model in two layers. The first is fresh_character and
 * record_step, which turn automaton steps into a grid cell, a gait phase, planted feet and a
 * stride clock, and append one StepRecord per call. The second is gait_pose, which turns a single
 * record and a query time into foot positions, tilt and sway for one body half. Tests of the first
 * layer feed step sequences at the simulation rate and check the stored state. Tests of the second
 * build records by hand with walking_record, so their poses can be checked against values worked
 * out from known inputs.
 */
#include "character/character.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace glint {
namespace {

// Grid cells per unit of position: a position p lands on cell p * 1080, so 0.25 becomes cell 270
// and one cell is 1/1080 of a unit.
constexpr float scale = 1080.0f;
// About 1/144 s in whole nanoseconds. Twenty-nine of these (201,388,876 ns) are the first count to
// pass one 200,000,003 ns stride, while 28 (194,444,432 ns) fall short.
constexpr Duration sim_step = Duration::from_nanos(6'944'444);
constexpr float pi = std::numbers::pi_v<float>;

// The fields are the x move, the y move, the kind and a facing flag. walk(false) moves towards -x
// with the flag cleared, which the mirrored-angle test treats as mirrored.
AutomatonStep walk(bool positive = true) {
  return {positive ? 1 : -1, 0, StepKind::Walk, positive};
}
AutomatonStep fall() { return {0, -1, StepKind::Fall, true}; }
AutomatonStep stand() { return {0, 0, StepKind::Stand, true}; }

// Turns a grid cell back into the float position stored in records, e.g. (271, 810) becomes
// (271/1080, 810/1080).
Vec2 at_grid(std::int32_t x, std::int32_t y) {
  return {static_cast<float>(x) / scale, static_cast<float>(y) / scale};
}

TEST(Character, FreshCharacterStandsAtItsStartCell) {
  const Character c = fresh_character({0.25f, 0.75f});
  EXPECT_EQ(c.grid_position, (GridPosition{270, 810}));
  EXPECT_TRUE(c.steps.empty());
  EXPECT_EQ(c.phase, GaitPhase::idle());
  EXPECT_EQ(c.heading, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(c.size, 0.025f);
  // Starts outside the unit square show how the conversion behaves: -0.5 keeps its sign as cell
  // -540, 1e30 and -1e30 saturate to the int32 limits, and NaN gives cell 0.
  EXPECT_EQ(fresh_character({-0.5f, 1e30f}).grid_position,
            (GridPosition{-540, std::numeric_limits<std::int32_t>::max()}));
  EXPECT_EQ(fresh_character({NAN, -1e30f}).grid_position,
            (GridPosition{0, std::numeric_limits<std::int32_t>::min()}));
}

// Straight, still and falling moves all get the same stride length; the diagonal goes through a
// normalisation, so it only matches nearly.
TEST(Character, StrideDurations) {
  EXPECT_EQ(stride_duration(1, 0), Duration::from_nanos(200'000'003));
  EXPECT_EQ(stride_duration(0, 0), Duration::from_nanos(200'000'003));
  EXPECT_EQ(stride_duration(0, -1), Duration::from_nanos(200'000'003));
  // The normalised diagonal is a hair shorter or longer than 1; its stride stays within a few
  // nanoseconds of 0.2 s.
  const std::uint64_t diagonal = stride_duration(1, 1).as_nanos();
  EXPECT_NEAR(static_cast<double>(diagonal), 2e8, 30.0);
}

TEST(Character, FirstWalkAfterIdleAndTheNextStride) {
  Character c = fresh_character({0.25f, 0.75f});
  // The first walk out of idle moves one cell to (271, 810), plants both feet there, starts the
  // stride at time 0 and leaves stepping_leg false.
  record_step(c, walk(), Duration::zero(), scale);
  ASSERT_EQ(c.steps.size(), 1u);
  const StepRecord& first = c.steps[0];
  EXPECT_EQ(first.phase, GaitPhase::walking());
  EXPECT_EQ(first.position, at_grid(271, 810));
  EXPECT_EQ(first.feet[0], at_grid(271, 810));
  EXPECT_EQ(first.feet[1], at_grid(271, 810));
  EXPECT_FALSE(first.stepping_leg);
  EXPECT_EQ(first.last_step_time, Duration::zero());

  // Steps 1 to 28 end at most 194,444,432 ns after the stride began, inside the 200,000,003 ns
  // stride, so the stride clock and the leg stay put.
  for (std::uint64_t i = 1; i <= 28; ++i) {
    record_step(c, walk(), sim_step * i, scale);
    EXPECT_EQ(c.last_step_time, Duration::zero()) << "step " << i;
    EXPECT_FALSE(c.stepping_leg);
  }
  // Step 29, at 201,388,876 ns, passes the stride. The clock restarts there, the leg flips, and
  // foot 0 moves to the current cell 271 + 29 = 300 while foot 1 stays planted at 271.
  record_step(c, walk(), sim_step * 29, scale);
  EXPECT_EQ(c.last_step_time, sim_step * 29);
  EXPECT_TRUE(c.stepping_leg);
  EXPECT_EQ(c.feet[0], at_grid(271 + 29, 810));
  EXPECT_EQ(c.feet[1], at_grid(271, 810));
  EXPECT_EQ(c.steps.size(), 30u);
  // Each record stores the feet as they were after its own step.
  EXPECT_EQ(c.steps.back().feet, c.feet);
}

TEST(Character, StandInAWalkKeepsTheStrideThenRestarts) {
  Character c = fresh_character({0.0f, 0.0f});
  for (std::uint64_t i = 0; i < 30; ++i) record_step(c, walk(), sim_step * i, scale);
  const auto feet = c.feet;
  const Duration last = c.last_step_time;
  // Standing switches to idle without touching the feet or the stride clock; the cell is x = 30
  // because each of the 30 walks from cell 0 moved one cell.
  record_step(c, stand(), sim_step * 30, scale);
  EXPECT_EQ(c.phase, GaitPhase::idle());
  EXPECT_EQ(c.feet, feet);
  EXPECT_EQ(c.last_step_time, last);
  EXPECT_EQ(c.grid_position, (GridPosition{30, 0}));

  // A walk after idle counts as a first walk again: both feet jump to the new cell and the stride
  // restarts at this step's time.
  record_step(c, walk(), sim_step * 31, scale);
  EXPECT_EQ(c.phase, GaitPhase::walking());
  EXPECT_EQ(c.last_step_time, sim_step * 31);
  EXPECT_EQ(c.feet[0], at_grid(31, 0));
  EXPECT_EQ(c.feet[1], at_grid(31, 0));
  EXPECT_FALSE(c.stepping_leg);
}

TEST(Character, FallWhileWalkingThenAfterTwoStrides) {
  Character c = fresh_character({0.0f, 0.5f});
  // Grid trace: the start is (0, 540), this walk moves x to 1, the five falls move y down to 536,
  // and the final walk moves x to 2.
  record_step(c, walk(), Duration::zero(), scale);
  const Duration fall_start = Duration::from_millis(100);
  // A fall during a walk keeps the stride clock and records when the fall began.
  record_step(c, fall(), fall_start, scale);
  EXPECT_EQ(c.phase, GaitPhase::falling_since(fall_start));
  EXPECT_EQ(c.last_step_time, Duration::zero());
  // Exactly two strides later is not yet strictly longer.
  record_step(c, fall(), fall_start + Duration::from_nanos(400'000'006), scale);
  EXPECT_EQ(c.phase, GaitPhase::falling_since(fall_start));
  record_step(c, fall(), fall_start + Duration::from_nanos(400'000'007), scale);
  EXPECT_EQ(c.phase, GaitPhase::falling());
  EXPECT_EQ(c.last_step_time, fall_start);
  // Falling further changes nothing; walking again starts a fresh stride.
  record_step(c, fall(), Duration::from_secs(1), scale);
  EXPECT_EQ(c.phase, GaitPhase::falling());
  EXPECT_EQ(c.last_step_time, fall_start);
  // Walking again after plain falling acts like a walk from idle: feet together and the clock
  // reset.
  record_step(c, walk(), Duration::from_secs(2), scale);
  EXPECT_EQ(c.phase, GaitPhase::walking());
  EXPECT_EQ(c.last_step_time, Duration::from_secs(2));
  EXPECT_EQ(c.feet[0], c.feet[1]);
  EXPECT_EQ(c.grid_position, (GridPosition{2, 536}));
}

TEST(Character, WalkDuringAFallResumesTheStride) {
  Character c = fresh_character({0.0f, 0.0f});
  record_step(c, walk(), Duration::zero(), scale);
  // The walk comes 50 ms after the fall began, well within two strides, so the character goes back
  // to walking on the stride begun at time 0.
  record_step(c, fall(), Duration::from_millis(50), scale);
  record_step(c, walk(), Duration::from_millis(100), scale);
  EXPECT_EQ(c.phase, GaitPhase::walking());
  EXPECT_EQ(c.last_step_time, Duration::zero());
  record_step(c, fall(), Duration::from_millis(150), scale);
  // By 250 ms the stride begun at 0 is over, so this walk starts a new stride and flips the leg.
  record_step(c, walk(), Duration::from_millis(250), scale);
  EXPECT_EQ(c.last_step_time, Duration::from_millis(250));
  EXPECT_TRUE(c.stepping_leg);
}

TEST(Character, FallFromIdleHeadingAndAngle) {
  Character c = fresh_character({0.0f, 0.0f});
  // From idle a fall goes straight to plain falling and starts the stride clock at its own time.
  // The record's angle points straight down and its position is one cell lower.
  record_step(c, fall(), Duration::from_millis(30), scale);
  EXPECT_EQ(c.phase, GaitPhase::falling());
  EXPECT_EQ(c.last_step_time, Duration::from_millis(30));
  EXPECT_EQ(c.heading.x, 0.0f);
  EXPECT_NEAR(c.heading.y, -0.03f, 1e-7f);
  EXPECT_FLOAT_EQ(c.steps[0].angle, -pi / 2.0f);
  EXPECT_EQ(c.steps[0].position, at_grid(0, -1));
}

TEST(Character, MirroredAngleFoldsIntoTheHalfTurn) {
  // Walking towards -x while mirrored: the heading points at pi and folds to about 0.
  Character c = fresh_character({0.5f, 0.5f});
  // Two hundred steps give the heading time to settle on the walking direction.
  for (int i = 0; i < 200; ++i) record_step(c, walk(false), sim_step * i, scale);
  const float angle = c.steps.back().angle;
  EXPECT_NEAR(angle, 0.0f, 1e-5f);
  // Mirrored angles must lie in the half-open range [-pi/2, pi/2).
  EXPECT_GE(angle, -pi / 2.0f);
  EXPECT_LT(angle, pi / 2.0f);
  // The same heading unmirrored keeps its angle near pi.
  Character d = fresh_character({0.5f, 0.5f});
  for (int i = 0; i < 200; ++i) record_step(d, {-1, 0, StepKind::Walk, true}, sim_step * i, scale);
  EXPECT_NEAR(std::abs(d.steps.back().angle), pi, 1e-5f);
  // Straight up folds to the closed end of the half turn.
  Character e = fresh_character({0.5f, 0.5f});
  // A heading straight up is pi/2, which the half-open range excludes, so it comes out exactly as
  // -pi/2.
  record_step(e, {0, 1, StepKind::Rise, false}, Duration::zero(), scale);
  EXPECT_EQ(e.steps.back().angle, -pi / 2.0f);
}

TEST(Character, GridArithmeticSaturates) {
  Character c;
  c.grid_position = {std::numeric_limits<std::int32_t>::max(),
                     std::numeric_limits<std::int32_t>::min()};
  // A default character is placed at the int32 corners. The diagonal step (+1 on x, -1 on y) would
  // overflow both coordinates, and both saturate instead.
  record_step(c, {1, -1, StepKind::Diagonal, true}, Duration::zero(), scale);
  EXPECT_EQ(c.grid_position, (GridPosition{std::numeric_limits<std::int32_t>::max(),
                                           std::numeric_limits<std::int32_t>::min()}));
}

// Builds a mid-walk record at (1, 0.5) with foot 0 at x = 0.99, foot 1 at x = 0.98, the stride
// begun at 1 s and angle 0. The Gait tests change only its phase or angle.
StepRecord walking_record(bool stepping_leg) {
  StepRecord r;
  r.position = {1.0f, 0.5f};
  r.last_step_time = Duration::from_secs(1);
  r.feet = {Vec2{0.99f, 0.5f}, Vec2{0.98f, 0.5f}};
  r.stepping_leg = stepping_leg;
  r.phase = GaitPhase::walking();
  r.angle = 0.0f;
  return r;
}

TEST(Gait, IdleStandsOnBothFeet) {
  StepRecord r = walking_record(false);
  r.phase = GaitPhase::idle();
  r.angle = 0.3f;
  r.faces_positive_x = false;
  // Idle ignores the time, the rear flag and the recorded feet. Both feet sit on the record's
  // position, the angle is kept, sway is zero and the facing flag is copied from the record.
  EXPECT_EQ(gait_pose(r, Duration::from_secs(5), false, 0.025f),
            (LegPose{{r.position, r.position}, 0.3f, 0.0f, false}));
}

TEST(Gait, WalkingAtStrideStartAndEnd) {
  for (bool leg : {false, true}) {
    const StepRecord r = walking_record(leg);
    const LegPose start = gait_pose(r, r.last_step_time, false, 0.025f);
    // stepping_leg decides which LegPose slot holds the swinging foot, so each leg reads the slots
    // the other way round.
    const Vec2 swing0 = leg ? start.feet[1] : start.feet[0];
    const Vec2 planted0 = leg ? start.feet[0] : start.feet[1];
    // At the stride's start the swinging foot is where record foot 1 was, and the planted foot is
    // where record foot 0 was.
    EXPECT_EQ(swing0, r.feet[1]);
    EXPECT_EQ(planted0, r.feet[0]);
    EXPECT_NEAR(start.sway, 0.309017f, 1e-6f);
    EXPECT_EQ(start.angle, 0.0f);

    const LegPose end = gait_pose(r, r.last_step_time + Duration::from_millis(200), false, 0.025f);
    const Vec2 swing1 = leg ? end.feet[1] : end.feet[0];
    // After 200 ms, one stride, the swinging foot has reached the record's position.
    EXPECT_NEAR(swing1.x, r.position.x, 1e-7f);
    EXPECT_NEAR(swing1.y, r.position.y, 1e-7f);
    // Half way the swinging foot is lifted by 0.4 * size along the body's up direction.
    const LegPose half = gait_pose(r, r.last_step_time + Duration::from_millis(100), false, 0.025f);
    const Vec2 swing_half = leg ? half.feet[1] : half.feet[0];
    // Half way, x is the midpoint of 0.98 and 1.0. The lift is 0.4 * 0.025 = 0.01 and goes along
    // +y, because angle 0 makes up the y axis.
    EXPECT_NEAR(swing_half.x, 0.99f, 1e-6f);
    EXPECT_NEAR(swing_half.y, 0.5f + 0.01f, 1e-6f);
    // Beyond the stride the foot stays put.
    EXPECT_EQ(gait_pose(r, r.last_step_time + Duration::from_secs(3), false, 0.025f), end);
  }
}

TEST(Gait, RecordTimeBeforeTheStrideCountsAsZero) {
  const StepRecord r = walking_record(false);
  // Time zero is before the stride's start at 1 s. The saturating subtraction gives zero elapsed
  // time, so the pose equals the one at the start, for walking and falling alike.
  EXPECT_EQ(gait_pose(r, Duration::zero(), true, 0.025f),
            gait_pose(r, r.last_step_time, true, 0.025f));
  StepRecord f = r;
  f.phase = GaitPhase::falling();
  EXPECT_EQ(gait_pose(f, Duration::zero(), true, 0.025f),
            gait_pose(f, f.last_step_time, true, 0.025f));
}

TEST(Gait, FallingAtItsStart) {
  StepRecord r = walking_record(false);
  r.phase = GaitPhase::falling();
  r.angle = 0.2f;
  const LegPose pose = gait_pose(r, r.last_step_time, false, 0.025f);
  // The up vector (-sin a, cos a) is scaled by 0.2 * size. Half of it lifts both feet together,
  // here 0.0025 units for size 0.025.
  const Vec2 up = Vec2{-std::sin(0.2f), std::cos(0.2f)} * (0.2f * 0.025f);
  const Vec2 expected = r.position + up * 0.5f;
  EXPECT_EQ(pose.feet[0], pose.feet[1]);
  EXPECT_NEAR(pose.feet[0].x, expected.x, 1e-7f);
  EXPECT_NEAR(pose.feet[0].y, expected.y, 1e-7f);
  EXPECT_EQ(pose.angle, 0.2f);
  EXPECT_EQ(pose.sway, 0.0f);
}

TEST(Gait, FallingHalvesTiltApart) {
  StepRecord r = walking_record(false);
  r.phase = GaitPhase::falling();
  r.angle = 0.2f;
  // e is the fall's elapsed time in seconds. Both halves share the 0.1 * sin(5e) wobble and have
  // opposite sways; the front adds 0.3 * (1 - exp(-e)) and the rear subtracts it. At e = 0.1, k is
  // about 0.095.
  for (std::uint64_t ms : {100u, 700u, 2500u}) {
    const Duration t = r.last_step_time + Duration::from_millis(ms);
    const float e = static_cast<float>(ms) / 1000.0f;
    const float k = 1.0f - std::exp(-e);
    const LegPose front = gait_pose(r, t, false, 0.025f);
    const LegPose rear = gait_pose(r, t, true, 0.025f);
    EXPECT_NEAR(front.angle, 0.2f + 0.1f * std::sin(5.0f * e) + 0.3f * k, 1e-6f) << ms;
    EXPECT_NEAR(rear.angle, 0.2f + 0.1f * std::sin(5.0f * e) - 0.3f * k, 1e-6f) << ms;
    EXPECT_NEAR(front.sway, std::sin(5.0f * e), 1e-6f);
    EXPECT_NEAR(rear.sway, -std::sin(5.0f * e), 1e-6f);
  }
}

TEST(Gait, FallingSinceBlendsIntoTheFall) {
  for (bool leg : {false, true}) {
    StepRecord r = walking_record(leg);
    const Duration fall_start = r.last_step_time + Duration::from_millis(50);
    r.phase = GaitPhase::falling_since(fall_start);
    // At the fall's start the blended foot has not left its planted place.
    const LegPose start = gait_pose(r, fall_start, false, 0.025f);
    // With the blend at zero, slot 1 still holds record foot 0 for either leg, and the angle is
    // still the record's.
    EXPECT_EQ(start.feet[1], r.feet[0]);
    EXPECT_EQ(start.angle, r.angle);
    // Once both the stride and the blend are complete the feet are the falling feet.
    StepRecord plain = r;
    plain.phase = GaitPhase::falling();
    plain.last_step_time = fall_start;
    const Duration t = fall_start + Duration::from_millis(300);
    const LegPose blended = gait_pose(r, t, true, 0.025f);
    const LegPose falling = gait_pose(plain, t, true, 0.025f);
    const Vec2 want0 = leg ? falling.feet[1] : falling.feet[0];
    const Vec2 want1 = leg ? falling.feet[0] : falling.feet[1];
    EXPECT_NEAR(blended.feet[0].x, want0.x, 1e-7f);
    EXPECT_NEAR(blended.feet[0].y, want0.y, 1e-7f);
    EXPECT_NEAR(blended.feet[1].x, want1.x, 1e-7f);
    EXPECT_NEAR(blended.feet[1].y, want1.y, 1e-7f);
    EXPECT_EQ(blended.angle, falling.angle);
  }
}

TEST(Gait, FallingSinceMidwayThroughStrideAndBlend) {
  // The stride began 0.15 s ago (three quarters done), the fall 0.1 s ago (blend half done).
  // Expected values worked out by hand in double precision from the record below.
  struct Case {
    bool stepping_leg;
    bool rear;
    Vec2 foot0, foot1;
    float sway, angle;
  };
  // The two rows cover both legs and both halves, each pinned to within 1e-6.
  for (const Case& c : {Case{true,
                             false,
                             {0.9922069f, 0.5098433f},
                             {0.9933925f, 0.5056650f},
                             0.4564110f,
                             0.2764913f},
                        Case{false,
                             true,
                             {0.9931644f, 0.5082319f},
                             {0.9939793f, 0.5045776f},
                             -0.0686380f,
                             0.2193938f}}) {
    StepRecord r = walking_record(c.stepping_leg);
    r.angle = 0.2f;
    r.phase = GaitPhase::falling_since(Duration::from_millis(1050));
    const LegPose pose = gait_pose(r, Duration::from_millis(1150), c.rear, 0.025f);
    SCOPED_TRACE(c.stepping_leg);
    EXPECT_NEAR(pose.feet[0].x, c.foot0.x, 1e-6f);
    EXPECT_NEAR(pose.feet[0].y, c.foot0.y, 1e-6f);
    EXPECT_NEAR(pose.feet[1].x, c.foot1.x, 1e-6f);
    EXPECT_NEAR(pose.feet[1].y, c.foot1.y, 1e-6f);
    EXPECT_NEAR(pose.sway, c.sway, 1e-6f);
    EXPECT_NEAR(pose.angle, c.angle, 1e-6f);
  }
}

}  // namespace
}  // namespace glint
