/*
 * Tests the geometry the node view draws from. The noodle is a cubic curve between two ports, cut
 * into LinkInstance segments. The collectors gather the graph's links, a dragged link end and a
 * dummy link under the pointer, along with preview openings, the menu column, socket and node
 * highlights, preview instances and the per-kind symbol lists. Most tests build a small
 * EditorGraph or NodeEditor, call one helper, and compare with lists built by hand or by
 * lower-level helpers, so a failure points at a single step from graph to instances. Port
 * positions recur throughout: an output sits 0.95 right of its node, Add's first input at (−0.95,
 * 0.3), and Output's input 1.1 to the left.
 */
#include "node_view/node_geometry.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "node_view/noodle.hpp"
#include "node_view/port_positions.hpp"
#include "nodes/support/preview_fixtures.hpp"

namespace glint::nodes {
namespace {

using F = ShaderFunction;
using Clock = std::chrono::steady_clock;

// Euclidean length, built from length_squared so the tests can check unit tangents and distances.
float length(Vec2 v) { return std::sqrt(length_squared(v)); }

// The cubic Bézier curve through its four control points, by de Casteljau's construction.
Vec2 bezier(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t) {
  auto lerp = [t](Vec2 a, Vec2 b) { return a + (b - a) * t; };
  const Vec2 a = lerp(p0, p1), b = lerp(p1, p2), c = lerp(p2, p3);
  // Three rounds of linear interpolation, giving the point at parameter t independently of the
  // noodle's own evaluation.
  return lerp(lerp(a, b), lerp(b, c));
}

TEST(Noodle, ItsPolynomialIsTheBezierCurveThatLeavesAndArrivesHorizontally) {
  const std::pair<Vec2, Vec2> ends[] = {
      {{0.95f, 0}, {2.05f, 0.3f}}, {{3, 1}, {-2, -4}}, {{0, 0}, {0, 5}}, {{-1, 2}, {7, 2}}};
  for (const auto& [from, to] : ends) {
    const Noodle noodle = noodle_between(from, to);
    // The inner control points sit a = 0.4·|Δx| beside the ends, horizontally. For the first pair
    // Δx = 1.1, so a = 0.44.
    const float a = 0.4f * std::abs(to.x - from.x);
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
      const Vec2 expected = bezier(from, from + Vec2{a, 0}, to - Vec2{a, 0}, to, t);
      EXPECT_NEAR(noodle.at(t).x, expected.x, 1e-5f) << t;
      EXPECT_NEAR(noodle.at(t).y, expected.y, 1e-5f) << t;
    }
    EXPECT_EQ(noodle.width, 0.05f);
    // The segment count is the straight distance over 0.2, truncated. From (0.95, 0) to (2.05,
    // 0.3) that is √1.3 ≈ 1.140, then 5.7, so 5.
    EXPECT_EQ(noodle.segments, std::trunc(length(to - from) / 0.2f));
  }
}

TEST(Noodle, ALinkRunsFromTheSourceOutputToTheTargetSocket) {
  EditorGraph graph;
  const NodeIndex from = graph.add_node(F::InputX, 0, 0);
  const NodeIndex to = graph.add_node(F::Add, 3, 0);
  const LinkIndex link = graph.connect(from, to, 0)->link;
  const auto curve = noodle_curve(graph, link);
  ASSERT_TRUE(curve);
  EXPECT_EQ(curve->first, link);
  const Noodle& n = curve->second;
  // InputX at the origin has its output at (0.95, 0). Add at (3, 0) takes socket 0 at 3 − 0.95 =
  // 2.05, 0.3 up.
  EXPECT_EQ(n.start, (Vec2{0.95f, 0}));
  EXPECT_NEAR(n.at(1).x, 2.05f, 1e-6f);
  EXPECT_NEAR(n.at(1).y, 0.3f, 1e-6f);
  // 0.44 is 0.4 times the horizontal distance 1.1 between the two ports, the same rule as in the
  // previous test.
  EXPECT_NEAR(n.c1.x / 3.0f, 0.44f, 1e-6f);  // A
  EXPECT_EQ(n.segments, 5.0f);               // length ≈ 1.140
  // A link index past the last one gives no curve rather than failing.
  EXPECT_FALSE(noodle_curve(graph, link + 1));
}

TEST(Noodle, SegmentCountsFollowTheLengthAndNeverRunAway) {
  // The count is truncated and clamped to 0..512. 0.99 gives 0; negatives and NaN give 0. Anything
  // from 513 up to infinity gives 512, so a huge or broken length cannot make the list grow
  // without bound.
  struct Case {
    float segments;
    std::size_t count;
  } cases[] = {{0, 0},      {1, 1},      {5, 5},       {-3, 0},        {std::nanf(""), 0},
               {0.99f, 0},  {37, 37},    {511, 511},   {512, 512},     {513, 512},
               {1e9f, 512}, {4e9f, 512}, {1e30f, 512}, {INFINITY, 512}};
  for (const Case& c : cases) {
    Noodle noodle = noodle_between({0, 0}, {10, 1});
    noodle.segments = c.segments;
    std::vector<LinkInstance> out;
    noodle_segments(noodle, out);
    EXPECT_EQ(out.size(), c.count) << c.segments;
  }
  // Ports closer than 0.2 give no segment at all.
  std::vector<LinkInstance> out;
  // The distance √(0.15² + 0.1²) ≈ 0.18 is under 0.2, so the truncated count is 0.
  noodle_segments(noodle_between({1, 1}, {1.15f, 1.1f}), out);
  EXPECT_TRUE(out.empty());
}

// However far apart the ends, the curve is drawn whole with the largest number of segments.
TEST(Noodle, ALinkBetweenFarPointsIsDrawnEndToEndWithTheLargestCount) {
  // At −1e30 the length is far past 512 × 0.2, yet the 512 segments still chain from t = 0 to t =
  // 1 without gaps or a shortened tail.
  for (const Vec2 to : {Vec2{2e5f, 3}, Vec2{-1e30f, 0}, Vec2{150, 0}}) {
    const Noodle noodle = noodle_between({1, 1}, to);
    std::vector<LinkInstance> segments;
    noodle_segments(noodle, segments);
    ASSERT_EQ(segments.size(), max_segments_per_link) << to.x;
    EXPECT_EQ(segments.front().start_position, (Vec2{1, 1}));
    EXPECT_EQ(segments.back().end_position, noodle.at(1.0f)) << to.x;
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
      EXPECT_EQ(segments[i].end_position, segments[i + 1].start_position);
    }
  }
}

