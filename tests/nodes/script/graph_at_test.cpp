/*
 * Tests building an editor graph from an AnimatedGraph at a moment of the script. editor_graph_at
 * keeps the script's node and link indices, drops anything hidden at that tick, and samples
 * positions and literals at the exact time. graph_at and try_graph_at wrap that result, with the
 * script's output, into an EditorGraph with a topological order. The tests pair tick 4 with 1.0 s,
 * tick 5 with 1.25 s and tick 6 with 1.5 s, a quarter second per tick. describe dumps everything
 * observable so that a graph rebuilt in place can be compared with a fresh one.
 */
#include "nodes/script/graph_at.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>

#include "script_fixtures.hpp"
#include "support/allocation_count.hpp"

namespace glint {
namespace {

using namespace std::chrono_literals;
using testing::generated_script;
using testing::small_script;

Duration secs(double s) { return Duration::from_secs_f64(s); }

// Creation instants are counted back from this fixed now; for example, a node that began 10 s
// earlier gets now - 10s.
const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point{} + 1000s;

TEST(EditorGraphAt, TakesTheVisibleNodesAndLinksAtTheirScriptIndices) {
  const AnimatedGraph a = small_script();
  const StableNodeGraph g = editor_graph_at(a, Keyframe{6}, secs(1.5), now);
  EXPECT_EQ(g.node_bound(), 2u);  // the vacant script slot 2 is the last: it is dropped
  ASSERT_TRUE(g.contains_node(0));
  ASSERT_TRUE(g.contains_node(1));
  const EditorNode& input = *g.node_weight(1);
  EXPECT_EQ(input.function, ShaderFunction::InputX);
  // At tick 6 the input sits exactly on its second key, (-2, 1).
  EXPECT_EQ(input.position, (Vec2{-2.0f, 1.0f}));
  EXPECT_TRUE(input.sockets.empty());
  EXPECT_TRUE(input.preview);
  const EditorNode& output = *g.node_weight(0);
  ASSERT_EQ(output.sockets.size(), 1u);
  // The output's single literal field samples to 0 and carries no label.
  EXPECT_EQ(output.sockets[0].literal, 0.0f);
  EXPECT_FALSE(output.sockets[0].label.has_value());
  ASSERT_EQ(g.link_bound(), 1u);
  ASSERT_TRUE(g.contains_link(0));
  EXPECT_EQ(g.link(0)->source, 1u);
  EXPECT_EQ(g.link(0)->target, 0u);
  // The link's weight is the socket index on its target.
  EXPECT_EQ(g.link(0)->weight, 0u);
}

TEST(EditorGraphAt, SamplesPositionsAndLiteralsAtTheTime) {
  AnimatedGraph a = small_script();
  a.source.node_weight(0)->fields[0].tree[Keyframe{8}] = 2.0f;
  const StableNodeGraph g = editor_graph_at(a, Keyframe{5}, secs(1.25), now);
  // 1.25 s lies halfway between the input's keys at 1.0 s and 1.5 s, so x is halfway from -2.5 to
  // -2.0, which is -2.25.
  EXPECT_FLOAT_EQ(g.node_weight(1)->position.x, -2.25f);
  EXPECT_EQ(g.node_weight(1)->position.y, 1.0f);
  // The literal runs from 0 at tick 0 to 2 at tick 8, which is 2.0 s. At 1.25 s the fraction is
  // 0.625, eased by 3t^2 - 2t^3 and then scaled by 2.
  EXPECT_FLOAT_EQ(g.node_weight(0)->sockets[0].literal,
                  2.0f * (3 * 0.625f * 0.625f - 2 * 0.625f * 0.625f * 0.625f));
}

TEST(EditorGraphAt, HiddenNodesLeaveVacantSlotsAndTakeTheirLinks) {
  const AnimatedGraph a = small_script();
  for (std::uint32_t tick : {3u, 8u}) {
    // The input is visible from tick 4 up to but not including tick 8, so it is absent at ticks 3
    // and 8, and its link into the output goes with it.
    const StableNodeGraph g = editor_graph_at(a, Keyframe{tick}, time_of(Keyframe{tick}), now);
    EXPECT_EQ(g.node_bound(), 2u) << tick;
    EXPECT_FALSE(g.contains_node(1)) << tick;
    EXPECT_EQ(g.link_count(), 0u) << tick;
  }
  // A node that begins at the tick of the time is already there.
  const StableNodeGraph at_start = editor_graph_at(a, Keyframe{4}, secs(1.0), now);
  EXPECT_TRUE(at_start.contains_node(1));
}

TEST(EditorGraphAt, LinksFollowTheirOwnIntervals) {
  AnimatedGraph a = small_script();
  a.source.link(0)->weight.visible = Interval::finite(Keyframe{5}, Keyframe{6});
  EXPECT_FALSE(editor_graph_at(a, Keyframe{4}, secs(1.0), now).contains_link(0));
  EXPECT_TRUE(editor_graph_at(a, Keyframe{5}, secs(1.25), now).contains_link(0));
  // Both nodes are visible at ticks 4 to 6, but the link appears only at tick 5, the one tick
  // inside [5, 6).
  EXPECT_FALSE(editor_graph_at(a, Keyframe{6}, secs(1.5), now).contains_link(0));
}

TEST(EditorGraphAt, CreationInstantCountsFromTheNodesStart) {
  AnimatedGraph a = small_script();
  a.source.node_weight(1)->visible = Interval::infinite(Keyframe{12});
  const StableNodeGraph g = editor_graph_at(a, Keyframe{40}, secs(10.0), now);
  // Tick 12 is 3 s, so at 10 s node 1 has existed for 7 s. The output began at tick 0, 10 s ago.
  EXPECT_EQ(g.node_weight(1)->created, now - 7s);
  EXPECT_EQ(g.node_weight(0)->created, now - 10s);
}

TEST(EditorGraphAt, ASocketIndexBeyondThirtyTwoBitsNamesNoSocket) {
  AnimatedGraph a = small_script();
  a.source.link(0)->weight.field_index = std::uint64_t{1} << 32;
  const StableNodeGraph g = editor_graph_at(a, Keyframe{6}, secs(1.5), now);
  // A field index that does not fit in 32 bits becomes the all-ones 32-bit value.
  EXPECT_EQ(g.link(0)->weight, 0xFFFF'FFFFu);
}

TEST(GraphAt, WrapsTheVisibleGraphWithTheScriptsOutput) {
  const AnimatedGraph a = small_script();
  const EditorGraph e = graph_at(a, secs(1.5), now);
  EXPECT_EQ(e.output, 0u);
  const auto order = e.graph.topological_order();
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], 1u);  // the link runs from node 1 into node 0
  EXPECT_EQ(order[1], 0u);
}

// try_graph_at says why there is no editor graph where graph_at would abort.
TEST(GraphAt, TryingTellsWhyThereIsNoGraph) {
  const AnimatedGraph a = small_script();
  const Result<EditorGraph, GraphError> there = try_graph_at(a, secs(1.5), now);
  ASSERT_TRUE(there.has_value());
  EXPECT_EQ(there->output, 0u);
  const auto order = there->graph.topological_order();
  EXPECT_EQ(std::vector<NodeIndex>(order.begin(), order.end()), (std::vector<NodeIndex>{1, 0}));
  AnimatedGraph hidden = small_script();
  hidden.source.node_weight(0)->visible = Interval::infinite(Keyframe{1});
  const Result<EditorGraph, GraphError> not_there = try_graph_at(hidden, secs(0.0), now);
  ASSERT_FALSE(not_there.has_value());
  // The output is hidden before tick 1, so at time 0 there is no output node and the error is
  // NodeDoesNotExist.
  EXPECT_EQ(not_there.error(), GraphError::NodeDoesNotExist);
}

// All that an editor graph tells of itself: every slot, node and link, the link lists, the order,
// the output, and the slots that new nodes and links take.
std::string describe(EditorGraph e) {
  const StableNodeGraph& g = e.stable_graph();
  std::ostringstream out;
  // Slots are walked up to the bound, so vacant ones appear as bare "node n" lines.
  for (NodeIndex n = 0; n < g.node_bound(); ++n) {
    out << "\nnode " << n;
    const EditorNode* node = g.node_weight(n);
    if (node == nullptr) continue;
    // Floats are printed as bit patterns, so -0.0, NaN payloads and the smallest differences all
    // show up.
    out << " kind " << int(node->function) << " created "
        << node->created.time_since_epoch().count() << " at "
        << std::bit_cast<std::uint32_t>(node->position.x) << ","
        << std::bit_cast<std::uint32_t>(node->position.y) << " preview " << node->preview;
    for (const InputSocket& socket : node->sockets)
      out << " socket " << socket.label.has_value() << ":"
          << std::bit_cast<std::uint32_t>(socket.literal);
    out << " out";
    for (LinkIndex l : g.outgoing(n)) out << " " << l;
    out << " in";
    for (LinkIndex l : g.incoming(n)) out << " " << l;
    // place is the node's position in the topological order.
    out << " place " << e.graph.position(n);
  }
  for (LinkIndex l = 0; l < g.link_bound(); ++l) {
    out << "\nlink " << l;
    if (const auto* link = g.link(l))
      out << " " << link->source << ">" << link->target << ":" << link->weight;
  }
  out << "\norder";
  for (NodeIndex n : e.graph.topological_order()) out << " " << n;
  out << "\noutput " << e.output << " counts " << g.node_count() << " " << g.link_count();
  // The vacant slots in the order they are taken, and the first slot past them.
  const NodeIndex first = e.graph.topological_order().front();
  const NodeIndex last = e.graph.topological_order().back();
  const NodeIndex node_bound = g.node_bound();
  const LinkIndex link_bound = g.link_bound();
  out << "\nnew nodes";
  // Nodes are added until an index reaches the old bound, which shows the order in which vacant
  // slots are reused, ending with the first fresh slot. e is a copy, so the caller's graph is
  // untouched.
  for (NodeIndex n = 0; n < node_bound;) out << " " << (n = e.graph.add_node(EditorNode{}));
  out << "\nnew links";
  // Links from the first to the last node of the order agree with that order, so they are
  // accepted. Adding them until the old bound shows the order in which link slots are reused.
  for (LinkIndex l = 0; l < link_bound;) out << " " << (l = *e.graph.try_add_link(first, last, 0));
  return out.str();
}

// A graph made again in the same storage, time after time (forwards, backwards, at the same tick)
// and from a graph that the editor changed, is the graph made afresh.
TEST(GraphAt, MadeAgainInAGraphItIsTheGraphMadeAfresh) {
  AnimatedGraph a = generated_script(7, 60);
  // The output is the first live slot, made visible from tick 0 onward so that every tick yields a
  // graph.
  NodeIndex output = 0;
  while (!a.source.contains_node(output)) ++output;
  a.source.node_weight(output)->visible = Interval::infinite(Keyframe{0});
  a.output = output;

  EditorGraph kept = graph_at(a, time_of(Keyframe{300}), now);
  // These edits play the editor's part: they leave a vacancy and an extra node that each rebuild
  // must clear away.
  ASSERT_TRUE(kept.remove_node(kept.graph.topological_order().front()));
  kept.add_node(ShaderFunction::Sin, 1, 2);
  for (std::uint32_t tick : {300u, 301u, 150u, 150u, 450u, 10u, 599u}) {
    // The time falls 40 ms into each tick rather than on its start. The ticks go forwards,
    // backwards and repeat 150.
    const Duration t = time_of(Keyframe{tick}) + Duration::from_millis(40);
    graph_at(a, t, kept, now);
    EXPECT_EQ(describe(kept), describe(graph_at(a, t, now))) << tick;
  }
}

// Once its lists have grown, a graph made again at another moment of the same tick allocates
// nothing.
TEST(GraphAt, MadeAgainAtTheSameTickItAllocatesNothing) {
  const AnimatedGraph a = small_script();
  EditorGraph kept = graph_at(a, secs(1.5), now);
  // Only the rebuild is counted; kept's lists have already grown during its first build.
  const long before = glint::testing::heap_allocations();
  // 1.55 s still falls in tick 6, the tick kept was built at.
  graph_at(a, secs(1.55), kept, now);
  EXPECT_EQ(glint::testing::heap_allocations() - before, 0);
  EXPECT_EQ(kept.stable_graph().node_count(), 2u);
}

TEST(GraphAtDeathTest, AbortsWhenTheOutputIsNotThere) {
  AnimatedGraph hidden = small_script();
  hidden.source.node_weight(0)->visible = Interval::infinite(Keyframe{1});
  // The anchors require the abort message to be exactly this one line.
  EXPECT_DEATH(graph_at(hidden, secs(0.0), now),
               "^Could not convert animation graph to editor!: NodeDoesNotExist\n$");
  AnimatedGraph vacant = small_script();
  // Slot 2 is vacant in small_script, so an output there is reported the same way as a hidden one.
  vacant.output = 2;
  EXPECT_DEATH(graph_at(vacant, secs(0.0), now), "NodeDoesNotExist");
}

TEST(GraphAtDeathTest, MoreThanFourLiteralFieldsIsABrokenInvariant) {
  AnimatedGraph a = small_script();
  // A fifth literal field breaks the limit of four per node, and graph_at aborts.
  a.source.node_weight(0)->fields.resize(5);
  EXPECT_DEATH(graph_at(a, secs(0.0), now), "more than four");
}

}  // namespace
}  // namespace glint
