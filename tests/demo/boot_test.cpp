// Boot, the runtime texts and the precomputation task.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "demo/demo.hpp"
#include "demo_fixture.hpp"
#include "nodes/script/script_writer.hpp"
#include "platform/gpu/gpu_fixture.hpp"

namespace glint::demo {
namespace {

using testing::boot;
using testing::four_node_script;

// A GPU fixture, because booting creates shaders.
class Boot : public gpu::testing::GpuTest {};

TEST_F(Boot, StartsOnTheTitleScreenWithTheSongQueuedAndPaused) {
  testing::Booted b = boot(four_node_script());
  const Demo& demo = b.demo;
  EXPECT_FALSE(demo.ready);
  EXPECT_FALSE(demo.started);
  EXPECT_TRUE(demo.fullscreen);
  EXPECT_TRUE(b.player->is_paused());
  // Exactly one track has been appended to the player, which stays paused until the demo starts.
  EXPECT_EQ(b.player->appended(), 1u);
  EXPECT_EQ(demo.song_length, Duration::from_secs(2));
  EXPECT_EQ(demo.step, Duration::from_nanos(6'944'444));
  EXPECT_EQ(demo.animated_editor.playback_time, Duration::zero());
  EXPECT_EQ(demo.animated_editor.editor.zoom, 10.0f);
  EXPECT_EQ(demo.animated_editor.editor.graph.output, 0u);
  EXPECT_TRUE(demo.camera_path.empty());
  EXPECT_TRUE(demo.goals.empty());
  EXPECT_TRUE(demo.shader_text.text().empty());
  EXPECT_TRUE(demo.scene.literals.empty());
  EXPECT_EQ(demo.scene.scene_buffer_size, (scene::SceneBufferSize{1920, 1080}));
  ASSERT_NE(demo.animated_editor.editor.preview_shader, nullptr);
  EXPECT_NE(demo.animated_editor.editor.preview_shader->shader, nullptr);

  // Each of the six walkers gets its own threshold, in this order. All of them start at (0.25,
  // 0.75), which is cell (270, 810), and at step 4104.
  const std::uint8_t thresholds[] = {64, 128, 32, 96, 160, 192};
  ASSERT_EQ(demo.walkers.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const Walker& w = demo.walkers[i];
    EXPECT_EQ(w.automaton, (AutomatonState{0, true, thresholds[i]})) << i;
    EXPECT_EQ(w.position, (Vec2{0.25f, 0.75f}));
    EXPECT_EQ(w.start_step, 4104u);
    EXPECT_EQ(w.character, fresh_character({0.25f, 0.75f}));
    EXPECT_EQ(w.character.grid_position, (GridPosition{270, 810}));
  }

  constexpr float far = std::numeric_limits<float>::infinity();
  const scene::Uniforms& u = demo.scene.uniforms;
  EXPECT_EQ(u.time, 0.0f);
  EXPECT_EQ(u.character_size, 0.025f);
  EXPECT_EQ(u.camera_position, (Vec2{0, 0}));
  EXPECT_EQ(u.character_position, (Vec2{0.25f, 0.75f}));
  EXPECT_EQ(u.aspect_ratio, 1.7777778f);
  // Both inspector UV pairs start at infinity on both axes.
  EXPECT_EQ(u.inspector_uvs_strong, (Vec2{far, far}));
  EXPECT_EQ(u.inspector_uvs_soft, (Vec2{far, far}));
  EXPECT_EQ(u.quadtree, 0.0f);
}

TEST_F(Boot, TheSceneHoldsSixteenCopiesOfTheRestingPose) {
  testing::Booted b = boot(four_node_script());
  const Bones rest = pose_at(fresh_character({0.25f, 0.75f}), Duration::zero(),
                             Duration::from_nanos(6'944'444), load_character_bind_positions());
  const std::vector<Bone>& bones = b.demo.scene.bones;
  // 112 bones are 16 copies of the seven-bone resting pose, so bone i is compared with rest[i %
  // 7].
  ASSERT_EQ(bones.size(), 112u);
  for (std::size_t i = 0; i < bones.size(); ++i) EXPECT_EQ(bones[i], rest[i % 7]) << i;
}

TEST_F(Boot, ReadyOnlyOnceTheFirstPrecomputationHasArrived) {
  testing::Booted b = boot(four_node_script());
  // Boot returns one Perform step. Running it yields a Precomputed message, but the demo becomes
  // ready only when update handles that message.
  ASSERT_EQ(b.first.steps().size(), 1u);
  ASSERT_TRUE(std::holds_alternative<Task::Perform>(b.first.steps()[0]));
  DemoMessage result = testing::run_step(b.first.steps()[0]);
  ASSERT_TRUE(std::holds_alternative<message::Precomputed>(result));
  EXPECT_FALSE(b.demo.ready) << "the result has not been handled yet";
  const Precomputation& p = std::get<message::Precomputed>(result).result;
  // Two seconds divided by 6,944,444 ns is just over 288, so there are 288 entries.
  EXPECT_EQ(p.camera_path.size(), 288u) << "one per step of the two-second track";
  EXPECT_EQ(p.walkers.size(), 6u);

  EXPECT_TRUE(b.demo.update(std::move(result)).empty());
  EXPECT_TRUE(b.demo.ready);
  EXPECT_EQ(b.demo.camera_path.size(), 288u);
}

// Precomputations run on copies of the script as it was when they started. Only the one started
// last counts: one started before it is stopped when the newer one starts, and its result, or a
// result it had finished before but that arrives after, is dropped in either order of arrival.
TEST_F(Boot, OnlyTheNewestPrecomputationCounts) {
  // When older_last is true, the newer result is applied first and the stale ones after it;
  // otherwise the stale ones come first, and ready stays false until the newer result arrives.
  for (const bool older_last : {true, false}) {
    testing::Booted b = boot(four_node_script());
    Task older = spawn_precompute(b.demo);
    Task finished_before = spawn_precompute(b.demo);
    // This one runs to completion before the goal edit starts the newer precomputation, so it was
    // not stopped.
    DemoMessage from_finished = testing::run_step(finished_before.steps()[0]);
    ASSERT_FALSE(std::get<message::Precomputed>(from_finished).stopped);
    // Creating a goal starts the newer precomputation and returns its single step.
    Task newer = b.demo.update(message::CreateGoal{{0.5f, 0.5f}});
    ASSERT_EQ(newer.steps().size(), 1u);
    DemoMessage from_older = testing::run_step(older.steps()[0]);
    EXPECT_TRUE(std::get<message::Precomputed>(from_older).stopped) << "stopped by the next";
    DemoMessage from_newer = testing::run_step(newer.steps()[0]);
    ASSERT_FALSE(std::get<message::Precomputed>(from_newer).stopped);
    EXPECT_EQ(std::get<message::Precomputed>(from_newer).result.goals.size(), 1u);
    if (older_last) {
      b.demo.update(std::move(from_newer));
      b.demo.update(std::move(from_finished));
      b.demo.update(std::move(from_older));
    } else {
      b.demo.update(std::move(from_older));
      b.demo.update(std::move(from_finished));
      EXPECT_FALSE(b.demo.ready) << "nothing was applied";
      b.demo.update(std::move(from_newer));
    }
    EXPECT_TRUE(b.demo.ready);
    EXPECT_EQ(b.demo.goals.size(), 1u) << "the goal of the script as it is";
    EXPECT_EQ(b.demo.camera_path.size(), 288u);
  }
}

// The application keeps the last precomputation that finished and hands it to the next one,
// which takes over what the edits since have left as it was: after a goal, which the walkers do
// not read, it simulates nothing again, and its result is that of a precomputation from scratch.
TEST_F(Boot, TheNextPrecomputationTakesOverFromTheLastFinished) {
  testing::Booted b = boot(four_node_script());
  // Start step 10 lies inside the 288-step track, unlike the boot's 4104, so the walkers really
  // are simulated.
  for (Walker& w : b.demo.walkers) w.start_step = 10;  // they move on the two-second track
  Task first = spawn_precompute(b.demo);
  b.demo.update(testing::run_step(first.steps()[0]));
  ASSERT_NE(b.demo.last_precomputation, nullptr);
  EXPECT_EQ(first_simulated_step(*b.demo.last_precomputation), 0u);

  Task next = b.demo.update(message::CreateGoal{{0.5f, 0.5f}});
  ASSERT_EQ(next.steps().size(), 1u);
  DemoMessage resumed = testing::run_step(next.steps()[0]);
  const message::Precomputed& taken_over = std::get<message::Precomputed>(resumed);
  // The taken-over history starts simulating at step 288, one past the end of the track, so
  // nothing is rerun.
  EXPECT_EQ(first_simulated_step(*taken_over.history), 288u) << "nothing simulated again";
  const Precomputation taken_over_result = taken_over.result;
  const std::shared_ptr<const PrecomputeHistory> history = taken_over.history;
  b.demo.update(std::move(resumed));
  EXPECT_EQ(b.demo.last_precomputation, history) << "kept for the one after";

  // Clearing the kept history makes the next precomputation simulate from step 0, for comparison.
  b.demo.last_precomputation = nullptr;
  Task from_scratch = spawn_precompute(b.demo);
  DemoMessage whole = testing::run_step(from_scratch.steps()[0]);
  const message::Precomputed& simulated = std::get<message::Precomputed>(whole);
  EXPECT_EQ(first_simulated_step(*simulated.history), 0u);
  EXPECT_EQ(taken_over_result, simulated.result);
  ASSERT_EQ(taken_over_result.walkers.size(), 6u);
  // 288 - 10 = 278 records, one per step from the walker's start step.
  EXPECT_EQ(taken_over_result.walkers[0].character.steps.size(), 278u);
}

TEST_F(Boot, TheEmbeddedAssetsBootOnTheDefaultOutputDevice) {
  // Uses the production assets: the real track, which is longer than 120 s.
  auto [demo, first] = Demo::create(testing::headless_context(), production_assets());
  EXPECT_TRUE(demo.audio.player().is_paused());
  EXPECT_FALSE(demo.audio.player().empty());
  EXPECT_GT(demo.song_length, Duration::from_secs(120)) << "the production's own track";
  EXPECT_EQ(demo.audio.song_position(), Duration::zero());
  EXPECT_FALSE(first.empty());
}

TEST(RuntimeTexts, TicksBecomeTimesAndColoursRgba) {
  const AnimatedText texts[] = {
      {Keyframe{6}, Keyframe{11}, "white", {10, 20}, TextColour::White, false, true},
      {Keyframe{0}, Keyframe{1}, "black", {0, 0}, TextColour::Black, true, false},
  };
  // Keyframe ticks become 250 ms each: 6 gives 1500 ms, 11 gives 2750 ms and 1 gives 250 ms. White
  // becomes opaque (1, 1, 1, 1), Black becomes (0, 0, 0, 1), and the two flags pass through
  // unchanged.
  const std::vector<TimedText> timed = runtime_texts(texts);
  ASSERT_EQ(timed.size(), 2u);
  EXPECT_EQ(timed[0], (TimedText{"white",
                                 Duration::from_millis(1500),
                                 Duration::from_millis(2750),
                                 {10, 20},
                                 {1, 1, 1, 1},
                                 false,
                                 true}));
  EXPECT_EQ(timed[1], (TimedText{"black",
                                 Duration::zero(),
                                 Duration::from_millis(250),
                                 {0, 0},
                                 {0, 0, 0, 1},
                                 true,
                                 false}));
}

// Every boot failure ends the program with its fixed message.
class BootDeath : public gpu::testing::GpuTest {};

TEST_F(BootDeath, AbortsWithTheFixedMessages) {
  // The threadsafe style re-runs the test binary for each death check instead of forking the
  // running process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // An unterminated script fails to parse, and the message goes on with a position beginning with
  // 1:.
  EXPECT_DEATH(testing::boot_text("(source: oops"),
               "Failed to load animation data. Please contact tobrin!: 1:");

  AnimatedGraph late = four_node_script();
  // An output node visible only from keyframe 1 makes the conversion to the editor fail.
  late.source.node_weight(late.output)->visible = Interval::infinite(Keyframe{1});
  EXPECT_DEATH(boot(late), "Could not convert animation graph to editor!");

  const std::string script = write_animation(four_node_script());
  // An audio loader that returns Err aborts the boot, with the loader's error appended to the
  // fixed message.
  const auto boot_without_audio = [&] {
    BootAssets assets{
        script,
        []() -> Result<audio::Audio, std::string> { return Err(std::string("no audio device")); },
        load_character_bind_positions()};
    Demo::create(testing::headless_context(), assets);
  };
  EXPECT_DEATH(boot_without_audio(), "Failed to initialise audio!: no audio device");
}

}  // namespace
}  // namespace glint::demo