// Many long links: the list holds every segment, and the collection counts them.
TEST(Noodle, TheLinkListHoldsEverySegmentAndItsCountToo) {
  EditorGraph graph;
  for (int i = 0; i < 70; ++i) {
    const NodeIndex from = graph.add_node(F::InputX, -200, float(i));
    const NodeIndex to = graph.add_node(F::Abs, 200, float(i));
    ASSERT_TRUE(graph.connect(from, to, 0));
  }
  std::vector<LinkInstance> links;
  // Each link runs about 400 units, far over 512 segments' worth, so each is clamped to 512. The
  // return value is the number of segments in the list.
  EXPECT_EQ(collect_link_instances(graph, links), 70u * 512u);
  EXPECT_EQ(links.size(), 70u * 512u);
  const Noodle dummy = noodle_between({0, 0}, {1, 1});
  // The dummy from (0, 0) to (1, 1) has length √2 ≈ 1.414, so 7 segments. The list ends at 70 ×
  // 512 + 7, not twice that, so the collector refills the list rather than appending to its old
  // contents.
  EXPECT_EQ(collect_link_instances_with_dummy(graph, dummy, links), 70u * 512u + 7u);
  EXPECT_EQ(links.size(), 70u * 512u + 7u);
  // Past a list's limit nothing is appended.
  std::vector<LinkInstance> out(100);
  // noodle_segments appends to what is already there. Starting from 100 entries, a curve of 50 /
  // 0.2 = 250 segments fills only up to the limit of 150, and a second call adds nothing.
  noodle_segments(noodle_between({0, 0}, {50, 0}), out, 150);
  EXPECT_EQ(out.size(), 150u);
  noodle_segments(noodle_between({0, 0}, {50, 0}), out, 150);
  EXPECT_EQ(out.size(), 150u);
}

