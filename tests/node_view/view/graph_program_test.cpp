/*
 * Tests draw_graph, which turns a NodeEditor into one GraphPrimitive. It copies the view (pan,
 * zoom, pointer and preview shader) and leaves the inspector, blur, background and time fields at
 * fixed values. It fills the symbol, node, link, socket, preview and literal lists from the
 * node_geometry collectors. Every test starts from the fixture's empty graph and counting preview
 * compiler, then compares each list with what the collectors give for the same editor and the same
 * time point.
 */
#include "node_view/graph_program.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

#include "node_view/node_geometry.hpp"
#include "node_view/noodle.hpp"
#include "nodes/graph/graph_compiler.hpp"
#include "nodes/support/preview_fixtures.hpp"

namespace glint::nodes {
namespace {

using F = ShaderFunction;

// Width 800 and height 400 give the aspect 400 / 800 = 0.5 that the expected lists below are built
// with.
const ui::Rectangle bounds{10, 20, 800, 400};
// One fixed time point serves every draw and every expected list, so time-dependent values such as
// preview openings agree exactly.
const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();

struct Program : ::testing::Test {
  NodeEditor editor{EditorGraph{}, PreviewShader{},
                    std::make_shared<glint::testing::CountingPreviewCompiler>()};
  GraphPrimitive draw() { return draw_graph(editor, bounds, now); }
};

TEST_F(Program, AnEmptyGraphAndMenuGiveEmptyLists) {
  const GraphPrimitive p = draw();
  // symbol_variants holds one list per kind; with no node and no menu entry, every one of them is
  // empty.
  for (const auto& list : p.symbol_variants) EXPECT_TRUE(list.empty());
  EXPECT_TRUE(p.nodes.empty());
  EXPECT_TRUE(p.links.empty());
  EXPECT_TRUE(p.sockets.empty());
  EXPECT_TRUE(p.previews.empty());
  EXPECT_TRUE(p.literals.empty());
}

TEST_F(Program, CopiesTheViewAndKeepsTheFixedValues) {
  editor = NodeEditor(EditorGraph{}, PreviewShader{},
                      std::make_shared<glint::testing::CountingPreviewCompiler>());
  const std::shared_ptr<const PreviewShader> shader = editor.preview_shader;
  editor.pan = {0.25f, -0.5f};
  editor.zoom = 7;
  editor.pointer_graph = {1.5f, 2.5f};
  const GraphPrimitive p = draw();
  EXPECT_EQ(p.pan, editor.pan);
  EXPECT_EQ(p.zoom, 7.0f);
  EXPECT_EQ(p.mouse_position, (Vec2{1.5f, 2.5f}));
  EXPECT_EQ(p.preview_shader, shader);
  // The count of three shows the primitive shares the editor's shader rather than holding a
  // separate one.
  EXPECT_EQ(shader.use_count(), 3);  // ours, the editor's and the primitive's
  constexpr float inf = std::numeric_limits<float>::infinity();
  // Until a caller sets them, the inspector positions stay infinite, blur and background stay off,
  // and time stays at zero; the screens program switches the background on itself after drawing.
  EXPECT_EQ(p.inspector_uvs_strong, (Vec2{inf, inf}));
  EXPECT_EQ(p.inspector_uvs_soft, (Vec2{inf, inf}));
  EXPECT_FALSE(p.blur_enabled);
  EXPECT_FALSE(p.background_enabled);
  EXPECT_EQ(p.time, 0.0f);
}

TEST_F(Program, GathersEveryListFromTheEditor) {
  const NodeIndex add = editor.graph.add_node(F::Add, 0, 0);
  const NodeIndex out = editor.graph.add_node(F::Output, 4, 1);
  editor.graph.output = out;
  ASSERT_TRUE(editor.graph.connect(add, out, 0));
  editor.graph.set_literal(add, 1, 2.5f);
  editor.menu = {F::Add};
  // The same 0.5 that draw_graph derives from bounds, so menu positions in the expected lists line
  // up exactly.
  const float aspect = bounds.height / bounds.width;
  const GraphPrimitive p = draw();
  // The node's symbol first, then the menu entry's.
  EXPECT_EQ(p.symbol_variants[index_of(F::Add)],
            (std::vector<SymbolInstance>{{{0, 0}, 0, 0},
                                         {animated_view_point(editor, aspect, 0), 0, 1}}));
  EXPECT_EQ(p.nodes, collect_node_instances(editor, aspect, now));
  EXPECT_EQ(p.links, collect_link_instances(editor.graph));
  EXPECT_FALSE(p.links.empty());
  EXPECT_EQ(p.sockets, collect_socket_instances(editor));
  EXPECT_EQ(p.previews, collect_preview_instances(editor.graph, now));
  // One float per input socket: Add's two (the second set to 2.5), then Output's one.
  EXPECT_EQ(p.literals, (std::vector<float>{0.0f, 2.5f, 0.0f}));
  // Only the start is checked: the printed form opens with the per-kind symbol lists.
  EXPECT_TRUE(to_string(p).starts_with("GraphPrimitive { symbol_variants: [[SymbolInstance {"));
}

// Drawn into a primitive that held a busier frame (more nodes and links, a menu, a link being
// dragged), the primitive is the one drawn afresh.
TEST_F(Program, DrawnIntoAPrimitiveThatHeldAnotherFrameItIsTheFrameDrawnAfresh) {
  const NodeIndex x = editor.graph.add_node(F::InputX, 0, 0);
  const NodeIndex sin = editor.graph.add_node(F::Sin, 4, 0);
  const NodeIndex out = editor.graph.add_node(F::Output, 8, 1);
  editor.graph.output = out;
  ASSERT_TRUE(editor.graph.connect(x, sin, 0));
  ASSERT_TRUE(editor.graph.connect(sin, out, 0));
  editor.menu = {F::Add, F::Cube};
  editor.pointer_graph = {2, 5};
  editor.interaction = LinkingFromOutput{sin, std::nullopt};
  GraphPrimitive kept = draw();

  ASSERT_TRUE(editor.graph.remove_node(sin));
  editor.menu = {F::Sin};
  editor.interaction = NoInteraction{};
  editor.pan = {1, 1};
  // The fourth argument draws into an existing primitive. Matching a fresh draw shows that the
  // removed node's entries, the old menu and the dragged curve are all cleared, not left behind.
  draw_graph(editor, bounds, now, kept);
  EXPECT_EQ(to_string(kept), to_string(draw()));
}

TEST_F(Program, LinksFollowTheDragInProgress) {
  const NodeIndex x = editor.graph.add_node(F::InputX, 0, 0);
  const NodeIndex sin = editor.graph.add_node(F::Sin, 4, 0);
  const LinkIndex link = editor.graph.connect(x, sin, 0)->link;
  editor.pointer_graph = {2, 5};

  editor.interaction = MovingLinkEnd{link, x, std::nullopt};
  // While a link end is dragged, that link is drawn to the pointer at (2, 5) instead of to its
  // target socket.
  EXPECT_EQ(draw().links, collect_link_instances_moving_end(editor.graph, link, {2, 5}));

  // Out of an output: the links, then the curve from that output to the pointer.
  editor.interaction = LinkingFromOutput{sin, std::nullopt};
  std::vector<LinkInstance> expected = collect_link_instances(editor.graph);
  // Sin sits at (4, 0) with its output socket 0.95 to the right, so the dragged curve starts at
  // (4.95, 0).
  noodle_segments(noodle_between({4.95f, 0}, {2, 5}), expected);
  EXPECT_EQ(draw().links, expected);
  // A pointer within 0.2 of the output adds nothing.
  editor.pointer_graph = {5.0f, 0.1f};
  // The pointer at (5, 0.1) is about 0.112 from (4.95, 0). trunc(0.112 / 0.2) is 0 segments, so
  // only the graph's own links remain.
  EXPECT_EQ(draw().links, collect_link_instances(editor.graph));

  // Out of an input: from the pointer to that input.
  editor.pointer_graph = {-3, -3};
  editor.interaction = LinkingFromInput{x, 0, std::nullopt};
  expected = collect_link_instances(editor.graph);
  // dummy_noodle returns an optional; it can be dereferenced here because node x exists.
  noodle_segments(*dummy_noodle(editor.graph.graph, x, 0, {-3, -3}), expected);
  EXPECT_EQ(draw().links, expected);
}

TEST_F(Program, ALinkOutOfAnOutputNodeStartsAtItsOutputSocket) {
  const NodeIndex out = editor.graph.add_node(F::Output, 0, 0);
  const NodeIndex sin = editor.graph.add_node(F::Sin, 5, 2);
  ASSERT_TRUE(editor.graph.connect(out, sin, 0));
  const GraphPrimitive p = draw();
  ASSERT_FALSE(p.links.empty());
  // An Output node's outgoing link leaves 0.95 to the right of its position, like any other
  // kind's.
  EXPECT_EQ(p.links.front().start_position, (Vec2{0.95f, 0}));
}

using ProgramDeathTest = Program;

TEST_F(ProgramDeathTest, ADummyLinkFromAMissingNodeIsABrokenInvariant) {
  editor.interaction = LinkingFromOutput{3, std::nullopt};
  // Node 3 does not exist in the empty graph. Drawing the dragged curve stops the process with
  // these messages rather than drawing from a missing port.
  EXPECT_DEATH(draw(), "Drawing dummy link from nonexistent node!");
  editor.interaction = LinkingFromInput{3, 0, std::nullopt};
  EXPECT_DEATH(draw(), "Drawing dummy link to nonexistent node!");
}

}  // namespace
}  // namespace glint::nodes
