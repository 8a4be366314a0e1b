/*
 * Drives a NodeEditor through handle_event with pointer, button, key and wheel events, then checks
 * the returned EditorChange, the interaction state, the hover target, the selection and the graph.
 * The Interaction fixture turns graph points into canvas units, so tests can aim at graph
 * positions. Links adds three placed nodes and helpers for their socket centres. A
 * CountingPreviewCompiler counts preview builds: adding or removing nodes and links rebuilds the
 * preview, while moves, literal edits and selection never do. Each press or release acts on what
 * the last move_to hovered, so a pointer move has to come first.
 */
#include "nodes/editor/editor_interaction.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <variant>

#include "nodes/editor/view_coordinates.hpp"
#include "nodes/support/preview_fixtures.hpp"

namespace glint {
namespace {

// zoom 4 with aspect 0.5 and no pan maps graph points with quarter-unit coordinates exactly to
// canvas units and back.
constexpr float aspect = 0.5f;

struct Interaction : ::testing::Test {
  // Shared with the editor so that preview_builds can read how many times the editor compiled a
  // preview.
  std::shared_ptr<testing::CountingPreviewCompiler> compiler =
      std::make_shared<testing::CountingPreviewCompiler>();
  NodeEditor editor{EditorGraph{}, PreviewShader{}, compiler};
  int preview_builds() const { return compiler->compiled(); }

  // Every test starts at zoom 4 with no pan, so quarter-unit graph points land exactly on canvas
  // units.
  Interaction() { editor.zoom = 4.0f; }

  NodeIndex add(ShaderFunction f, Vec2 at) { return editor.graph.add_node(f, at.x, at.y); }
  LinkIndex link(NodeIndex from, NodeIndex to, std::uint32_t socket) {
    return editor.graph.connect(from, to, socket)->link;
  }

