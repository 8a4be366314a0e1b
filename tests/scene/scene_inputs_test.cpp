/*
 * Tests how update_scene_at turns the sources (step, camera path, walkers, goal states, song
 * length) into a scene's uniforms, bones and goal rings at a moment. They also test how
 * goal_effect_instances grows and recolours rings, how Scene::update copies per-character bones,
 * and that broken caller contracts abort with exact messages. Inputs bundles default sources and
 * builds a fresh boot scene for each query, so cases share no state.
 */
#include "scene/scene_inputs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "character/support/bind_positions.hpp"

namespace glint::scene {
namespace {

constexpr Duration step_100ms = Duration::from_millis(100);
// Unlike step_100ms this is not a whole number of milliseconds, so its multiples fall between
// millisecond marks.
constexpr Duration sim_step = Duration::from_nanos(6'944'444);
constexpr Duration ms(std::uint64_t millis) { return Duration::from_millis(millis); }

using glint::testing::model_bind;

// A scene as boot makes it, without a shader (update_scene_at does not touch it).
Scene boot_scene() {
  Scene scene;
  // Every bone starts as a recognisable marker, so a test can tell which bones an update overwrote
  // and which it left alone.
  scene.bones.assign(max_bones, Bone{{9.0f, 9.0f}, 1.0f, -1.0f});
  // This gives the aspect ratio 1920/1080 that UniformsOfTheMoment expects.
  scene.scene_buffer_size = {1920, 1080};
  return scene;
}

StepRecord record_at(Vec2 position) {
  StepRecord r;
  r.position = position;
  r.feet = {position, position};
  return r;
}

// A walker starting at `start_step` whose record i stands at (i, 10 + i).
Walker walker_with_records(std::uint64_t start_step, std::size_t records) {
  Walker w{
      fresh_character({0.25f, 0.75f}), {0.25f, 0.75f}, start_step, AutomatonState{0, true, 128}};
  // For example, walker_with_records(10, 5) ends at (4, 14), the last record the light test
  // expects.
  for (std::size_t i = 0; i < records; ++i)
    w.character.steps.push_back(record_at({float(i), 10.0f + float(i)}));
  return w;
}

// By default there is one walker with no records, no camera path and no goals. Each test changes
// only the fields it probes.
struct Inputs {
  Duration step = step_100ms;
  std::vector<Vec2> camera_path;
  std::vector<Walker> walkers{walker_with_records(0, 0)};
  std::vector<GoalState> goals;
  Duration song_length = Duration::from_secs(600);

