#include "simulation/precomputation.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <set>
#include <stop_token>
#include <thread>

#include "nodes/graph/elements/input_socket.hpp"
#include "simulation/camera_and_goals.hpp"
#include "simulation/support/generated_script.hpp"
#include "simulation/support/reference_precomputation.hpp"

namespace glint {
namespace {

constexpr Duration sim_step = Duration::from_nanos(6'944'444);

// A script whose whole picture is one value: the output node's own literal.
AnimatedGraph flat_script(float value) {
  AnimatedGraph script;
  AnimatedNode out;
  out.function = ShaderFunction::Output;
  out.visible = Interval::infinite(Keyframe{0});
  out.movements.tree[Keyframe{0}] = Vec2{0.0f, 0.0f};
  out.fields.push_back({});
  out.fields[0].tree[Keyframe{0}] = value;
  script.output = script.source.add_node(std::move(out));
  return script;
}

Walker walker_at(Vec2 position, std::uint64_t start_step, std::uint8_t threshold = 128) {
  return Walker{fresh_character(position), position, start_step,
                AutomatonState{0, true, threshold}};
}

PrecomputeInput input_for(AnimatedGraph script, std::vector<Walker> walkers, Duration total,
                          std::uint64_t hold_steps = 0) {
  return PrecomputeInput{std::move(walkers), std::move(script), sim_step, Vec2{0.0f, 0.0f},
                         hold_steps,         1080.0f,           total};
}

// Reports the first difference rather than one opaque inequality.
void expect_identical(const Precomputation& got, const Precomputation& want) {
  ASSERT_EQ(got.walkers.size(), want.walkers.size());
  for (std::size_t w = 0; w < want.walkers.size(); ++w) {
    const auto& a = got.walkers[w].character.steps;
    const auto& b = want.walkers[w].character.steps;
    ASSERT_EQ(a.size(), b.size()) << "walker " << w;
    for (std::size_t i = 0; i < b.size(); ++i) {
      ASSERT_EQ(a[i], b[i]) << "walker " << w << " record " << i;
    }
    ASSERT_EQ(got.walkers[w], want.walkers[w]) << "walker " << w;
  }
  ASSERT_EQ(got.camera_path.size(), want.camera_path.size());
  for (std::size_t i = 0; i < want.camera_path.size(); ++i) {
    ASSERT_EQ(got.camera_path[i], want.camera_path[i]) << "camera entry " << i;
  }
  ASSERT_EQ(got.goals, want.goals);
}

class MatchesThePlainProcedure : public ::testing::TestWithParam<std::vector<std::uint64_t>> {};

// On a script of the production's scale over 32 s: walkers that start apart, and walkers that
// start together on one spot (as the production's do) and so read the same cells.
TEST_P(MatchesThePlainProcedure, OnAProductionSizedScript) {
  AnimatedGraph script = generated_script(7);
  ASSERT_GE(script.source.graph().node_count(), 160u);
  ASSERT_GE(script.source.graph().link_count(), 250u);
  PrecomputeInput input =
      input_for(std::move(script), generated_walkers(GetParam()), Duration::from_secs(32), 3673);

  const Precomputation want = precompute_timeline_reference(input);
  expect_identical(precompute_timeline(input), want);
  expect_identical(precompute_timeline(input, 3), want);

  // The fixture has to exercise the walkers: several kinds of move, walkers whose thresholds
  // make them part ways, goals reached and goals missed.
  std::set<GaitPhase::Kind> phases;
  std::set<std::pair<std::int32_t, std::int32_t>> ends;
  for (const Walker& w : want.walkers) {
    for (const StepRecord& r : w.character.steps) phases.insert(r.phase.kind);
    ends.insert({w.character.grid_position.x, w.character.grid_position.y});
  }
  EXPECT_GE(phases.size(), 3u);
  EXPECT_GE(ends.size(), 2u);
  std::size_t reached = 0;
  for (const GoalState& g : want.goals) reached += g.reached.has_value();
  EXPECT_GT(reached, 0u);
  EXPECT_LT(reached, want.goals.size());
}

INSTANTIATE_TEST_SUITE_P(
    Walkers, MatchesThePlainProcedure,
    ::testing::Values(std::vector<std::uint64_t>{0, 144, 1000, 2300, 3673, 4104},
                      std::vector<std::uint64_t>{1000, 1000, 1000, 1000, 1000, 1000}));

// The picture turns solid from the first step of the tick at which a node or a link appears, and
// open again from the first step of the tick at which it goes: a walker in open space falls, and
// stands while the picture is solid.
TEST(Precomputation, PictureChangesAtTheTickANodeOrLinkComesOrGoes) {
  AnimatedGraph script = flat_script(0.0f);
  auto bright_node = [&](Interval visible) {
    AnimatedNode n;
    n.function = ShaderFunction::Add;
    n.visible = visible;
    n.movements.tree[visible.start] = Vec2{0.0f, 0.0f};
    n.fields.resize(2);
    n.fields[0].tree[visible.start] = 1.0f;
    n.fields[1].tree[visible.start] = 0.0f;
    return script.source.add_node(std::move(n));
  };
  const NodeIndex passing = bright_node(Interval::finite(Keyframe{4}, Keyframe{6}));
  ASSERT_TRUE(script.source.try_add_link(passing, script.output,
                                         AnimatedLink{Interval::infinite(Keyframe{0}), 0}));
  const NodeIndex lasting = bright_node(Interval::infinite(Keyframe{0}));
  ASSERT_TRUE(script.source.try_add_link(
      lasting, script.output, AnimatedLink{Interval::finite(Keyframe{9}, Keyframe{10}), 0}));
  const PrecomputeInput input =
      input_for(std::move(script), {walker_at({0.25f, 0.75f}, 0), walker_at({0.5f, 0.75f}, 0)},
                Duration::from_secs(3));

  const Precomputation want = precompute_timeline_reference(input);
  const auto& steps = want.walkers[0].character.steps;
  ASSERT_EQ(steps.size(), 432u);
  std::int32_t y = 810;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::uint32_t tick = tick_of(sim_step * i).tick;
    const bool solid = (tick >= 4 && tick < 6) || tick == 9;
    if (!solid) --y;
    EXPECT_EQ(steps[i].phase.kind == GaitPhase::Kind::Idle, solid) << "step " << i;
    EXPECT_EQ(steps[i].position.y, static_cast<float>(y) / 1080.0f) << "step " << i;
  }
  // The first step of tick 4 is step 145 (step 144 ends 64 ns before it).
  EXPECT_EQ(steps[144].phase.kind, GaitPhase::Kind::Falling);
  EXPECT_EQ(steps[145].phase.kind, GaitPhase::Kind::Idle);
  expect_identical(precompute_timeline(input), want);
  expect_identical(precompute_timeline(input, 2), want);
}

// The program is sampled at the track time of the step, whenever the walker started: a picture
// that turns solid at the time of step 159 stops both walkers there.
TEST(Precomputation, ProgramIsSampledAtTheStepTime) {
  AnimatedGraph script = flat_script(0.0f);
  AnimatedNode time;
  time.function = ShaderFunction::InputT;
  time.visible = Interval::infinite(Keyframe{0});
  time.movements.tree[Keyframe{0}] = Vec2{0.0f, 0.0f};
  const NodeIndex t = script.source.add_node(std::move(time));
  AnimatedNode after;
  after.function = ShaderFunction::Step;
  after.visible = Interval::infinite(Keyframe{0});
  after.movements.tree[Keyframe{0}] = Vec2{0.0f, 0.0f};
  after.fields.resize(2);
  after.fields[0].tree[Keyframe{0}] = 0.0f;
  after.fields[1].tree[Keyframe{0}] = (sim_step * 159).as_secs_f32();
  const NodeIndex step = script.source.add_node(std::move(after));
  const Interval always = Interval::infinite(Keyframe{0});
  ASSERT_TRUE(script.source.try_add_link(t, step, AnimatedLink{always, 0}));
  ASSERT_TRUE(script.source.try_add_link(step, script.output, AnimatedLink{always, 0}));
  const PrecomputeInput input =
      input_for(std::move(script), {walker_at({0.25f, 0.75f}, 0), walker_at({0.5f, 0.75f}, 50)},
                Duration::from_secs(2));

  const Precomputation want = precompute_timeline_reference(input);
  for (const Walker& w : want.walkers) {
    const auto& steps = w.character.steps;
    ASSERT_EQ(steps.size(), 288u - w.start_step);
    for (std::size_t r = 0; r < steps.size(); ++r) {
      const bool solid = r + w.start_step >= 159;
      EXPECT_EQ(steps[r].phase.kind == GaitPhase::Kind::Idle, solid) << "record " << r;
    }
  }
  expect_identical(precompute_timeline(input), want);
  expect_identical(precompute_timeline(input, 2), want);
}

TEST(Precomputation, TrackShorterThanAStep) {
  AnimatedGraph script = flat_script(0.0f);
  script.goals = {{{0.25f, 0.75f}, ShaderFunction::Sin}};
  const Precomputation out = precompute_timeline(input_for(
      std::move(script), {walker_at({0.25f, 0.75f}, 0)}, Duration::from_nanos(6'944'443)));
  EXPECT_TRUE(out.camera_path.empty());
  EXPECT_TRUE(out.walkers[0].character.steps.empty());
  ASSERT_EQ(out.goals.size(), 1u);
  EXPECT_EQ(out.goals[0], (GoalState{ShaderFunction::Sin, std::nullopt, {0.25f, 0.75f}}));
}

TEST(Precomputation, CameraHoldsThenFollows) {
  // Walkers that never start stay at their start positions.
  const Vec2 a{0.25f, 0.75f};
  const Vec2 b{0.5f, 0.25f};
  PrecomputeInput input = input_for(
      flat_script(1.0f), {walker_at(a, 1'000'000), walker_at(b, 1'000'000)}, sim_step * 3676, 3673);
  input.hold_camera = {0.1f, 0.2f};
  const Precomputation out = precompute_timeline(input);
  ASSERT_EQ(out.camera_path.size(), 3676u);
  for (std::size_t i = 0; i < 3673; ++i) ASSERT_EQ(out.camera_path[i], input.hold_camera) << i;

  const float dt = sim_step.as_secs_f32();
  const Vec2 pa{270.0f / 1080.0f, 810.0f / 1080.0f};
  const Vec2 pb{540.0f / 1080.0f, 270.0f / 1080.0f};
  const Vec2 k = (pa + pb) / 2.0f + Vec2{-0.8888889f, -0.5f};
  const Vec2 v = (k - input.hold_camera) * 1.5f * dt * 0.99f;
  const Vec2 entry = input.hold_camera + dt * v;
  EXPECT_EQ(out.camera_path[3673], entry);
  const Vec2 v2 = ((k - entry) * 1.5f * dt + v) * 0.99f;
  EXPECT_EQ(out.camera_path[3674], entry + dt * v2);
  EXPECT_EQ(precompute_timeline_reference(input).camera_path, out.camera_path);
}

TEST(Precomputation, NoWalkersEaseTheCameraTowardsTheOrigin) {
  PrecomputeInput input = input_for(flat_script(0.0f), {}, sim_step * 2000, 10);
  input.hold_camera = {1.0f, -2.0f};
  const Precomputation out = precompute_timeline(input);
  ASSERT_EQ(out.camera_path.size(), 2000u);
  const float dt = sim_step.as_secs_f32();
  EXPECT_EQ(out.camera_path[10], input.hold_camera + dt * (-input.hold_camera * 1.5f * dt * 0.99f));
  // A lightly damped spring: it swings past the origin and settles there.
  EXPECT_LT(length_squared(out.camera_path.back()), 1e-6f);
  bool overshot = false;
  for (const Vec2& c : out.camera_path) overshot = overshot || c.x < 0.0f;
  EXPECT_TRUE(overshot);
  EXPECT_TRUE(out.walkers.empty());
}

TEST(Precomputation, WalkerBeforeItsStartReachesAGoalAtTimeZero) {
  AnimatedGraph script = flat_script(0.0f);
  script.goals = {{{0.27f, 0.76f}, ShaderFunction::Add}, {{0.35f, 0.75f}, ShaderFunction::Cube}};
  const Precomputation out = precompute_timeline(
      input_for(std::move(script), {walker_at({0.25f, 0.75f}, 500)}, sim_step * 100));
  EXPECT_EQ(out.goals[0].reached, Duration::zero());
  EXPECT_EQ(out.goals[1].reached, std::nullopt);
  EXPECT_TRUE(out.walkers[0].character.steps.empty());
}

TEST(Precomputation, ReachDistanceIsStrict) {
  // The largest offset whose square is below the limit reaches; the next float does not.
  float inside = 0.04f;
  while (inside * inside >= goal_reach_squared) inside = std::nextafter(inside, 0.0f);
  while (std::nextafter(inside, 1.0f) * std::nextafter(inside, 1.0f) < goal_reach_squared) {
    inside = std::nextafter(inside, 1.0f);
  }
  const float outside = std::nextafter(inside, 1.0f);
  AnimatedGraph script = flat_script(0.0f);
  script.goals = {{{inside, 0.0f}, ShaderFunction::Add},
                  {{outside, 0.0f}, ShaderFunction::Add},
                  {{0.0f, -outside}, ShaderFunction::Add}};
  const Precomputation out = precompute_timeline(
      input_for(std::move(script), {walker_at({0.0f, 0.0f}, 1000)}, sim_step * 3));
  EXPECT_EQ(out.goals[0].reached, Duration::zero());
  EXPECT_EQ(out.goals[1].reached, std::nullopt);
  EXPECT_EQ(out.goals[2].reached, std::nullopt);
}

TEST(Precomputation, GoalKeepsTheEarliestReach) {
  // Everything is open: walkers fall one cell per step. The goal lies 60 cells below the start.
  AnimatedGraph script = flat_script(0.0f);
  script.goals = {{{0.25f, 0.75f - 60.0f / 1080.0f}, ShaderFunction::Step}};
  const Walker early = walker_at({0.25f, 0.75f}, 10);
  const Walker late = walker_at({0.25f, 0.75f}, 40);
  const PrecomputeInput alone = input_for(script, {early}, sim_step * 200);
  const std::optional<Duration> first = precompute_timeline(alone).goals[0].reached;
  ASSERT_TRUE(first.has_value());
  // Reached once the walker is strictly within 0.04 (43.2 cells) of the goal: after 17 falls.
  EXPECT_EQ(*first, sim_step * (10 + 16));
  for (const auto& order : {std::vector<Walker>{early, late}, std::vector<Walker>{late, early}}) {
    const Precomputation out = precompute_timeline(input_for(script, order, sim_step * 200), 2);
    EXPECT_EQ(out.goals[0].reached, first);
    for (const Walker& w : out.walkers) EXPECT_EQ(w.character.steps.size(), 200 - w.start_step);
  }
}

TEST(Precomputation, ResetWalkers) {
  Walker w = walker_at({0.25f, 0.75f}, 4104, 96);
  w.automaton.facing = 1;
  w.automaton.invert = false;
  record_step(w.character, {1, 0, StepKind::Walk, false}, Duration::zero(), 1080.0f);
  const std::vector<Walker> fresh = reset_walkers({w, walker_at({NAN, -1e20f}, 3)});
  ASSERT_EQ(fresh.size(), 2u);
  EXPECT_EQ(fresh[0].character.grid_position, (GridPosition{270, 810}));
  EXPECT_EQ(fresh[0].character, fresh_character({0.25f, 0.75f}));
  EXPECT_EQ(fresh[0].automaton, (AutomatonState{0, false, 96}));
  EXPECT_EQ(fresh[0].start_step, 4104u);
  EXPECT_EQ(fresh[0].position, (Vec2{0.25f, 0.75f}));
  EXPECT_EQ(fresh[1].character.grid_position, (GridPosition{0, INT32_MIN}));
}

// A long program takes many seconds to simulate over the track: a stop asked for at any point of
// the run, before it begins, while the programs are built and while the walkers move, ends it on
// every thread soon after, with PrecomputationStopped and no result.
TEST(Precomputation, AStopEndsTheRunSoonOnEveryThread) {
  const AnimatedGraph script = chain_script(20'000);
  for (const std::size_t threads : {std::size_t{1}, std::size_t{4}}) {
    for (const int after_ms : {0, 30, 400}) {
      PrecomputeInput input =
          input_for(script, generated_walkers({0, 0, 10, 10, 500, 500}), Duration::from_secs(140));
      std::stop_source stop;
      if (after_ms == 0) stop.request_stop();
      auto run = std::async(std::launch::async, [&] {
        return precompute_timeline(std::move(input), threads, stop.get_token());
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
      stop.request_stop();
      const auto asked = std::chrono::steady_clock::now();
      ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready)
          << threads << " threads, stopped after " << after_ms << " ms";
      EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
      EXPECT_THROW(run.get(), PrecomputationStopped);
    }
  }
}

TEST(PrecomputationDeath, HiddenOutputAborts) {
  AnimatedGraph script = flat_script(0.0f);
  script.source.node_weight(script.output)->visible = Interval::finite(Keyframe{0}, Keyframe{2});
  const PrecomputeInput input =
      input_for(script, {walker_at({0.25f, 0.75f}, 1000)}, Duration::from_secs(1));
  EXPECT_DEATH(precompute_timeline(input), "Could not convert animation graph to editor!");
}

}  // namespace
}  // namespace glint
