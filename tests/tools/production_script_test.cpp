// The committed animation script: its form, its scale, and the walkers' journey over it under
// the application's boot conditions.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "arrangement/arrangement.hpp"
#include "make_script/boot_conditions.hpp"
#include "nodes/graph/elements/node_kinds.hpp"
#include "nodes/graph/graph_compiler.hpp"
#include "nodes/script/graph_at.hpp"
#include "nodes/script/script_writer.hpp"
#include "production_data.hpp"
#include "simulation/precomputation.hpp"

namespace glint {
namespace {

using test::script;

std::uint32_t node_count(const AnimatedGraph& s) { return s.source.graph().node_count(); }

template <class Visit>
void for_each_node(const AnimatedGraph& s, Visit visit) {
  const auto& g = s.source.graph();
  // The loop runs up to node_bound and skips any index where node_weight gives null, so gaps in
  // the index range are passed over.
  for (NodeIndex n = 0; n < g.node_bound(); ++n) {
    if (const AnimatedNode* node = g.node_weight(n)) visit(n, *node);
  }
}

template <class Visit>
void for_each_link(const AnimatedGraph& s, Visit visit) {
  const auto& g = s.source.graph();
  // Links are walked the same way, up to link_bound, skipping indices where link gives null.
  for (LinkIndex l = 0; l < g.link_bound(); ++l) {
    if (const auto* link = g.link(l)) visit(l, *link);
  }
}

// The application's song length: the committed track's, as the player's decoder reports it.
Duration song_length() {
  // Decoded once and cached. A missing length records a failure and gives zero, so the tests that
  // use it fail instead of crashing.
  static const std::optional<Duration> length = test::soundtrack_length();
  EXPECT_TRUE(length.has_value());
  return length.value_or(Duration::zero());
}

TEST(ProductionScript, ReadsAndWritesBackToTheSameText) {
  const std::string& text = test::script_text();
  ASSERT_FALSE(text.empty());
  // The writer's text lacks the file's final newline, so one is added before comparing.
  EXPECT_EQ(write_animation(script()) + "\n", text);
}

TEST(ProductionScript, OutputIsALoneNodeAtTheOriginFromTheStart) {
  const AnimatedGraph& s = script();
  ASSERT_EQ(s.output, 0u);
  const AnimatedNode* out = s.source.node_weight(0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->function, ShaderFunction::Output);
  EXPECT_EQ(out->visible, Interval::infinite(Keyframe{0}));
  ASSERT_FALSE(out->movements.tree.empty());
  EXPECT_EQ(out->movements.tree.begin()->first, Keyframe{0});
  EXPECT_EQ(out->movements.tree.begin()->second, (Vec2{0.0f, 0.0f}));
  // Before the scene fades in, the output node is the whole graph.
  EXPECT_EQ(graph_at(s, time_of(Keyframe{arrangement::fade_in_tick})).graph.graph().node_count(),
            1u);
}

TEST(ProductionScript, NodesAndLinksKeepTheEditorsInvariants) {
  const AnimatedGraph& s = script();
  for_each_node(s, [](NodeIndex n, const AnimatedNode& node) {
    // Every node needs one field per input socket of its kind, a first movement key at the tick it
    // appears, and, if its visibility is finite, an end after its start.
    EXPECT_EQ(node.fields.size(), input_sockets(node.function).size()) << "node " << n;
    ASSERT_FALSE(node.movements.tree.empty()) << "node " << n;
    EXPECT_EQ(node.movements.tree.begin()->first, node.visible.start) << "node " << n;
    if (node.visible.is_finite()) {
      EXPECT_LT(node.visible.start, node.visible.end) << "node " << n;
    }
  });
  for_each_link(s, [&](LinkIndex l, const auto& link) {
    const AnimatedNode* target = s.source.node_weight(link.target);
    ASSERT_NE(target, nullptr);
    // A link's field_index picks an input socket on its target, so it must be below that kind's
    // socket count.
    EXPECT_LT(link.weight.field_index, input_sockets(target->function).size()) << "link " << l;
  });
}

// Everything the script keys lies within the track.
TEST(ProductionScript, NoTickLiesPastTheTracksEnd) {
  const AnimatedGraph& s = script();
  std::uint32_t last = 0;
  // last becomes the highest tick keyed anywhere in the script: visibility bounds, movement,
  // field, pan, zoom and shader-visibility keys, and each text's appear and disappear ticks.
  auto see = [&](Keyframe k) { last = std::max(last, k.tick); };
  auto see_interval = [&](const Interval& v) {
    see(v.start);
    // An infinite interval's end is not a tick, so only finite ends are looked at.
    if (v.is_finite()) see(v.end);
  };
  for_each_node(s, [&](NodeIndex, const AnimatedNode& node) {
    see_interval(node.visible);
    for (const auto& [k, v] : node.movements.tree) see(k);
    for (const auto& field : node.fields) {
      for (const auto& [k, v] : field.tree) see(k);
    }
  });
  for_each_link(s, [&](LinkIndex, const auto& link) { see_interval(link.weight.visible); });
  for (const auto& [k, v] : s.pan_history.tree) see(k);
  for (const auto& [k, v] : s.zoom_history.tree) see(k);
  for (const auto& [k, v] : s.shader_visibility_history.tree) see(k);
  for (const AnimatedText& t : s.texts) {
    see(t.appear);
    see(t.disappear);
  }
  EXPECT_LE(last, tick_of(song_length()).tick);
}

// The graph builds at every tick, and its literals fit the shaders' uniform array of 512 slots.
TEST(ProductionScript, GraphBuildsAtEveryTickOfTheTrack) {
  const AnimatedGraph& s = script();
  const std::uint32_t end = tick_of(song_length()).tick;
  std::size_t most_literals = 0;
  // The graph is built at every tick from 0 through the track's last tick, and the largest literal
  // count is kept, so a single tick over the limit fails the test.
  for (std::uint32_t k = 0; k <= end; ++k) {
    const EditorGraph graph = graph_at(s, time_of(Keyframe{k}));
    most_literals = std::max(most_literals, collect_literals(graph).size());
  }
  EXPECT_LE(most_literals, 512u);
}

TEST(ProductionScript, HasTheScaleOfARealProduction) {
  const AnimatedGraph& s = script();
  EXPECT_GE(node_count(s), 150u);
  EXPECT_LE(node_count(s), 200u);
  EXPECT_GE(s.source.graph().link_count(), 250u);
  EXPECT_LE(s.source.graph().link_count(), 320u);

  std::size_t finite_nodes = 0, moving_literals = 0;
  for_each_node(s, [&](NodeIndex, const AnimatedNode& node) {
    // A bool adds as 0 or 1. A field with three or more keys counts as a moving literal.
    finite_nodes += node.visible.is_finite();
    for (const auto& field : node.fields) moving_literals += field.tree.size() >= 3;
  });
  EXPECT_GT(finite_nodes, 0u);
  EXPECT_GE(moving_literals, 10u);
  // Some links end for good, some are replaced on their socket by another from the same tick.
  std::size_t finite_links = 0, replaced = 0;
  for_each_link(s, [&](LinkIndex l, const auto& link) {
    if (!link.weight.visible.is_finite()) return;
    ++finite_links;
    bool followed = false;
    // For each finite link, every link is scanned for another one on the same target and
    // field_index that starts at the tick this one ends. The work therefore grows with the square
    // of the link count.
    for_each_link(s, [&](LinkIndex m, const auto& other) {
      followed |= m != l && other.target == link.target &&
                  other.weight.field_index == link.weight.field_index &&
                  other.weight.visible.start == link.weight.visible.end;
    });
    replaced += followed;
  });
  // There must be more finite links than replaced ones, so some links end with nothing following
  // them on their socket.
  EXPECT_GT(finite_links, replaced);
  EXPECT_GT(replaced, 0u);

  EXPECT_GE(s.pan_history.tree.size(), 20u);
  EXPECT_GE(s.zoom_history.tree.size(), 20u);
  // The shader text is shown two or three times.
  int shown = 0;
  bool was = false;
  for (const auto& [k, visible] : s.shader_visibility_history.tree) {
    // Counts rising edges: each key that shows the text after a key that hid it, or the first key
    // if it shows the text.
    shown += visible && !was;
    was = visible;
  }
  EXPECT_GE(shown, 2);
  EXPECT_LE(shown, 3);
}

TEST(ProductionScript, TextsTellTheStory) {
  const AnimatedGraph& s = script();
  EXPECT_GE(s.texts.size(), 40u);
  EXPECT_LE(s.texts.size(), 60u);
  std::size_t title = 0, backdrop = 0, breaks = 0, apostrophes = 0;
  for (const AnimatedText& t : s.texts) {
    EXPECT_EQ(t.colour, TextColour::White) << t.content;
    EXPECT_LT(t.appear, t.disappear) << t.content;
    title += t.title_font;
    backdrop += t.background;
    breaks += t.content.find('\n') != std::string::npos;
    apostrophes += t.content.find('\'') != std::string::npos;
  }
  EXPECT_EQ(title, 12u);
  EXPECT_EQ(backdrop, 1u);
  EXPECT_GE(breaks, 3u);
  EXPECT_GE(apostrophes, 3u);
}

// The kinds that the nine goals unlock, in goal order. The journey tests use its size as the goal
// count.
constexpr std::array<ShaderFunction, 9> unlock_order{
    ShaderFunction::Add,   ShaderFunction::Multiply, ShaderFunction::Step,
    ShaderFunction::Abs,   ShaderFunction::Sin,      ShaderFunction::Modulo,
    ShaderFunction::Atan2, ShaderFunction::Cube,     ShaderFunction::Sqrt};

TEST(ProductionScript, NineGoalsUnlockInTheirOrder) {
  const AnimatedGraph& s = script();
  ASSERT_EQ(s.goals.size(), unlock_order.size());
  for (std::size_t g = 0; g < unlock_order.size(); ++g) {
    EXPECT_EQ(s.goals[g].unlocks, unlock_order[g]) << "goal " << g;
  }
}

// The whole track simulated as the application boots it: six walkers, the step, the hold
// through the intro, 1080 cells a unit, the committed track's length.
const Precomputation& journey() {
  // Computed once and shared by every ProductionJourney test.
  static const Precomputation run = precompute_timeline(tools::boot_input(script(), song_length()));
  return run;
}

TEST(ProductionJourney, GoalsAreReachedInOrderBetweenTheWalkersStartAndTheDimming) {
  const Precomputation& run = journey();
  ASSERT_EQ(run.goals.size(), unlock_order.size());
  // The walkers start at boot_step times boot_start_step. The first goal must be reached within 15
  // s of that, and the last before the dimming, which begins 18 s before the song ends.
  const Duration start = tools::boot_step * tools::boot_start_step;
  const Duration dimming = song_length() - Duration::from_secs(18);
  std::optional<Duration> before;
  for (std::size_t g = 0; g < run.goals.size(); ++g) {
    ASSERT_TRUE(run.goals[g].reached.has_value()) << "goal " << g;
    const Duration reached = *run.goals[g].reached;
    if (before) {
      // Each goal must be reached strictly after the one before, so no two goals share a reach
      // time.
      EXPECT_GT(reached, *before) << "goal " << g;
    }
    before = reached;
  }
  EXPECT_GT(*run.goals.front().reached, start);
  EXPECT_LT(*run.goals.front().reached, start + Duration::from_secs(15));
  EXPECT_LT(*run.goals.back().reached, dimming);
}

// The music accents the times that make_script recorded; they must be the ones the
// application will see.
TEST(ProductionJourney, ReachTimesAreTheOnesTheMusicAccents) {
  const Precomputation& run = journey();
  const auto& recorded = test::goal_reach_times();
  ASSERT_EQ(recorded.size(), run.goals.size());
  for (std::size_t g = 0; g < recorded.size(); ++g) {
    EXPECT_EQ(recorded[g].kind, run.goals[g].unlocks) << "goal " << g;
    // An unreached goal is compared as zero, so the mismatch is reported instead of throwing.
    EXPECT_EQ(recorded[g].reached, run.goals[g].reached.value_or(Duration::zero())) << "goal " << g;
  }
}

// A kind that a goal unlocks enters the graph only after that goal is reached.
TEST(ProductionJourney, UnlockedKindsEnterOnlyAfterTheirGoal) {
  const Precomputation& run = journey();
  ASSERT_FALSE(run.goals.empty());
  for_each_node(script(), [&](NodeIndex n, const AnimatedNode& node) {
    for (const GoalState& g : run.goals) {
      if (g.unlocks != node.function) continue;
      ASSERT_TRUE(g.reached.has_value());
      // A node of an unlocked kind must appear strictly after its goal's reach time. Kinds that no
      // goal unlocks match no goal and are not checked.
      EXPECT_GT(time_of(node.visible.start), *g.reached) << "node " << n;
    }
  });
}

// After it has started, no walker stays within 0.15 scene units of one place for 5 s: pacing in
// a pit or standing buried would.
TEST(ProductionJourney, WalkersKeepMoving) {
  const Precomputation& run = journey();
  // 720 steps, which is 5 s at the 144 steps a second that the failure message also divides by.
  constexpr std::uint64_t window = 5 * 144;
  for (std::size_t w = 0; w < run.walkers.size(); ++w) {
    const auto& steps = run.walkers[w].character.steps;
    ASSERT_GT(steps.size(), window) << "walker " << w;
    // A window starts every 36 steps, a quarter second. Each window takes the squared distance
    // from its first position to every step up to 720 later, inclusive, and compares it with 0.15
    // squared, which avoids a square root.
    for (std::size_t i = 0; i + window < steps.size(); i += 36) {
      float furthest = 0.0f;
      for (std::size_t j = i; j <= i + window; ++j) {
        furthest = std::max(furthest, length_squared(steps[j].position - steps[i].position));
      }
      ASSERT_GE(furthest, 0.15f * 0.15f)
          << "walker " << w << " stays near " << steps[i].position.x << ", " << steps[i].position.y
          << " from " << static_cast<double>(i) / 144.0 << " s after its start";
    }
  }
}

}  // namespace
}  // namespace glint
