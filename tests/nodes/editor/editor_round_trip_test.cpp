#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <variant>

#include "nodes/editor/animated_editor.hpp"
#include "nodes/editor/editor_interaction.hpp"
#include "nodes/editor/view_coordinates.hpp"
#include "nodes/script/graph_at.hpp"
#include "nodes/script/script_reader.hpp"
#include "nodes/script/script_writer.hpp"
#include "nodes/support/preview_fixtures.hpp"
#include "nodes/support/still_script.hpp"

namespace glint {
namespace {

constexpr float aspect = 0.5f;

// Every slot the same: presence, kind, position, literals; every link the same ends and socket.
void expect_same_graph(const EditorGraph& a, const EditorGraph& b) {
  EXPECT_EQ(a.output, b.output);
  const auto& ga = a.stable_graph();
  const auto& gb = b.stable_graph();
  for (NodeIndex n = 0; n < std::max(ga.node_bound(), gb.node_bound()); ++n) {
    const EditorNode* na = ga.node_weight(n);
    const EditorNode* nb = gb.node_weight(n);
    ASSERT_EQ(na == nullptr, nb == nullptr) << "node " << n;
    if (na == nullptr) continue;
    EXPECT_EQ(na->function, nb->function) << "node " << n;
    EXPECT_EQ(na->position, nb->position) << "node " << n;
    ASSERT_EQ(na->sockets.size(), nb->sockets.size()) << "node " << n;
    for (std::size_t i = 0; i < na->sockets.size(); ++i) {
      EXPECT_EQ(na->sockets[i].literal, nb->sockets[i].literal) << "node " << n << " socket " << i;
    }
  }
  for (LinkIndex l = 0; l < std::max(ga.link_bound(), gb.link_bound()); ++l) {
    const auto* la = ga.link(l);
    const auto* lb = gb.link(l);
    ASSERT_EQ(la == nullptr, lb == nullptr) << "link " << l;
    if (la == nullptr) continue;
    EXPECT_EQ(la->source, lb->source) << "link " << l;
    EXPECT_EQ(la->target, lb->target) << "link " << l;
    EXPECT_EQ(la->weight, lb->weight) << "link " << l;
  }
}

TEST(EditorRoundTrip, RecordedEditsSavedAndReadBackRebuildTheSameGraph) {
  AnimatedGraph script;
  script.zoom_history.tree[Keyframe{0}] = 4.0f;
  testing::StillScript still(script);
  const NodeIndex out = still.node(ShaderFunction::Output, {8, 0}, {0});
  const NodeIndex x = still.node(ShaderFunction::InputX, {0, 0}, {});
  const NodeIndex sum = still.node(ShaderFunction::Add, {5, 0}, {0, 0});
  still.link(x, sum, 0);
  still.link(sum, out, 0);

  auto compiler = std::make_shared<testing::CountingPreviewCompiler>();
  EditorGraph initial = graph_at(script, Duration::zero());
  AnimatedEditor ae{std::move(script),
                    NodeEditor(std::move(initial), PreviewShader{}, compiler),
                    {},
                    Duration::zero()};
  advance_to(ae, Duration::from_secs(2));  // tick 8, on the tick so that new keys sample exactly
  ae.editor.menu = {ShaderFunction::Sin};

  std::size_t recorded = 0;
  auto send = [&](const EditorEvent& event) {
    if (auto change = handle_event(ae.editor, event)) {
      record_edit(ae, *change);
      ++recorded;
    }
  };
  auto move_to = [&](Vec2 graph) {
    const Vec2 ndc = graph_to_ndc(graph, ae.editor.pan, ae.editor.zoom, aspect);
    send(PointerMoved{true, {(ndc.x + 1.0f) / aspect, ndc.y - 1.0f}, aspect});
  };
  auto drag = [&](Vec2 from, Vec2 to) {
    move_to(from);
    send(PrimaryPressed{});
    move_to(to);
    send(PrimaryReleased{aspect});
  };

  // A sine from the menu, dragged out into the graph, fed by x.
  drag(menu_slot_centre(0, ae.editor.pan, ae.editor.zoom, aspect), {0, -6});
  const NodeIndex sine = ae.animation.source.graph().node_bound() - 1;
  ASSERT_EQ(ae.animation.source.node_weight(sine)->function, ShaderFunction::Sin);
  drag(Vec2{0, 0} + output_socket_centre,
       Vec2{0, -6} + input_socket_centre(ShaderFunction::Sin, 0));
  // The sum's free literal raised by a half, the sum moved up by one.
  const Vec2 bubble = Vec2{5, 0} + input_socket_centre(ShaderFunction::Add, 1) - Vec2{0.6f, 0.0f};
  drag(bubble, bubble + Vec2{0.5f, 0.0f});
  drag({5, 0}, {5, 1});
  // The sum's link from x dragged off onto nothing.
  drag(Vec2{5, 1} + input_socket_centre(ShaderFunction::Add, 0), {10, -10});
  EXPECT_GE(recorded, 6u);
  EXPECT_EQ(ae.editor.error, std::nullopt);
  // One build for the advance past the nodes' start tick; one for each structural edit (the added
  // node, the new link, the removed link); the literal and the moves never.
  EXPECT_EQ(compiler->compiled(), 1 + 1 + 1 + 1);
  EXPECT_EQ(ae.editor.graph.incoming_link(sum, 0), std::nullopt);
  EXPECT_EQ(ae.editor.graph.node(sum)->sockets[1].literal, 0.5f);
  EXPECT_EQ(ae.editor.graph.incoming_link(sine, 0)->source, x);

  const auto read = parse_animation(write_animation(ae.animation));
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(*read, ae.animation);
  expect_same_graph(graph_at(*read, ae.playback_time), ae.editor.graph);
}

}  // namespace
}  // namespace glint