TEST(Noodle, SegmentsChainAlongTheCurveWithUnitTangents) {
  const std::pair<Vec2, Vec2> ends[] = {{{0, 0}, {4, 2}}, {{5, 0}, {1, -3}}, {{2, -1}, {2, 3}}};
  for (const auto& [from, to] : ends) {
    const Noodle noodle = noodle_between(from, to);
    std::vector<LinkInstance> segments;
    noodle_segments(noodle, segments);
    // The count matches the noodle's own segment field, so neither the short links here nor the
    // clamp drops or adds a segment.
    ASSERT_EQ(segments.size(), static_cast<std::size_t>(noodle.segments));
    EXPECT_EQ(segments.front().start_position, from);
    EXPECT_NEAR(segments.back().end_position.x, to.x, 1e-5f);
    EXPECT_NEAR(segments.back().end_position.y, to.y, 1e-5f);
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const LinkInstance& s = segments[i];
      // Every segment carries unit tangents at both ends, a radius equal to the noodle width of
      // 0.05, and one fixed link colour.
      EXPECT_NEAR(length(s.start_direction), 1.0f, 1e-5f);
      EXPECT_NEAR(length(s.end_direction), 1.0f, 1e-5f);
      EXPECT_EQ(s.radius, 0.05f);
      EXPECT_EQ(s.colour, (std::array<float, 3>{0.332f, 0.107f, 0.07f}));
      if (i + 1 < segments.size()) {
        // Consecutive segments share their joint exactly, so the drawn tube has no cracks.
        EXPECT_EQ(s.end_position, segments[i + 1].start_position);
      }
    }
    // Leaves horizontally (where the ends are not straight above each other).
    if (from.x != to.x) {
      // The horizontal start follows from the control point a to the right of the start.
      EXPECT_NEAR(segments.front().start_direction.x, 1.0f, 1e-6f);
      EXPECT_NEAR(segments.front().start_direction.y, 0.0f, 1e-6f);
    }
  }
}

TEST(Noodle, ALinkStraightUpHasFiniteDirectionsAtBothEnds) {
  std::vector<LinkInstance> segments;
  noodle_segments(noodle_between({2, -1}, {2, 3}), segments);
  // A vertical run of 4 gives 4 / 0.2 = 20 segments. Δx = 0 makes a = 0, which puts the inner
  // control points on the ends.
  ASSERT_EQ(segments.size(), 20u);
  // The derivative vanishes at both ends; the segment's own direction stands in for it.
  EXPECT_EQ(segments.front().start_direction, (Vec2{0, 1}));
  EXPECT_EQ(segments.back().end_direction, (Vec2{0, 1}));
}

// x at (−3, 0) feeds sin at (0, 2), which feeds out at (3, 0); first and second are the indices of
// those two links.
struct LinkGraph : ::testing::Test {
  EditorGraph graph;
  NodeIndex x = graph.add_node(F::InputX, -3, 0);
  NodeIndex sin = graph.add_node(F::Sin, 0, 2);
  NodeIndex out = graph.add_node(F::Output, 3, 0);
  LinkIndex first = graph.connect(x, sin, 0)->link;
  LinkIndex second = graph.connect(sin, out, 0)->link;

  // The segments of one link as noodle_curve builds them, used as the reference the collectors
  // must match.
  std::vector<LinkInstance> segments_of(LinkIndex link) {
    std::vector<LinkInstance> s;
    noodle_segments(noodle_curve(graph, link)->second, s);
    return s;
  }
};

TEST_F(LinkGraph, EveryLinkInIndexOrderVacantSlotsSkipped) {
  std::vector<LinkInstance> expected = segments_of(first);
  const auto tail = segments_of(second);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(collect_link_instances(graph), expected);

  // Removing the first link leaves its slot vacant; the collector skips the slot and gives only
  // the second link's segments.
  graph.remove_link(first);
  EXPECT_EQ(collect_link_instances(graph), tail);
}