  // Inverts the pointer transform checked in the first test, where canvas x maps to ndc x = aspect
  // * x - 1 and canvas y to ndc y = y + 1. For example, graph (0, 0) at zoom 4 gives ndc (0, 0)
  // and canvas (2, -1), and that canvas point maps back to graph (0, 0).
  Vec2 canvas_of(Vec2 graph) const {
    const Vec2 ndc = graph_to_ndc(graph, editor.pan, editor.zoom, aspect);
    return {(ndc.x + 1.0f) / aspect, ndc.y - 1.0f};
  }
  // Returns the change the editor reports, or nullopt when the event changed nothing worth
  // recording.
  std::optional<EditorChange> send(const EditorEvent& event) { return handle_event(editor, event); }
  std::optional<EditorChange> move_to(Vec2 graph) {
    // The leading true marks the pointer as inside the canvas; a false there only updates the
    // pointer, as the hover-time test shows.
    return send(PointerMoved{true, canvas_of(graph), aspect});
  }
  std::optional<EditorChange> press() { return send(PrimaryPressed{}); }
  std::optional<EditorChange> release() { return send(PrimaryReleased{aspect}); }
  // Press at one graph point, drag to another, release; returns the release's result.
  std::optional<EditorChange> drag(Vec2 from, Vec2 to) {
    move_to(from);
    press();
    move_to(to);
    return release();
  }
  // The graph answers null for an index whose node was removed.
  bool present(NodeIndex n) const { return editor.graph.node(n) != nullptr; }
};

TEST_F(Interaction, CoordinateHelpersAgreeWithThePointerTransform) {
  editor.pan = {0.25f, -0.5f};
  editor.zoom = 7.0f;
  const Vec2 canvas{1.3f, -0.6f};
  pointer_moved(editor, canvas, aspect);
  // Worked: x = 7 * (0.65 - 1 - 0.25) = -4.2 and y = 7 * 0.5 * (-0.6 + 1.5) = 3.15, so pan is
  // subtracted before zoom scales, and y is scaled by aspect as well.
  const Vec2 expected{7.0f * (aspect * canvas.x - 1.0f - 0.25f),
                      7.0f * aspect * (canvas.y + 1.0f + 0.5f)};
  EXPECT_EQ(editor.pointer_graph, expected);
  const Vec2 back = graph_to_ndc(editor.pointer_graph, editor.pan, editor.zoom, aspect);
  EXPECT_NEAR(back.x, aspect * canvas.x - 1.0f, 1e-6f);
  EXPECT_NEAR(back.y, canvas.y + 1.0f, 1e-6f);
  // The offset (200, 200) from the second point, divided by half of 400, gives 1 on each axis,
  // with y flipped to -1.
  EXPECT_EQ(canvas_units({300.0f, 250.0f}, {100.0f, 50.0f}, 400.0f), (Vec2{1.0f, -1.0f}));
}

TEST_F(Interaction, AreaSelectionTakesNodesStrictlyInside) {
  const NodeIndex inside = add(ShaderFunction::Sin, {0.0f, 0.0f});
  add(ShaderFunction::Sin, {4.0f, 0.0f});  // on the rectangle's right edge
  add(ShaderFunction::Sin, {0.0f, 5.0f});  // above it
  // A selection that is already set, so the test can show that pressing on empty space clears it.
  editor.selection = {1};

  move_to({-3.0f, -3.0f});
  press();
  EXPECT_TRUE(editor.selection.empty());
  ASSERT_TRUE(std::holds_alternative<SelectingArea>(editor.interaction));
  EXPECT_EQ(std::get<SelectingArea>(editor.interaction).corner, (Vec2{-3.0f, -3.0f}));
  // While the rectangle is being dragged, moves report no change, but the selection follows the
  // rectangle live: corners (-3, -3) and (4, 3) take the node at the origin, not the one on x = 4
  // and not the one at y = 5.
  EXPECT_EQ(move_to({4.0f, 3.0f}), std::nullopt);
  EXPECT_EQ(editor.selection, std::vector<NodeIndex>{inside});
  EXPECT_EQ(release(), std::nullopt);
  EXPECT_EQ(editor.selection, std::vector<NodeIndex>{inside});
  // Area selection never compiles a preview.
  EXPECT_EQ(preview_builds(), 0);

  // A press and release in place leaves the selection empty.
  drag({-3.0f, -3.0f}, {-3.0f, -3.0f});
  EXPECT_TRUE(editor.selection.empty());
}

TEST_F(Interaction, MenuEntryPressAddsANodeAndReleasingInTheMenuRemovesIt) {
  // The menu is given out of kind order, so the slot index comes from the kind, not from this
  // list.
  editor.menu = {ShaderFunction::Sin, ShaderFunction::Add};
  // Entries follow the kind order: Add in slot 0, Sin in slot 1.
  const Vec2 slot1 = menu_slot_centre(1, editor.pan, editor.zoom, aspect);
  EXPECT_EQ(slot1, (Vec2{0.2f - 4.0f, 1.5f - 2.0f}));
  // A quarter unit right of the slot centre still counts as hovering that entry.
  move_to(slot1 + Vec2{0.25f, 0.0f});
  EXPECT_EQ(editor.hover, HoverTarget{HoveredMenuEntry{ShaderFunction::Sin}});
  EXPECT_EQ(editor.interaction, InteractionState(OverMenuEntry{slot1, ShaderFunction::Sin}));

  // The press adds the node at the slot centre and grabs it at once, in a MovingNode that starts
  // over the menu.
  const auto added = press();
  EXPECT_EQ(added, EditorChange(AddNode{ShaderFunction::Sin, slot1}));
  const auto& moving = std::get<MovingNode>(editor.interaction);
  const NodeIndex n = moving.node;
  EXPECT_TRUE(moving.over_menu);
  EXPECT_EQ(editor.graph.node(n)->position, slot1);
  EXPECT_EQ(preview_builds(), 1);

  // Releasing while still over the menu takes the node back out, and that second structural edit
  // compiles again. The pointer has not moved, so the interaction returns to hovering the entry.
  EXPECT_EQ(release(), EditorChange(RemoveNode{n}));
  EXPECT_FALSE(present(n));
  EXPECT_EQ(preview_builds(), 2);
  EXPECT_TRUE(std::holds_alternative<OverMenuEntry>(editor.interaction));
}

TEST_F(Interaction, MenuEntryNoLongerOfferedDoesNothing) {
  editor.menu = {ShaderFunction::Add};
  move_to(menu_slot_centre(0, editor.pan, editor.zoom, aspect));
  // The hover was taken while Add was offered; the press finds it gone and adds nothing.
  editor.menu.clear();
  EXPECT_EQ(press(), std::nullopt);
  EXPECT_EQ(editor.graph.stable_graph().node_count(), 0u);
  EXPECT_EQ(preview_builds(), 0);
}

TEST_F(Interaction, DraggingANodeMovesItByThePointerTravel) {
  const NodeIndex n = add(ShaderFunction::Sin, {0.0f, 0.0f});
  move_to({0.25f, 0.0f});
  // The hover records the node, its position at hover time, the region hit and socket 0.
  EXPECT_EQ(editor.interaction, InteractionState(OverNode{n, {0.0f, 0.0f}, HitRegion::Body, 0}));
  EXPECT_EQ(editor.hover, HoverTarget{HoveredNode{n}});
  press();
  // The node moves by the pointer's travel (2, 1), not to the pointer itself: the pointer ends at
  // (2.25, 1) but the node ends at (2, 1).
  EXPECT_EQ(move_to({2.25f, 1.0f}), EditorChange(MoveNode{n, {2.0f, 1.0f}}));
  // Hover is cleared for as long as the drag lasts.
  EXPECT_EQ(editor.hover, HoverTarget{HoveredNothing{}});
  EXPECT_EQ(editor.graph.node(n)->position, (Vec2{2.0f, 1.0f}));
  EXPECT_EQ(release(), std::nullopt);
  EXPECT_TRUE(present(n));
  EXPECT_EQ(preview_builds(), 0);
}

TEST_F(Interaction, DroppingANodeOnTheMenuStripRemovesIt) {
  const NodeIndex n = add(ShaderFunction::Sin, {0.0f, 0.0f});
  move_to({0.0f, 0.0f});
  press();
  // The strip ends at canvas x = 1 / zoom, graph x = -3.5.
  move_to({-3.75f, 0.0f});
  EXPECT_TRUE(std::get<MovingNode>(editor.interaction).over_menu);
  // Dropping the node on the strip removes it, which is one structural edit and one build.
  EXPECT_EQ(release(), EditorChange(RemoveNode{n}));
  EXPECT_FALSE(present(n));
  EXPECT_EQ(preview_builds(), 1);
}

TEST_F(Interaction, DraggingALiteralBubbleChangesTheLiteral) {
  const NodeIndex n = add(ShaderFunction::Add, {0.0f, 0.0f});
  const Vec2 bubble{-1.5f, 0.25f};  // socket 0's bubble is centred at (-1.55, 0.3)
  move_to(bubble);
  EXPECT_EQ(editor.interaction,
            InteractionState(OverNode{n, {0.0f, 0.0f}, HitRegion::LiteralBubble, 0}));
  press();
  // The literal follows the horizontal travel from the press point, with true while the drag is
  // still running. A travel of +0.25 gives 0.25.
  EXPECT_EQ(move_to(bubble + Vec2{0.25f, 0.0f}), EditorChange(SetLiteral{n, 0, 0.25f, true}));
  EXPECT_EQ(editor.graph.get_literal(n, 0), 0.25f);
  // Here the vertical travel of 3 is ignored and only the -0.5 across counts.
  EXPECT_EQ(move_to(bubble + Vec2{-0.5f, 3.0f}), EditorChange(SetLiteral{n, 0, -0.5f, true}));
  // Release reports the final value again, flagged false to end the edit, without compiling.
  EXPECT_EQ(release(), EditorChange(SetLiteral{n, 0, -0.5f, false}));
  EXPECT_EQ(preview_builds(), 0);
}

// Nodes used by the link tests: two inputs on the left, an Add on the right.
struct Links : Interaction {
  // Input x sits at (0, 0), input y at (0, 4) and the Add at (5, 0).
  NodeIndex x = add(ShaderFunction::InputX, {0.0f, 0.0f});
  NodeIndex y = add(ShaderFunction::InputY, {0.0f, 4.0f});
  NodeIndex sum = add(ShaderFunction::Add, {5.0f, 0.0f});
  Vec2 out(NodeIndex n) const { return editor.graph.node(n)->position + output_socket_centre; }
  Vec2 in(NodeIndex n, std::size_t socket) const {
    const EditorNode& node = *editor.graph.node(n);
    return node.position + input_socket_centre(node.function, socket);
  }
};

TEST_F(Links, NewLinkFromAnOutputOntoAnOccupiedInputNamesTheReplacedLink) {
  const LinkIndex old = link(x, sum, 0);
  move_to(out(y));
  press();
  ASSERT_TRUE(std::holds_alternative<LinkingFromOutput>(editor.interaction));
  move_to(in(sum, 0));
  EXPECT_EQ(std::get<LinkingFromOutput>(editor.interaction).target, (SocketRef{sum, 0}));
  EXPECT_EQ(editor.hover, HoverTarget{HoveredNode{sum}});
  // The last field of Connect names the link that the new one replaces; that link is gone
  // afterwards, and one build follows.
  EXPECT_EQ(release(), EditorChange(Connect{y, sum, 0, old}));
  EXPECT_FALSE(editor.graph.link(old));
  EXPECT_EQ(editor.graph.incoming_link(sum, 0)->source, y);
  EXPECT_EQ(preview_builds(), 1);
}

TEST_F(Links, NewLinkFromAnInputOntoAnOutput) {
  move_to(in(sum, 1));
  press();
  ASSERT_TRUE(std::holds_alternative<LinkingFromInput>(editor.interaction));
  move_to(in(sum, 0));  // not an output: no target
  EXPECT_EQ(std::get<LinkingFromInput>(editor.interaction).target, std::nullopt);
  EXPECT_EQ(editor.hover, HoverTarget{HoveredNothing{}});
  move_to(out(x));
  EXPECT_EQ(std::get<LinkingFromInput>(editor.interaction).target, x);
  // Socket 1 was free, so no link is named as replaced.
  EXPECT_EQ(release(), EditorChange(Connect{x, sum, 1, std::nullopt}));
  EXPECT_EQ(editor.graph.incoming_link(sum, 1)->source, x);
}

// The output node draws no output port: pressing there takes the node, and a link dragged from an
// input finds no output to end on.
TEST_F(Links, TheOutputNodeOffersNoOutputToLinkFrom) {
  const NodeIndex output = add(ShaderFunction::Output, {10.0f, 0.0f});
  editor.graph.output = output;
  move_to(out(output));
  // Where an output socket would sit, the Output node offers only its body.
  EXPECT_EQ(editor.interaction,
            (InteractionState{OverNode{output, {10.0f, 0.0f}, HitRegion::Body, 0}}));
  press();
  // Pressing there grabs the node rather than starting a link.
  EXPECT_TRUE(std::holds_alternative<MovingNode>(editor.interaction));
  release();

  move_to(in(sum, 0));
  press();
  ASSERT_TRUE(std::holds_alternative<LinkingFromInput>(editor.interaction));
  move_to(out(output));
  EXPECT_EQ(std::get<LinkingFromInput>(editor.interaction).target, std::nullopt);
  EXPECT_EQ(release(), std::nullopt);
  EXPECT_FALSE(editor.graph.incoming_link(sum, 0));
}

TEST_F(Links, ALinkEndDroppedOnNothingRemovesTheLink) {
  const LinkIndex l = link(x, sum, 1);
  move_to(in(sum, 1));
  press();
  // Pressing a connected input grabs the end of its link, keeping the link's source and starting
  // with no target.
  EXPECT_EQ(editor.interaction, InteractionState(MovingLinkEnd{l, x, std::nullopt}));
  move_to({10.0f, -6.0f});
  // Dropping the end on nothing removes the link, with one build.
  EXPECT_EQ(release(), EditorChange(RemoveLink{l}));
  EXPECT_FALSE(editor.graph.link(l));
  EXPECT_EQ(preview_builds(), 1);
}

TEST_F(Links, ALinkEndDroppedOnAnOccupiedSocketDisplacesThatLink) {
  const LinkIndex moved = link(x, sum, 0);
  const LinkIndex displaced = link(y, sum, 1);
  const auto change = drag(in(sum, 0), in(sum, 1));
  // The replaced link named is the dragged one, yet y's link into socket 1 goes too, so socket 1
  // ends fed by x alone.
  EXPECT_EQ(change, EditorChange(Connect{x, sum, 1, moved}));
  EXPECT_FALSE(editor.graph.link(moved));
  EXPECT_FALSE(editor.graph.link(displaced));
  EXPECT_EQ(editor.graph.incoming_link(sum, 0), std::nullopt);
  EXPECT_EQ(editor.graph.incoming_link(sum, 1)->source, x);
}

TEST_F(Links, AConnectionClosingACycleIsRefused) {
  const NodeIndex sine = add(ShaderFunction::Sin, {10.0f, 0.0f});
  const LinkIndex into_sum = link(x, sum, 0);
  const LinkIndex forward = link(sum, sine, 0);
  // A new link from the sine back into the sum.
  EXPECT_EQ(drag(out(sine), in(sum, 1)), std::nullopt);
  // The refused link leaves the graph as it was and compiles nothing.
  EXPECT_EQ(editor.error, GraphError::Cycle);
  EXPECT_EQ(editor.graph.incoming_link(sum, 1), std::nullopt);
  EXPECT_EQ(preview_builds(), 0);
  // Moving the end of the sum's link to the sine onto the sum itself would be a self-link: the
  // move is refused and the dragged link stays.
  editor.error.reset();
  EXPECT_EQ(drag(in(sine, 0), in(sum, 1)), std::nullopt);
  EXPECT_EQ(editor.error, GraphError::Cycle);
  EXPECT_TRUE(editor.graph.link(forward));
  EXPECT_TRUE(editor.graph.link(into_sum));
  EXPECT_EQ(editor.graph.incoming_link(sum, 1), std::nullopt);
  EXPECT_EQ(preview_builds(), 0);
}

TEST_F(Links, ALinkDragWhoseSourceOrLinkIsGoneChangesNothing) {
  move_to(out(y));
  press();
  move_to(in(sum, 0));
  // The source disappears after the drag started.
  ASSERT_TRUE(editor.graph.remove_node(y));
  EXPECT_EQ(release(), std::nullopt);
  EXPECT_EQ(editor.error, GraphError::NodeDoesNotExist);
  EXPECT_EQ(editor.graph.incoming_link(sum, 0), std::nullopt);

  editor.error.reset();
  const LinkIndex l = link(x, sum, 1);
  move_to(in(sum, 1));
  press();
  // A vanished link is reported under the same error as a vanished node.
  editor.graph.remove_link(l);
  EXPECT_EQ(release(), std::nullopt);
  EXPECT_EQ(editor.error, GraphError::NodeDoesNotExist);
  EXPECT_EQ(preview_builds(), 0);
}

TEST_F(Links, TheBubbleOfAConnectedSocketCannotBeHovered) {
  const NodeIndex sine = add(ShaderFunction::Sin, {0.0f, -8.0f});
  const Vec2 bubble{-1.7f, -8.0f};
  // A second node whose body lies under the sine's bubble, later in index order.
  const NodeIndex under = add(ShaderFunction::Sin, bubble);
  move_to(bubble);
  // While the socket is free, its bubble takes the hit over the later node's body.
  EXPECT_EQ(editor.interaction,
            InteractionState(OverNode{sine, {0.0f, -8.0f}, HitRegion::LiteralBubble, 0}));
  link(x, sine, 0);
  move_to(bubble);
  // Once the socket is linked, its bubble is no longer hit, and the hit falls through to the node
  // whose position is that same point.
  EXPECT_EQ(editor.interaction, InteractionState(OverNode{under, bubble, HitRegion::Body, 0}));
  EXPECT_EQ(editor.hover, HoverTarget{HoveredNode{under}});
}

TEST_F(Interaction, SelectionDragMovesEverySelectedNode) {
  const NodeIndex a = add(ShaderFunction::Sin, {0.0f, 0.0f});
  const NodeIndex b = add(ShaderFunction::Sin, {4.0f, 0.0f});
  drag({-3.0f, -3.0f}, {6.0f, 3.0f});
  ASSERT_EQ(editor.selection, (std::vector<NodeIndex>{a, b}));
  move_to({4.25f, 0.0f});
  // Pressing a node that is in the selection starts a drag of the whole selection.
  press();
  EXPECT_TRUE(std::holds_alternative<MovingSelection>(editor.interaction));
  // The pointer travels (1, -1) from (4.25, 0) to (5.25, -1). So a moves from (0, 0) to (1, -1)
  // and b from (4, 0) to (5, -1); each entry holds the new position and then the node.
  const MoveNodes expected{{{{1.0f, -1.0f}, a}, {{5.0f, -1.0f}, b}}};
  EXPECT_EQ(move_to({5.25f, -1.0f}), EditorChange(expected));
  EXPECT_EQ(release(), std::nullopt);

  // A selected node that is gone ends the drag with an error and no change.
  move_to({5.25f, -1.0f});
  press();
  ASSERT_TRUE(editor.graph.remove_node(a));
  // The first move after a selected node vanished stops the drag and reports no change.
  EXPECT_EQ(move_to({6.25f, -1.0f}), std::nullopt);
  EXPECT_EQ(editor.error, GraphError::NodeDoesNotExist);
  EXPECT_FALSE(std::holds_alternative<MovingSelection>(editor.interaction));
  // Grabbing a selection with a missing node starts no drag.
  editor.error.reset();
  move_to(editor.graph.node(b)->position);
  ASSERT_EQ(editor.hover, HoverTarget{HoveredNode{b}});
  // The selection still lists the removed a, so the press refuses to start a drag.
  EXPECT_EQ(press(), std::nullopt);
  EXPECT_EQ(editor.error, GraphError::NodeDoesNotExist);
  EXPECT_EQ(editor.interaction, InteractionState(NoInteraction{}));
}

TEST_F(Interaction, InteractionsWithANodeThatIsGoneEndWithAnError) {
  const NodeIndex n = add(ShaderFunction::Sin, {0.0f, 0.0f});
  move_to({0.0f, 0.0f});
  press();
  ASSERT_TRUE(editor.graph.remove_node(n));
  EXPECT_EQ(move_to({1.0f, 0.0f}), std::nullopt);
  EXPECT_EQ(editor.error, GraphError::NodeDoesNotExist);
  EXPECT_EQ(editor.interaction, InteractionState(NoInteraction{}));

  // A literal bubble hovered before its node went away.
  editor.error.reset();
  const NodeIndex m = add(ShaderFunction::Sin, {0.0f, 0.0f});
  // The Sin's socket 0 bubble lies at this point, as in the bubble-hover test.
  move_to({-1.7f, 0.0f});
  ASSERT_TRUE(editor.graph.remove_node(m));
  EXPECT_EQ(press(), std::nullopt);
  EXPECT_EQ(editor.error, GraphError::NodeDoesNotExist);

  // A preview toggle on a node that is gone.
  editor.error.reset();
  const NodeIndex p = add(ShaderFunction::Sin, {0.0f, 0.0f});
  move_to({0.0f, 0.0f});
  ASSERT_TRUE(editor.graph.remove_node(p));
  // A secondary press on a removed node reports the error and resets the interaction.
  EXPECT_EQ(send(SecondaryPressed{}), std::nullopt);
  EXPECT_EQ(editor.error, GraphError::NodeDoesNotExist);
  EXPECT_EQ(editor.interaction, InteractionState(NoInteraction{}));
}

TEST_F(Interaction, SecondaryPressTogglesThePreviewOfTheHoveredNode) {
  const NodeIndex n = add(ShaderFunction::Sin, {0.0f, 0.0f});
  const auto before = std::chrono::steady_clock::now();
  move_to({0.0f, 0.0f});
  // The first toggle turns the preview off, and the toggle itself reports no change.
  EXPECT_EQ(send(SecondaryPressed{}), std::nullopt);
  EXPECT_FALSE(editor.graph.node(n)->preview);
  // The timestamp is read after the node was added, so a created time no earlier than it shows
  // that the toggle restamps the node.
  EXPECT_GE(editor.graph.node(n)->created, before);
  send(SecondaryPressed{});
  EXPECT_TRUE(editor.graph.node(n)->preview);
}

TEST_F(Interaction, DeleteRemovesTheHoveredOrDraggedNode) {
  const NodeIndex a = add(ShaderFunction::Sin, {0.0f, 0.0f});
  const NodeIndex b = add(ShaderFunction::Sin, {0.0f, 4.0f});
  ASSERT_TRUE(editor.graph.connect(a, b, 0));
  // With nothing hovered, delete does nothing.
  EXPECT_EQ(send(DeletePressed{}), std::nullopt);  // over nothing
  move_to({0.0f, 0.0f});
  // Removing a also removes its link into b.
  EXPECT_EQ(send(DeletePressed{}), EditorChange(RemoveNode{a}));
  EXPECT_FALSE(present(a));
  EXPECT_EQ(editor.graph.incoming_link(b, 0), std::nullopt);
  EXPECT_EQ(editor.interaction, InteractionState(NoInteraction{}));
  move_to({0.0f, 4.0f});
  press();
  // Delete also works on a node held in a drag, and the two removals make two builds.
  EXPECT_EQ(send(DeletePressed{}), EditorChange(RemoveNode{b}));
  EXPECT_EQ(preview_builds(), 2);
}

TEST_F(Interaction, TheOutputNodeCannotBeRemoved) {
  editor.graph.output = add(ShaderFunction::Output, {0.0f, 0.0f});
  move_to({0.0f, 0.0f});
  // Delete is refused for the output node.
  EXPECT_EQ(send(DeletePressed{}), std::nullopt);
  // Dropping it on the menu strip is refused as well, but the move itself stays: the node is left
  // at -3.75.
  EXPECT_EQ(drag({0.0f, 0.0f}, {-3.75f, 0.0f}), std::nullopt);
  EXPECT_TRUE(present(editor.graph.output));
  EXPECT_EQ(editor.graph.node(editor.graph.output)->position, (Vec2{-3.75f, 0.0f}));
  EXPECT_EQ(preview_builds(), 0);
}

TEST_F(Interaction, WheelZoomsByLinesAroundThePointer) {
  struct Case {
    float zoom, delta, expected;
  };
  // One line of scroll changes zoom by 0.5, and positive deltas lower it. At 3 a further +1 line
  // leaves the zoom at 3.
  for (const Case c : {Case{3.5f, 1.0f, 3.0f}, Case{3.0f, 1.0f, 3.0f}, Case{10.0f, -1.0f, 10.5f}}) {
    editor.zoom = c.zoom;
    editor.pan = {0.1f, -0.2f};
    move_to({2.0f, 1.0f});
    const Vec2 grabbed = editor.pointer_graph;
    send(Scrolled{aspect, ScrollUnit::Lines, {0.0f, c.delta}});
    EXPECT_EQ(editor.zoom, c.expected) << c.zoom;
    // Pan is adjusted so that the graph point under the pointer stays the same.
    const Vec2 now = canvas_to_graph(editor.pointer, editor.pan, editor.zoom, aspect);
    EXPECT_NEAR(now.x, grabbed.x, 1e-5f);
    EXPECT_NEAR(now.y, grabbed.y, 1e-5f);
  }
  const Vec2 pan = editor.pan;
  // Pixel scrolling leaves both zoom and pan untouched.
  send(Scrolled{aspect, ScrollUnit::Pixels, {0.0f, 5.0f}});
  EXPECT_EQ(editor.zoom, 10.5f);
  EXPECT_EQ(editor.pan, pan);
}

TEST_F(Interaction, MiddleDragKeepsTheGrabbedGraphPointUnderThePointer) {
  editor.pan = {0.2f, 0.1f};
  move_to({1.0f, 1.0f});
  const Vec2 grabbed = editor.pointer_graph;
  // The middle press grabs the graph point that is under the pointer.
  send(MiddlePressed{aspect});
  const Vec2 canvas{0.75f, -1.5f};
  send(PointerMoved{true, canvas, aspect});
  // After the move, pan has shifted so that the grabbed point lies under the new canvas position.
  const Vec2 now = canvas_to_graph(canvas, editor.pan, editor.zoom, aspect);
  EXPECT_NEAR(now.x, grabbed.x, 1e-5f);
  EXPECT_NEAR(now.y, grabbed.y, 1e-5f);
  send(MiddleReleased{});
  const Vec2 pan = editor.pan;
  send(PointerMoved{true, {0.5f, -1.0f}, aspect});
  // After the middle release, pointer moves no longer pan the view.
  EXPECT_EQ(editor.pan, pan);
}

TEST_F(Interaction, HoverTimeChangesOnlyWithTheHoveredThing) {
  add(ShaderFunction::Sin, {0.0f, 0.0f});
  move_to({0.0f, 0.0f});
  const auto since = editor.hover_since;
  // Moving within the same node keeps the hover start time.
  move_to({0.25f, 0.0f});  // the same node
  EXPECT_EQ(editor.hover_since, since);
  // Hovering nothing does not restart the time either.
  move_to({0.0f, -6.0f});  // nothing: the time stays
  EXPECT_EQ(editor.hover, HoverTarget{HoveredNothing{}});
  EXPECT_EQ(editor.hover_since, since);
  // A pointer outside the canvas updates nothing but the pointer.
  send(PointerMoved{false, canvas_of({0.0f, 0.0f}), aspect});
  EXPECT_EQ(editor.hover, HoverTarget{HoveredNothing{}});
  EXPECT_FALSE(editor.pointer_inside);
}

}  // namespace
}  // namespace glint