  SceneSources sources() const {
    return {step, camera_path, walkers, goals, song_length, model_bind};
  }
  Scene at(Duration t) const {
    // Every query starts from a new boot scene, so earlier calls leave nothing behind.
    Scene scene = boot_scene();
    update_scene_at(sources(), scene, t);
    return scene;
  }
};

struct CameraCase {
  Duration t;
  Vec2 camera;
};

TEST(UpdateSceneAt, CameraFollowsItsPathBetweenSteps) {
  Inputs in;
  in.camera_path = {{0.0f, 0.0f}, {1.0f, 2.0f}, {3.0f, 4.0f}};
  // With 100 ms steps, entry i belongs to time i × 100 ms. So 150 ms is index 1.5: (1,2) + 0.5 ×
  // ((3,4) − (1,2)) = (2,3). From 300 ms the index is 3, beyond the last entry, and the camera
  // returns to the origin.
  for (const CameraCase& c : {
           CameraCase{ms(0), {0.0f, 0.0f}},
           CameraCase{ms(150), {2.0f, 3.0f}},  // halfway from entry 1 to entry 2
           CameraCase{ms(100), {1.0f, 2.0f}},  // on a step boundary: exactly the entry
           CameraCase{ms(200), {3.0f, 4.0f}},  // the last entry
           CameraCase{ms(250), {3.0f, 4.0f}},  // within the last step: still the last entry
           CameraCase{ms(300), {0.0f, 0.0f}},  // past the path
           CameraCase{ms(9000), {0.0f, 0.0f}},
       }) {
    const Vec2 got = in.at(c.t).uniforms.camera_position;
    EXPECT_FLOAT_EQ(got.x, c.camera.x) << c.t.as_nanos();
    EXPECT_FLOAT_EQ(got.y, c.camera.y) << c.t.as_nanos();
  }
  // On the production's step every boundary gives its entry bit for bit.
  in.step = sim_step;
  in.camera_path = {{0.1f, 0.7f}, {0.3f, 0.11f}, {0.5f, 0.13f}, {0.7f, 0.17f}};
  // EXPECT_EQ, not EXPECT_FLOAT_EQ: each boundary must give its entry exactly.
  for (std::uint64_t i = 0; i < in.camera_path.size(); ++i)
    EXPECT_EQ(in.at(sim_step * i).uniforms.camera_position, in.camera_path[i]) << i;
}

TEST(UpdateSceneAt, BeforeAnyPrecomputationEverythingRestsAtTheOrigin) {
  Inputs in;
  in.step = sim_step;
  // 4104 × 6 944 444 ns is about 28.5 s. So at 30 s both walkers have started but have no records,
  // and the camera path is empty.
  in.walkers = {walker_with_records(4104, 0), walker_with_records(4104, 0)};
  const Scene scene = in.at(Duration::from_secs(30));
  EXPECT_EQ(scene.uniforms.camera_position, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(scene.uniforms.character_position, (Vec2{0.0f, 0.0f}));
  const Bones rest =
      pose_at(fresh_character({0.25f, 0.75f}), Duration::zero(), sim_step, model_bind);
  // Seven bones per walker: bone b of either walker is rest bone b % 7.
  for (std::size_t b = 0; b < 14; ++b) EXPECT_EQ(scene.bones[b], rest[b % 7]) << b;
}

struct RadiusCase {
  Duration t;
  float quadtree;
};

TEST(UpdateSceneAt, TilesFadeInAfterTheIntroAndDimBeforeTheEnd) {
  Inputs in;
  in.song_length = ms(143'500);
  // Expected values lie on two ramps. The fade-in rises linearly from 0 at 25.5 s to 1 at 28.5 s.
  // The dimming falls 0.1 per second from 1 at 18 s before the end to 0.3 at 11 s before it, then
  // holds. The last check multiplies the two: at 27 s of a 40 s song, both are 0.5.
  for (const RadiusCase& c : {
           RadiusCase{ms(10'000), 0.0f}, RadiusCase{ms(25'500), 0.0f}, RadiusCase{ms(27'000), 0.5f},
           RadiusCase{ms(28'500), 1.0f}, RadiusCase{ms(60'000), 1.0f},
           RadiusCase{ms(125'000), 1.0f},                                 // 18.5 s before the end
           RadiusCase{ms(128'000), 0.75f},                                // 15.5 s before the end
           RadiusCase{ms(132'500), 0.3f},                                 // 11 s before the end
           RadiusCase{ms(140'000), 0.3f}, RadiusCase{ms(200'000), 0.3f},  // past the end
       }) {
    EXPECT_FLOAT_EQ(in.at(c.t).uniforms.quadtree, c.quadtree) << c.t.as_nanos();
  }
  // Both together: fading in while already dimming.
  in.song_length = ms(40'000);
  EXPECT_FLOAT_EQ(in.at(ms(27'000)).uniforms.quadtree, 0.5f * 0.5f);
}

TEST(UpdateSceneAt, TheLightIsOnTheFirstWalkersRecordOfTheTime) {
  Inputs in;
  // Only walkers[0] decides the light. At 100 ms steps its start step 10 is 1000 ms, and 1350 ms
  // takes record 3 whole, with no interpolation towards record 4.
  in.walkers = {walker_with_records(10, 5), walker_with_records(0, 9)};
  auto light = [&](Duration t) { return in.at(t).uniforms.character_position; };
  EXPECT_EQ(light(ms(0)), (Vec2{0.0f, 10.0f}));     // before its start: its first record
  EXPECT_EQ(light(ms(1000)), (Vec2{0.0f, 10.0f}));  // at its start
  EXPECT_EQ(light(ms(1350)), (Vec2{3.0f, 13.0f}));  // 3.5 steps after its start
  EXPECT_EQ(light(ms(9000)), (Vec2{4.0f, 14.0f}));  // past its history: the last record
}

TEST(UpdateSceneAt, UniformsOfTheMoment) {
  Inputs in;
  in.walkers = {walker_with_records(0, 3), walker_with_records(0, 3), walker_with_records(0, 3)};
  in.walkers[0].character.size = 0.04f;
  // 1250 ms gives time 1.25 exactly. The character size comes from walkers[0] and the visible
  // count from the number of walkers.
  const Scene scene = in.at(ms(1250));
  const Uniforms& u = scene.uniforms;
  EXPECT_EQ(u.time, 1.25f);
  EXPECT_EQ(u.character_size, 0.04f);
  EXPECT_EQ(u.aspect_ratio, 1920.0f / 1080.0f);
  EXPECT_EQ(u.numeral_size, 0.0f);
  constexpr float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(u.inspector_uvs_strong, (Vec2{inf, inf}));
  EXPECT_EQ(u.inspector_uvs_soft, (Vec2{inf, inf}));
  EXPECT_EQ(u.offset, (Vec2{0.0f, 0.0f}));
  EXPECT_FALSE(scene.numerals_start.has_value());
  EXPECT_EQ(scene.visible_characters, 3u);
}

TEST(UpdateSceneAt, BonesOfEveryWalkerInOrderEachAtItsOwnTime) {
  Inputs in;
  in.step = sim_step;
  Character walked = fresh_character({0.25f, 0.75f});
  for (std::uint64_t i = 0; i < 200; ++i)
    record_step(walked, {1, 0, StepKind::Walk, true}, sim_step * i, 1080.0f);
  Walker early{walked, {0.25f, 0.75f}, 100, AutomatonState{}};
  Walker late{walked, {0.25f, 0.75f}, 1000, AutomatonState{}};
  in.walkers = {early, late};
  // t is 250 steps plus 1234 ns, off a step boundary. The early walker is about 150 steps into its
  // walk, and the late one, starting at step 1000, has not begun.
  const Duration t = sim_step * 250 + Duration::from_nanos(1234);
  const Scene scene = in.at(t);

  const Bones first = pose_at(walked, t - sim_step * 100, sim_step, model_bind);
  for (std::size_t b = 0; b < 7; ++b) EXPECT_EQ(scene.bones[b], first[b]) << b;
  // The second walker has not started: the resting pose on its first record.
  const Vec2 p = walked.steps[0].position;
  // Indices 7 + k address the second walker's seven bones.
  EXPECT_EQ(scene.bones[7 + 3].position, p);
  EXPECT_EQ(scene.bones[7 + 5].position, p);
  EXPECT_FLOAT_EQ(scene.bones[7 + 3].angle, -std::numbers::pi_v<float> / 4.0f);
  EXPECT_FLOAT_EQ(scene.bones[7 + 1].angle, std::numbers::pi_v<float> / 4.0f);
  // Bones beyond the walkers keep what they held.
  for (std::size_t b = 14; b < max_bones; ++b) EXPECT_EQ(scene.bones[b], boot_scene().bones[b]);
}

TEST(UpdateSceneAt, GoalRingsComeFromTheGoalStates) {
  Inputs in;
  in.goals = {GoalState{ShaderFunction::Sin, ms(40'000), {1.0f, 2.0f}},
              GoalState{ShaderFunction::Add, std::nullopt, {3.0f, 4.0f}}};
  Scene scene = in.at(ms(40'500));
  EXPECT_EQ(scene.goal_instances, goal_effect_instances(in.goals, ms(40'500)));
  EXPECT_EQ(scene.goal_instances.size(), 2u);
  // A scene that held more rings holds the new ones alone.
  in.goals.pop_back();
  // Reusing the same scene shows the ring list is replaced rather than appended: one goal left
  // gives one ring.
  update_scene_at(in.sources(), scene, ms(41'000));
  EXPECT_EQ(scene.goal_instances, goal_effect_instances(in.goals, ms(41'000)));
}

struct RingCase {
  std::optional<Duration> reached;
  Duration t;
  float size;
  float green;
};

TEST(GoalEffectInstances, RingsGrowAndTurnOverTheSecondAfterReaching) {
  // Over the second after reaching, size rises from 0.04 to 0.06 and green falls from 1 to 0.
  // Before reaching, or with no reach time, the values stay 0.04 and 1. Red and blue are always
  // 0.5.
  for (const RingCase& c : {
           RingCase{std::nullopt, ms(50'000), 0.04f, 1.0f},
           RingCase{ms(40'000), ms(30'000), 0.04f, 1.0f},  // reached later than t
           RingCase{ms(40'000), ms(40'000), 0.04f, 1.0f},
           RingCase{ms(40'000), ms(40'500), 0.05f, 0.5f},
           RingCase{ms(40'000), ms(41'000), 0.06f, 0.0f},
           RingCase{ms(40'000), ms(90'000), 0.06f, 0.0f},
       }) {
    const std::vector<GoalState> goals{{ShaderFunction::Step, c.reached, {0.3f, -0.7f}}};
    const std::vector<Instance> rings = goal_effect_instances(goals, c.t);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].position_x, 0.3f);
    EXPECT_EQ(rings[0].position_y, -0.7f);
    EXPECT_FLOAT_EQ(rings[0].size, c.size) << c.t.as_nanos();
    EXPECT_FLOAT_EQ(rings[0].colour[0], 0.5f);
    EXPECT_FLOAT_EQ(rings[0].colour[1], c.green) << c.t.as_nanos();
    EXPECT_FLOAT_EQ(rings[0].colour[2], 0.5f);
  }
  EXPECT_TRUE(goal_effect_instances({}, ms(1000)).empty());
}

TEST(SceneUpdate, CopiesTheBonesOfTheCharactersOverTheFront) {
  // The counts run from 0, which copies nothing, to 16, the most characters allowed; 17 aborts in
  // the death test.
  for (std::uint32_t count : {0u, 1u, 6u, 16u}) {
    Scene scene = boot_scene();
    const std::vector<Bone> before = scene.bones;
    std::vector<Bone> bones(7 * count);
    for (std::size_t b = 0; b < bones.size(); ++b) bones[b] = Bone{{float(b), 0.5f}, 0.25f, 1.0f};
    Uniforms u;
    u.time = 3.0f;
    const std::vector<Instance> goals{{1, 2, 0.04f, {0.5f, 1, 0.5f}}};
    const auto start = Scene::Clock::now();
    scene.update(u, goals, bones, start, count);

    for (std::size_t b = 0; b < max_bones; ++b)
      EXPECT_EQ(scene.bones[b], b < bones.size() ? bones[b] : before[b]) << count << " " << b;
    EXPECT_EQ(scene.visible_characters, count);
    EXPECT_EQ(scene.uniforms, u);
    EXPECT_EQ(scene.goal_instances, goals);
    EXPECT_EQ(scene.numerals_start, start);
  }
}

using SceneInvariantsDeathTest = ::testing::Test;

TEST(SceneInvariantsDeathTest, BrokenCallerContractsAbort) {
  Scene scene = boot_scene();
  const std::vector<Bone> six(6), seventeen_characters(7 * 17);
  // The anchored patterns demand exactly the message and its newline.
  EXPECT_DEATH(scene.update({}, {}, six, std::nullopt, 1),
               "^The scene update needs exactly 7 bones per character!\n$");
  EXPECT_DEATH(scene.update({}, {}, seventeen_characters, std::nullopt, 17),
               "^The scene's bone list cannot hold that many characters!\n$");

  Inputs in;
  in.step = Duration::zero();
  EXPECT_DEATH(in.at(ms(1000)), "^The simulation step must not be zero!\n$");
  in = Inputs{};
  in.walkers.clear();
  EXPECT_DEATH(in.at(ms(1000)), "^The scene needs at least one walker!\n$");
  in.walkers.assign(17, walker_with_records(0, 1));
  EXPECT_DEATH(in.at(ms(1000)), "^The scene shows at most 16 walkers!\n$");
  // 2^40 steps of 100 ms is about 1.1e20 ns, more than a 64-bit nanosecond count can hold.
  in.walkers = {walker_with_records(0, 1), walker_with_records(std::uint64_t(1) << 40, 1)};
  EXPECT_DEATH(in.at(ms(1000)), "^A walker's start time does not fit a duration!\n$");
}

}  // namespace
}  // namespace glint::scene