TEST_F(LinkGraph, ADraggedLinkEndsAtThePointerAndADummyComesLast) {
  const Vec2 pointer{5, 5};
  std::vector<LinkInstance> expected;
  // The dragged first link keeps its place in index order and now runs from x's output at −3 +
  // 0.95 = −2.05 to the pointer.
  noodle_segments(noodle_between(Vec2{-2.05f, 0}, pointer), expected);
  const auto tail = segments_of(second);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(collect_link_instances_moving_end(graph, first, pointer), expected);

  const Noodle dummy = *dummy_noodle(graph.graph, out, 0, {-6, -6});
  // A dummy into Output's socket 0 runs from the pointer to (3, 0) + (−1.1, 0) = (1.9, 0), so it
  // ends at the input socket, not at the node.
  EXPECT_EQ(dummy, noodle_between({-6, -6}, Vec2{3, 0} + Vec2{-1.1f, 0}));
  std::vector<LinkInstance> with_dummy = collect_link_instances(graph);
  noodle_segments(dummy, with_dummy);
  // The dummy's segments come after all of the graph's own links.
  EXPECT_EQ(collect_link_instances_with_dummy(graph, dummy), with_dummy);
  // The port rule holds for any socket number (InputX has no sockets at all); a node that does
  // not exist gives nothing.
  const Vec2 end = dummy_noodle(graph.graph, x, 2, {0, 0})->at(1);
  // InputX at (−3, 0) has no sockets, yet socket 2 still gets a position: (−3.95, −0.9).
  EXPECT_NEAR(end.x, -3.95f, 1e-5f);
  EXPECT_NEAR(end.y, -0.9f, 1e-5f);
  EXPECT_FALSE((dummy_noodle(graph.graph, 17, 0, {0, 0})));
}

TEST(PreviewOpening, OpensWithAnOvershootAndClosesSmoothlyIn300Milliseconds) {
  struct Case {
    bool preview;
    int millis;  // since the node's creation; negative: created in the future
    float opening;
  } cases[] = {
      {true, 0, 0.0f},    {true, 240, 1.0666666f}, {true, 300, 1.0f},  {true, 5000, 1.0f},
      {false, 0, 1.0f},   {false, 240, 0.104f},    {false, 300, 0.0f}, {false, 5000, 0.0f},
      {true, -500, 0.0f}, {false, -500, 1.0f},
  };
  const Clock::time_point now = Clock::now();
  for (const Case& c : cases) {
    EditorNode node;
    node.preview = c.preview;
    node.created = now - std::chrono::milliseconds(c.millis);
    EXPECT_NEAR(preview_opening(node, now), c.opening, 1e-5f) << c.preview << " " << c.millis;
  }
}

TEST(AnimatedViewPoint, TheMenuIsAColumnAtTheCanvasLeftEdge) {
  NodeEditor editor{EditorGraph{}, PreviewShader{},
                    std::make_shared<glint::testing::CountingPreviewCompiler>()};
  editor.zoom = 10;
  const float aspect = 1080.0f / 1920.0f;
  // Slots 0 and 2 differ by 2 in y at the same x, so menu entries stack one unit apart in a column
  // whose x does not depend on the slot.
  EXPECT_EQ(animated_view_point(editor, aspect, 0), (Vec2{-9.8f, -5.125f}));
  EXPECT_EQ(animated_view_point(editor, aspect, 2), (Vec2{-9.8f, -3.125f}));
  editor.pan = {0.5f, -0.25f};
  editor.zoom = 4;
  // With a new pan and zoom the whole column moves with the view, keeping the menu at the canvas's
  // left edge.
  EXPECT_EQ(animated_view_point(editor, aspect, 1), (Vec2{-5.8f, 1.5f - 4 * aspect * 0.75f}));
}

// An editor with an Add node (0), a LineStep node (1) and an Output node (2), Add → Output.
struct Highlights : ::testing::Test {
  NodeEditor editor{EditorGraph{}, PreviewShader{},
                    std::make_shared<glint::testing::CountingPreviewCompiler>()};
  NodeIndex add = editor.graph.add_node(F::Add, 0, 0);
  NodeIndex line = editor.graph.add_node(F::LineStep, 4, 0);
  NodeIndex out = editor.graph.add_node(F::Output, 8, 0);

  // Only Add → Output is linked. LineStep stays unlinked, yet its sockets still appear in every
  // list.
  Highlights() { EXPECT_TRUE(editor.graph.connect(add, out, 0)); }

  // The selected value of every socket, in the order of the socket list.
  std::vector<float> sockets() {
    std::vector<float> out;
    // The collector is called afresh on each call, so each case sees the interaction it has just
    // set.
    for (const SocketInstance& s : collect_socket_instances(editor)) out.push_back(s.selected);
    return out;
  }
};

