/*
 * Checks the intro's CPU-side program against fixed numbers, with no GPU. It covers the phase
 * values intro_values gives at chosen instants and the feet and angles intro_pose derives from
 * them. It checks the camera matrix against known columns and against a double-precision pinhole
 * model. It also checks what draw_intro stores in a Primitive and the order of fields in the text
 * forms.
 */
#include "intro/intro_program.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "character/support/bind_positions.hpp"

namespace glint::intro {
namespace {

// Shorthand for instants in milliseconds; rows that must fall one nanosecond before a boundary use
// Duration::from_nanos instead.
constexpr Duration ms(std::uint64_t n) { return Duration::from_millis(n); }
// The 16:9 aspect A; the centre's x in the expected values is written as a multiple of it.
constexpr float wide = 16.0f / 9.0f;
// Pi / 2 as a float, the angle the character has turned by from 15 s on.
constexpr float half_pi = 1.5707964f;

// The embedded model's bind positions, so the test needs no model.
constexpr const BindPositions& bind = glint::testing::model_bind;

// One expected row: a label for SCOPED_TRACE, the instant, and the whole IntroValues wanted there.
struct ValuesCase {
  const char* what;
  Duration t;
  IntroValues want;
};

TEST(IntroValues, EachPhaseAtItsInstants) {
  const float a = wide;
  const ValuesCase cases[] = {
      {"birth: nothing yet", ms(0), {0, 0, 0, 0, 0, 0, {0.5f * a, 0.45f}}},
      {"still unborn at 3.5 s",
       ms(3'500),
       {0, 0, 0, 0, 1.5f * std::tanh(1.75f), 0, {0.5f * a, 0.45f}}},
      {"the overshoot at f = 0.8",
       ms(5'500),
       {0.1f * std::sqrt(1.0666667f),
        1.0666667f,
        0.896f,
        0.4f * 1.0666667f,
        1.5f * std::tanh(2.75f),
        0,
        {0.5f * a, 0.45f}}},
      {"grown at 6 s", ms(6'000), {0.1f, 1, 1, 0.4f, 1.5f * std::tanh(3.0f), 0, {0.5f * a, 0.45f}}},
      {"end of phase 1: the noise has risen to 1.4993...",
       Duration::from_nanos(8'499'999'999),
       {0.1f, 1, 1, 0.4f, 1.4994f, 0, {0.5f * a, 0.45f}}},
      {"phase 2 holds", ms(8'500), {0.1f, 1, 1, 0.4f, 1.5f, 0, {0.5f * a, 0.45f}}},
      {"phase 2 still", ms(12'499), {0.1f, 1, 1, 0.4f, 1.5f, 0, {0.5f * a, 0.45f}}},
      {"phase 3 starts where phase 2 ends",
       ms(12'500),
       {0.1f, 1, 1, 0.4f, 1.5f, 0, {0.5f * a, 0.45f}}},
      {"halfway through the turn",
       ms(13'750),
       {0.175f, 1, 1, 0.2f, 1.8f, half_pi / 2, {0.75f * a, 0.375f}}},
      {"turned at 15 s", ms(15'000), {0.25f, 1, 1, 0, 2.1f, half_pi, {a, 0.3f}}},
      {"and holding until 24 s",
       Duration::from_nanos(23'999'999'999),
       {0.25f, 1, 1, 0, 2.1f, half_pi, {a, 0.3f}}},
      {"the step at 24 s: size and noise jump",
       ms(24'000),
       {0.35f, 1, 1, 0, 2.5f, half_pi, {a, 0.3f}}},
      {"halfway to a walker",
       ms(24'750),
       {0.1875f, 0.75f, 0.5f, 0, 1.25f, half_pi / 2, {0.125f + 0.5f * a, 0.525f}}},
      {"a walker of the scene at 25.5 s", ms(25'500), {0.025f, 0.5f, 0, 0, 0, 0, {0.25f, 0.75f}}},
      {"and after", ms(40'000), {0.025f, 0.5f, 0, 0, 0, 0, {0.25f, 0.75f}}},
  };
  // Noise is compared within 5e-5, enough for the four-decimal 1.4994 of the row just before 8.5
  // s; every other field must match within 1e-6.
  for (const ValuesCase& c : cases) {
    SCOPED_TRACE(c.what);
    const IntroValues got = intro_values(c.t, a);
    EXPECT_NEAR(got.size, c.want.size, 1e-6f);
    EXPECT_NEAR(got.pop, c.want.pop, 1e-6f);
    EXPECT_NEAR(got.stride, c.want.stride, 1e-6f);
    EXPECT_NEAR(got.sphere_radius, c.want.sphere_radius, 1e-6f);
    EXPECT_NEAR(got.noise_strength, c.want.noise_strength, 5e-5f);
    EXPECT_NEAR(got.angle, c.want.angle, 1e-6f);
    EXPECT_NEAR(got.centre.x, c.want.centre.x, 1e-6f);
    EXPECT_NEAR(got.centre.y, c.want.centre.y, 1e-6f);
  }
}

TEST(IntroValues, BirthIsExactlyZeroAndTheCentreFollowsTheAspect) {
  const IntroValues born = intro_values(ms(0), 4.0f / 3.0f);
  EXPECT_EQ(born.size, 0.0f);
  EXPECT_EQ(born.pop, 0.0f);
  EXPECT_EQ(born.sphere_radius, 0.0f);
  EXPECT_EQ(born.noise_strength, 0.0f);
  // Half the aspect: 0.5 * 4/3 = 2/3.
  EXPECT_FLOAT_EQ(born.centre.x, 2.0f / 3.0f);
  // Phase 3 takes its time since 12.5 s on the exact duration: 1 ns after the start it has
  // barely begun.
  const IntroValues turning = intro_values(Duration::from_nanos(12'500'000'001), wide);
  EXPECT_LT(turning.angle, 1e-6f);
  EXPECT_GT(turning.angle, 0.0f);
}

// At 0 s the stride is 0, so all four feet land on the centre (0.5 A, 0.45).
TEST(IntroPose, FeetAtTheCentreAtBirth) {
  const Pose pose = intro_pose(intro_values(ms(0), wide), 0.0f);
  const Vec2 centre{0.5f * wide, 0.45f};
  for (const Vec2& foot :
       {pose.front.feet[0], pose.front.feet[1], pose.rear.feet[0], pose.rear.feet[1]}) {
    EXPECT_FLOAT_EQ(foot.x, centre.x);
    EXPECT_FLOAT_EQ(foot.y, centre.y);
  }
  // Unborn, the halves are folded a quarter turn against each other.
  EXPECT_NEAR(pose.front.angle, 0.1f * std::sin(-half_pi), 1e-6f);
  // The front's swing is 0.1 sin(-pi/2) = -0.1 and the rear's is pi/2 + 0.1, so the two halves
  // differ by a quarter turn plus 0.2.
  EXPECT_NEAR(pose.rear.angle, half_pi + 0.1f, 1e-6f);
}

TEST(IntroPose, FeetStrideAroundTheCentreAndTurnWithTheCharacter) {
  // 11.25 s: grown, a quarter of the way into the 10 s cycle past 10 s (w = 2.5 pi, sin w = 1).
  {
    const float t = 11.25f;
    const Pose pose = intro_pose(intro_values(ms(11'250), wide), t);
    // 0.62831855 is 2 pi / 10 as a float, which gives the 10 s cycle.
    const float w = 0.62831855f * t;
    const Vec2 c{0.5f * wide, 0.45f};
    // Front feet sit 0.1 and 0.09 right of the centre and rear feet mirror them to the left. Each
    // foot's height is 0.02 times the sine or cosine of a slightly shifted phase.
    EXPECT_NEAR(pose.front.feet[0].x, c.x + 0.1f, 1e-6f);
    EXPECT_NEAR(pose.front.feet[0].y, c.y + 0.02f * std::sin(w), 1e-6f);
    EXPECT_NEAR(pose.front.feet[1].x, c.x + 0.09f, 1e-6f);
    EXPECT_NEAR(pose.front.feet[1].y, c.y + 0.02f * std::sin(w + 0.02f), 1e-6f);
    EXPECT_NEAR(pose.rear.feet[0].x, c.x - 0.1f, 1e-6f);
    EXPECT_NEAR(pose.rear.feet[0].y, c.y + 0.02f * std::cos(w - 0.01f), 1e-6f);
    EXPECT_NEAR(pose.rear.feet[1].x, c.x - 0.09f, 1e-6f);
    EXPECT_NEAR(pose.rear.feet[1].y, c.y + 0.02f * std::cos(w - 0.02f), 1e-6f);
    EXPECT_NEAR(pose.front.angle, 0.1f * std::sin(w), 1e-6f);
    EXPECT_NEAR(pose.rear.angle, 0.1f * std::cos(w), 1e-6f);
    EXPECT_TRUE(pose.front.faces_positive_x);
    EXPECT_TRUE(pose.rear.faces_positive_x);
    // Before the turn both halves face +x, the rear does not follow, and neither sways.
    EXPECT_FALSE(pose.rear_follows);
    EXPECT_EQ(pose.front.sway, 0.0f);
    EXPECT_EQ(pose.rear.sway, 0.0f);
  }
  // 20 s, turned a quarter: the stride points up the view, the sway sideways (w = 4 pi).
  {
    const float t = 20.0f;
    const Pose pose = intro_pose(intro_values(ms(20'000), wide), t);
    const float lift = 0.05f * std::sin(0.62831855f * t);
    // After the quarter turn the lift moves x instead of y, so the front foot sits at A minus the
    // lift.
    EXPECT_NEAR(pose.front.feet[0].x, wide - lift, 1e-5f);
    EXPECT_NEAR(pose.front.feet[0].y, 0.3f + 0.25f, 1e-5f);
    // The offsets are 2.5 times those at 11.25 s (0.25 against 0.1, 0.225 against 0.09), the ratio
    // of size 0.25 to 0.1.
    EXPECT_NEAR(pose.rear.feet[1].y, 0.3f - 0.225f, 1e-5f);
    EXPECT_NEAR(pose.front.angle, half_pi, 1e-5f);
  }
}

// The camera's clip coordinates of a world point, computed in double precision straight from the
// look-at basis and the projection's definition.
std::array<double, 4> clip_of(std::array<double, 3> p, double aspect) {
  // The eye and target match the camera_position and sphere_position the tube uniforms carry.
  const std::array<double, 3> eye{-5, 0, 0}, target{1.6, 4.0, 1.6}, up{0, 1, -1};
  auto sub = [](auto a, auto b) {
    return std::array<double, 3>{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  };
  auto dotd = [](auto a, auto b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  auto crossd = [](auto a, auto b) {
    return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                 a[0] * b[1] - a[1] * b[0]};
  };
  auto unit = [&](auto a) {
    const double l = std::sqrt(dotd(a, a));
    return std::array<double, 3>{a[0] / l, a[1] / l, a[2] / l};
  };
  const auto forward = unit(sub(target, eye));
  const auto side = unit(crossd(forward, up));
  // Side and forward are orthogonal unit vectors, so their cross product is already unit length
  // and needs no normalising.
  const auto camera_up = crossd(side, forward);
  const auto d = sub(p, eye);
  // The cotangent of 15 degrees, about 3.732, the constant that appears in the next test.
  const double cot = 1.0 / std::tan(15.0 * std::acos(-1.0) / 180.0);
  // Clip z is the constant 0.5 and w is the depth along forward. After the perspective divide,
  // depth is 0.5 / w, which shrinks as points get farther.
  return {cot / aspect * dotd(side, d), cot * dotd(camera_up, d), 0.5, dotd(forward, d)};
}

TEST(IntroCamera, SixteenByNineMatchesTheProductionsColumns) {
  const Mat4 m = intro_camera(wide);
  // cot / aspect = 3.732051 / 1.7777778, about 2.0993.
  const float j = 3.732051f / wide;
  EXPECT_NEAR(j, 2.0992787f, 1e-6f);
  // One inner array per matrix column. The first entry of each is a side component times j, and
  // only the last column has a nonzero z row, the constant 0.5.
  const std::array<std::array<float, 4>, 4> columns{{
      {-0.5144765f * j, -0.6890717f, 0, 0.8373908f},
      {0.6063472f * j, 2.2847252f, 0, 0.5075096f},
      {0.6063472f * j, -2.8693922f, 0, 0.20300384f},
      {-2.5723825f * j, -3.4453588f, 0.5f, 4.186954f},
  }};
  // -0.5144765 * 2.0992787 is about -1.08003, checked on its own as a spot value.
  EXPECT_NEAR(m.at(0, 0), -1.0800295f, 2e-6f);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      EXPECT_NEAR(m.at(r, c), columns[c][r], 2e-6f * std::max(1.0f, std::abs(columns[c][r])))
          << "row " << r << " column " << c;
}

TEST(IntroCamera, FourByThreeProjectsPointsAsAPinholeWould) {
  const float aspect = 4.0f / 3.0f;
  const Mat4 m = intro_camera(aspect);
  const std::array<std::array<double, 3>, 5> points{
      {{1.6, 4.0, 1.6}, {0, 0, 0}, {3.1, 0, 3.1}, {0, 6, 0}, {-4.5, 0.1, 0.2}}};
  for (const auto& p : points) {
    const auto want = clip_of(p, aspect);
    for (int r = 0; r < 4; ++r) {
      // Row r of the matrix times (x, y, z, 1) in float, compared with the double model.
      const float got = m.at(r, 0) * float(p[0]) + m.at(r, 1) * float(p[1]) +
                        m.at(r, 2) * float(p[2]) + m.at(r, 3);
      EXPECT_NEAR(got, want[r], 1e-5 * std::max(1.0, std::abs(want[r])))
          << "row " << r << " of (" << p[0] << ", " << p[1] << ", " << p[2] << ")";
    }
  }
  // Reversed depth: 1 at the near plane, falling towards 0 far away.
  const auto near_point = clip_of({-4.5, 0.1, 0.2}, aspect);
  // 0.5 / w > 0.9 needs w < 0.556: the point just ahead of the eye lies near the near end of the
  // depth range.
  EXPECT_GT(0.5 / near_point[3], 0.9);
  EXPECT_LT(0.5 / clip_of({100, 200, 100}, aspect)[3], 0.01);
}

TEST(IntroPrimitive, HoldsTheFramesUniformsBonesAndBounds) {
  const ui::Rectangle bounds{10, 20, 1280, 720};
  const Duration time = ms(10'000);
  const Primitive p = draw_intro(time, bounds, bind);
  constexpr float infinity = std::numeric_limits<float>::infinity();

  // aspect_ratio here is height over width, 720 / 1280 = 0.5625, and character_size is the 0.1
  // intro_values gives at 10 s.
  const scene::Uniforms want_uniforms{.time = 10.0f,
                                      .character_size = 0.1f,
                                      .camera_position = {0, 0},
                                      .character_position = {0, 0},
                                      .aspect_ratio = 0.5625f,
                                      .numeral_size = 0,
                                      .inspector_uvs_strong = {infinity, infinity},
                                      .inspector_uvs_soft = {infinity, infinity},
                                      .offset = {0, 0},
                                      .quadtree = 0};
  EXPECT_EQ(p.uniforms, want_uniforms);

  const TubeUniforms& u = p.tube_uniforms;
  EXPECT_EQ(u.camera, intro_camera(wide));
  // A unit vector: its squared components sum to 1.
  EXPECT_NEAR(u.light_direction.x, -0.44022545f, 1e-7f);
  EXPECT_NEAR(u.light_direction.y, -0.17609018f, 1e-7f);
  EXPECT_NEAR(u.light_direction.z, 0.8804509f, 1e-7f);
  // The float stored is just under 0.1, which the text form below prints as 0.09999.
  EXPECT_FLOAT_EQ(u.time, 0.1f);
  EXPECT_EQ(u.ambient, (Vec3{0.01f, 0.01f, 0.02f}));
  EXPECT_FLOAT_EQ(u.step_size, 0.06f);
  EXPECT_EQ(u.sphere_position, (Vec3{1.6f, 4.0f, 1.6f}));
  // Sphere radius 0.4 and noise strength 1.5 are the phase-2 values intro_values gives at 10 s.
  EXPECT_FLOAT_EQ(u.sphere_radius, 0.4f);
  EXPECT_EQ(u.noise_scale, 0.5f);
  EXPECT_EQ(u.noise_strength, 1.5f);
  EXPECT_EQ(u.tube_thickness, 0.01f);
  EXPECT_EQ(u.grid_spacing, 0.1f);
  EXPECT_EQ(u.camera_position, (Vec3{-5, 0, 0}));
  EXPECT_EQ(u.roughness, 0.3f);

  const IntroValues v = intro_values(time, wide);
  // The bones come from the same pose scaled by the character size 0.1.
  EXPECT_EQ(p.bones, skeleton_bones(intro_pose(v, 10.0f), 0.1f, bind));
  EXPECT_EQ(p.bounds, bounds);
  // The front feet's bone stands where the pose puts the foot, offset by its bind position.
  EXPECT_NEAR(p.bones[3].position.x, intro_pose(v, 10.0f).front.feet[0].x, 1e-6f);
}

TEST(IntroPrimitive, AfterTheIntroTheCharacterIsAWalkerAtTheScenesStart) {
  const Primitive p = draw_intro(ms(26'000), {0, 0, 1600, 900}, bind);
  // By 26 s, past the 25.5 s walker, the size is 0.025 and the noise has dropped to 0.
  EXPECT_FLOAT_EQ(p.uniforms.character_size, 0.025f);
  EXPECT_EQ(p.tube_uniforms.noise_strength, 0.0f);
  // Stride 0: all four feet lie on the centre's vertical, the front feet's bones at (0.25, y).
  EXPECT_FLOAT_EQ(p.bones[3].position.x, 0.25f);
  EXPECT_FLOAT_EQ(p.bones[5].position.x, 0.25f);
}

// Each name follows the one before it in the text.
void expect_in_order(const std::string& text, const std::vector<std::string>& names) {
  // `at` moves past each match, so every name must follow the previous one without overlapping it.
  // A missing or out-of-order name fails and prints the whole text.
  std::size_t at = 0;
  for (const std::string& name : names) {
    const std::size_t found = text.find(name, at);
    ASSERT_NE(found, std::string::npos) << name << " after " << at << " in " << text;
    at = found + name.size();
  }
}

TEST(IntroTextForms, NameTheRecordAndItsFieldsInOrder) {
  const Primitive p = draw_intro(ms(10'000), {0, 0, 1280, 720}, bind);
  const std::string uniforms = to_string(p.uniforms);
  // rfind from position 0 returning 0 means the text starts with the given prefix.
  EXPECT_EQ(uniforms.rfind("Uniforms { time: 10, character_size: 0.1, ", 0), 0u) << uniforms;
  expect_in_order(uniforms,
                  {"camera_position: (0, 0)", "character_position:", "aspect_ratio: 0.5625",
                   "numeral_size:", "inspector_uvs_strong: (inf, inf)",
                   "inspector_uvs_soft:", "offset:", "quadtree: 0 }"});
  const std::string tubes = to_string(p.tube_uniforms);
  EXPECT_EQ(tubes.rfind("TubeUniforms { camera: [(", 0), 0u) << tubes;
  expect_in_order(tubes, {"light_direction:", "time: 0.09999", "ambient: (0.01, 0.01, 0.02)",
                          "step_size:", "sphere_position: (1.6, 4, 1.6)", "sphere_radius: 0.4",
                          "noise_scale: 0.5", "noise_strength: 1.5", "tube_thickness: 0.01",
                          "grid_spacing: 0.1", "camera_position: (-5, 0, 0)", "roughness: 0.3 }"});
  const std::string whole = to_string(p);
  EXPECT_EQ(whole.rfind("Primitive { uniforms: Uniforms {", 0), 0u) << whole;
  // At 10 s the first bone prints at (0, 0), and the bounds close the record.
  expect_in_order(whole, {"tube_uniforms: TubeUniforms {", "bones: [Bone { position: (0, 0)",
                          "bounds: Rectangle { x: 0, y: 0, width: 1280, height: 720 } }"});
}

}  // namespace
}  // namespace glint::intro
