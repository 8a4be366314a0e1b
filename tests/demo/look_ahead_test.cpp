// The shaders of the script's coming changes, worked out while the production plays towards them:
// what is listed ahead is exactly what the scene and the node view take at the change, and an
// edit or a jump back forgets it.

#include "demo/look_ahead.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "demo_fixture.hpp"
#include "node_view/pipeline/preview_compiler.hpp"
#include "nodes/editor/animated_editor.hpp"

namespace glint::demo {
namespace {

struct Playing {
  testing::Booted booted = testing::boot_text(std::string(production_assets().script));
  Demo& demo = booted.demo;

  void play_at(Duration t) {
    booted.player->set_position(t);
    booted.player->play();
    Task follow_up = demo.update(message::Tick{});
    for (Task::Step& step : follow_up.steps()) demo.update(testing::run_step(step));
  }
  const std::string& scene_text() const { return *demo.scene.frag_shader.text; }
  const std::string& preview_text() const {
    return demo.animated_editor.editor.preview_shader->shader->program;
  }
};

TEST(LookAhead, WhatIsListedAheadIsWhatTheSceneAndTheNodeViewTakeAtTheChange) {
  Playing p;
  const AnimatedGraph& script = p.demo.animated_editor.animation;
  // Changes in the scene, each played towards from a few seconds ahead of it, until three are
  // checked and one of them at least changed the scene's shader.
  int checked = 0, scene_changes = 0;
  for (Keyframe after = tick_of(Duration::from_secs(40)); checked < 3 || scene_changes < 1;) {
    ASSERT_LT(after.tick, tick_of(Duration::from_secs(140)).tick);
    const std::optional<Keyframe> change =
        next_visible_set_change(script, after, Keyframe{after.tick + 400});
    ASSERT_TRUE(change) << after.tick;
    after = *change;
    const Duration at = time_of(*change);
    // Frames every 100 ms from 3 s before the change to just before it.
    for (Duration t = at - Duration::from_secs(3); t < at; t += Duration::from_millis(100)) {
      p.play_at(t);
    }
    ASSERT_FALSE(p.demo.look_ahead.changes.empty());
    const LookAhead::Change nearest = p.demo.look_ahead.changes.front();
    ASSERT_EQ(nearest.tick, *change);
    if (!nearest.scene_shader) continue;  // a graph without output keeps the shaders it had
    ASSERT_FALSE(p.demo.scene.upcoming_shaders.empty());
    EXPECT_EQ(p.demo.scene.upcoming_shaders.front(), nearest.scene_shader);
    ASSERT_FALSE(p.demo.look_ahead.preview_programs.empty());
    EXPECT_EQ(p.demo.look_ahead.preview_programs.front(), nearest.preview_program);

    if (p.scene_text() != *nearest.scene_shader) ++scene_changes;
    // A change of tick k shows from the first frame after k's moment.
    p.play_at(at + Duration::from_millis(50));
    // Compared as strings of a few thousand characters: only whether they are equal is reported.
    EXPECT_TRUE(p.scene_text() == *nearest.scene_shader) << "tick " << change->tick;
    EXPECT_TRUE(p.preview_text() == *nearest.preview_program) << "tick " << change->tick;
    ++checked;
  }
}

TEST(LookAhead, AJumpBackOrALoadedScriptForgetsWhatWasWorkedOut) {
  Playing p;
  for (Duration t = Duration::from_secs(60); t < Duration::from_secs(63);
       t += Duration::from_millis(100)) {
    p.play_at(t);
  }
  ASSERT_FALSE(p.demo.look_ahead.changes.empty());

  // Back to 40 s: what is listed lies ahead of 40 s, not of 63 s.
  p.play_at(Duration::from_secs(40));
  for (const LookAhead::Change& change : p.demo.look_ahead.changes) {
    EXPECT_GT(change.tick.tick, tick_of(Duration::from_secs(40)).tick);
    EXPECT_LE(change.tick.tick, tick_of(Duration::from_secs(40)).tick + LookAhead::horizon_ticks);
  }

  p.demo.update(message::Loaded{Box<AnimatedGraph>(p.demo.animated_editor.animation)});
  EXPECT_TRUE(p.demo.look_ahead.changes.empty());
  EXPECT_TRUE(p.demo.look_ahead.preview_programs.empty());
  EXPECT_TRUE(p.demo.scene.upcoming_shaders.empty());
}

}  // namespace
}  // namespace glint::demo