TEST_F(Highlights, SocketsAreInputsInNodeOrderThenOutputs) {
  const auto list = collect_socket_instances(editor);
  // 2 + 4 + 1 inputs, then the outputs of Add and LineStep (Output has none).
  ASSERT_EQ(list.size(), 9u);
  // Add's socket 0 is at (−0.95, 0.3) and Output's input 1.1 left of (8, 0). The outputs sit 0.95
  // right of Add and LineStep.
  EXPECT_EQ(list[0].position, (Vec2{-0.95f, 0.3f}));
  EXPECT_EQ(list[2].position, (Vec2{4, 0} + port_positions::input_offset(F::LineStep, 0)));
  EXPECT_EQ(list[6].position, (Vec2{8 - 1.1f, 0}));
  EXPECT_EQ(list[7].position, (Vec2{0.95f, 0}));
  EXPECT_EQ(list[8].position, (Vec2{4.95f, 0}));
}

TEST_F(Highlights, SocketsLightUpUnderThePointerAndAsTheTargetOfADrag) {
  struct Case {
    InteractionState interaction;
    std::vector<float> selected;
  };
  // The list holds inputs Add 0–1, LineStep 2–5 and Output 6, then outputs Add 7 and LineStep 8.
  // LineStep's socket 3 under the pointer is entry 2 + 3 = 5, and a drag onto LineStep's socket 1
  // lights entry 3. A drag from an input onto LineStep lights LineStep's output, 8. A hovered
  // body, or a drag with no target, lights nothing.
  const Case cases[] = {
      {NoInteraction{}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {OverNode{line, {4, 0}, HitRegion::InSocket, 3}, {0, 0, 0, 0, 0, 1, 0, 0, 0}},
      {OverNode{add, {0, 0}, HitRegion::OutSocket, 0}, {0, 0, 0, 0, 0, 0, 0, 1, 0}},
      {OverNode{add, {0, 0}, HitRegion::Body, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {MovingLinkEnd{0, add, SocketRef{line, 1}}, {0, 0, 0, 1, 0, 0, 0, 0, 0}},
      {MovingLinkEnd{0, add, std::nullopt}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {LinkingFromOutput{line, SocketRef{out, 0}}, {0, 0, 0, 0, 0, 0, 1, 0, 0}},
      {LinkingFromInput{out, 0, line}, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {LinkingFromInput{out, 0, std::nullopt}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    editor.interaction = c.interaction;
    EXPECT_EQ(sockets(), c.selected) << c.interaction.index();
  }
}

TEST_F(Highlights, ANodeLightsUpWhenDraggedUnderThePointerOrSelected) {
  struct Case {
    InteractionState interaction;
    std::vector<NodeIndex> selection;
    float add, line, out;
  };
  // A node lights up while it is being moved, while the pointer is over its body (not over a
  // socket or the help button), or while it is selected. Moving one node and selecting another
  // lights both.
  const Case cases[] = {
      {NoInteraction{}, {}, 0, 0, 0},
      {MovingNode{line, false, {}, {}}, {}, 0, 1, 0},
      {OverNode{out, {8, 0}, HitRegion::Body, 0}, {}, 0, 0, 1},
      {OverNode{out, {8, 0}, HitRegion::InSocket, 0}, {}, 0, 0, 0},
      {OverNode{out, {8, 0}, HitRegion::HelpButton, 0}, {}, 0, 0, 0},
      {NoInteraction{}, {add, out}, 1, 0, 1},
      {MovingNode{add, false, {}, {}}, {out}, 1, 0, 1},
  };
  for (const Case& c : cases) {
    editor.interaction = c.interaction;
    editor.selection = c.selection;
    EXPECT_EQ(node_highlight(editor, add), c.add) << c.interaction.index();
    EXPECT_EQ(node_highlight(editor, line), c.line) << c.interaction.index();
    EXPECT_EQ(node_highlight(editor, out), c.out) << c.interaction.index();
  }
}

TEST_F(Highlights, NodesThenMenuEntriesLiftedInTheirKindColours) {
  editor.menu = {F::Sin, F::Add};
  editor.selection = {line};
  editor.interaction = OverMenuEntry{{}, F::Sin};
  const float aspect = 0.5f;
  const Clock::time_point now = Clock::now();
  const auto list = collect_node_instances(editor, aspect, now);
  // Three graph nodes, then two menu entries.
  ASSERT_EQ(list.size(), 5u);
  const NodeInstance line_body = list[1];
  EXPECT_EQ(line_body.position, (Vec2{4, 0}));
  EXPECT_EQ(line_body.selected, 1.0f);
  EXPECT_EQ(line_body.menu, 0.0f);
  EXPECT_EQ(line_body.open, preview_opening(*editor.graph.node(line), now));
  EXPECT_EQ(line_body.colour_main, (std::array<float, 3>{0.065f, 0.006f, 0.029f}));
  EXPECT_EQ(line_body.colour_body, (std::array<float, 3>{0.289f, 0.049f, 0.198f}));
  // The menu follows in kind order: Add in slot 0, Sin (under the pointer) in slot 1.
  EXPECT_EQ(
      list[3],
      (NodeInstance{
          animated_view_point(editor, aspect, 0), 0, 1, 0, {1, 0, 0}, {0.118f, 0.01f, 0.024f}}));
  // Sin is the entry under the pointer, so its selected field is 1. The menu field is 1 for both
  // entries and 0 for graph nodes.
  EXPECT_EQ(list[4], (NodeInstance{animated_view_point(editor, aspect, 1),
                                   1,
                                   1,
                                   0,
                                   {0.8f, 0.1f, 0.7f},
                                   {0.9f, 0.0f, 0.95f}}));
}

TEST(PreviewInstances, NumberedByTheirPlaceInTheTopologicalOrderCountingHiddenOnes) {
  EditorGraph graph;
  const NodeIndex out = graph.add_node(F::Output, 6, 0);
  const NodeIndex x = graph.add_node(F::InputX, 0, 0);
  const NodeIndex sin = graph.add_node(F::Sin, 3, 0);
  ASSERT_TRUE(graph.connect(x, sin, 0));
  ASSERT_TRUE(graph.connect(sin, out, 0));  // moves the output behind its source: order x, sin, out
  ASSERT_EQ(std::vector<NodeIndex>(graph.graph.topological_order().begin(),
                                   graph.graph.topological_order().end()),
            (std::vector<NodeIndex>{x, sin, out}));
  const Clock::time_point now = Clock::now();
  const auto age = [&](NodeIndex n, int millis, bool preview) {
    EditorNode& node = *graph.node(n);
    node.created = now - std::chrono::milliseconds(millis);
    node.preview = preview;
  };
  age(x, 100, true);    // f = 1/3: −1.67·0.218 + 1.07 ≈ 0.70, shown
  age(sin, 10, true);   // just switched on: f = 1/30 gives ≈ 0.09, not yet shown
  age(out, 60, false);  // switched off 60 ms ago: 2·0.008 − 3·0.04 + 1 = 0.896, still shown
  // Only previews visible enough are listed. Their node numbers are topological ranks, so out,
  // added first, gets 2.
  const auto previews = collect_preview_instances(graph, now);
  ASSERT_EQ(previews.size(), 2u);
  EXPECT_EQ(previews[0].node, 0u);
  EXPECT_EQ(previews[0].position, (Vec2{0, 0}));
  EXPECT_NEAR(previews[0].visibility, preview_opening(*graph.node(x), now), 0);
  EXPECT_EQ(previews[1].node, 2u);  // the Sin node's rank 1 is counted though not shown
  EXPECT_NEAR(previews[1].visibility, 0.896f, 1e-5f);
}

TEST(SymbolInstances, NodesInIndexOrderThenMenuEntriesInTheirKindsList) {
  NodeEditor editor{EditorGraph{}, PreviewShader{},
                    std::make_shared<glint::testing::CountingPreviewCompiler>()};
  editor.graph.add_node(F::Add, 1, 2);
  editor.graph.add_node(F::Cube, 3, 4);
  editor.graph.add_node(F::Add, 5, 6);
  editor.menu = {F::Add};
  editor.selection = {2};
  // Each kind has its own list. Add's holds node 0, then node 2 (selected), then the menu entry;
  // Cube's holds node 1. That makes four instances in all, one per node and one per menu entry.
  const SymbolVariants variants = collect_symbol_instances(editor, 0.5f);
  EXPECT_EQ(variants[index_of(F::Add)],
            (std::vector<SymbolInstance>{
                {{1, 2}, 0, 0}, {{5, 6}, 1, 0}, {animated_view_point(editor, 0.5f, 0), 0, 1}}));
  EXPECT_EQ(variants[index_of(F::Cube)], (std::vector<SymbolInstance>{{{3, 4}, 0, 0}}));
  std::size_t total = 0;
  for (const auto& list : variants) total += list.size();
  EXPECT_EQ(total, 4u);
}

}  // namespace
}  // namespace glint::nodes
