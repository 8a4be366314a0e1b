/*
 * Tests AnimatedEditor, which pairs a timed script of nodes and links (AnimatedGraph) with a
 * NodeEditor that shows that script at the current playback time. advance_to moves playback and
 * resamples positions, literals, pan and zoom from their keyframe timelines. It returns a preview
 * program when what is visible must be rebuilt, for example after going backwards. record_edit
 * turns editor changes into keyframes, starts, ends or deletions at the current tick. A counting
 * preview compiler records how many programs were built, and the ScriptedEditor fixture supplies a
 * small script whose layout changes at tick 80.
 */
#include "nodes/editor/animated_editor.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <map>
#include <optional>
#include <variant>

#include "nodes/editor/editor_interaction.hpp"
#include "nodes/editor/view_coordinates.hpp"
#include "nodes/script/graph_at.hpp"
#include "nodes/support/preview_fixtures.hpp"

namespace glint {
namespace {

// Ticks are 250 ms apart, as the tick_ceil checks below show: 10,000 ms is tick 40, and 10,001 ms
// rounds up to tick 41.
constexpr Duration ms(std::uint64_t millis) { return Duration::from_millis(millis); }
constexpr Keyframe tick(std::uint32_t k) { return Keyframe{k}; }

// Builds a script node by node and link by link; indices follow the order of the calls.
struct Script {
  AnimatedGraph graph;

  // Every script starts with zoom 4 keyed at tick 0, so the zoom timeline has a value from the
  // start.
  Script() { graph.zoom_history.tree[tick(0)] = 4.0f; }

  // moves are (tick, position) keyframes, and each inner list of fields becomes one field timeline
  // of (tick, value) keys, in socket order. The returned index is the one the graph assigns, which
  // follows call order.
  NodeIndex node(
      ShaderFunction f, Interval visible,
      std::initializer_list<std::pair<std::uint32_t, Vec2>> moves,
      std::initializer_list<std::initializer_list<std::pair<std::uint32_t, float>>> fields) {
    AnimatedNode n{f, visible, {}, {}};
    for (auto [k, p] : moves) n.movements.tree[tick(k)] = p;
    for (const auto& field : fields) {
      auto& timeline = n.fields.emplace_back();
      for (auto [k, v] : field) timeline.tree[tick(k)] = v;
    }
    return graph.source.add_node(std::move(n));
  }
  // Every link in a script must be accepted by try_add_link, whose optional result is dereferenced
  // directly.
  LinkIndex link(NodeIndex from, NodeIndex to, std::uint64_t socket, Interval visible) {
    return *graph.source.try_add_link(from, to, AnimatedLink{visible, socket});
  }
};

// Visible from the start tick on, with no end.
Interval from(std::uint32_t start) { return Interval::infinite(tick(start)); }
// Visible over a finite interval from the start tick to the end tick.
Interval during(std::uint32_t start, std::uint32_t end) {
  return Interval::finite(tick(start), tick(end));
}

struct Editor : ::testing::Test {
  std::shared_ptr<testing::CountingPreviewCompiler> compiler =
      std::make_shared<testing::CountingPreviewCompiler>();
  // Stays empty until start is called.
  std::optional<AnimatedEditor> ae;

  // Builds the shown graph from the script at time zero, then hands both to a fresh AnimatedEditor
  // whose playback starts at zero; calling start again replaces the editor.
  void start(AnimatedGraph script) {
    EditorGraph graph = graph_at(script, Duration::zero());
    ae.emplace(AnimatedEditor{std::move(script),
                              NodeEditor(std::move(graph), PreviewShader{}, compiler),
                              {},
                              Duration::zero()});
  }
  // The number of programs compiled so far; tests compare it before and after a step.
  int preview_builds() const { return compiler->compiled(); }
  // Null while the node is not shown at the current playback time.
  const EditorNode* shown(NodeIndex n) const { return ae->editor.graph.node(n); }
  const AnimatedNode* scripted(NodeIndex n) const { return ae->animation.source.node_weight(n); }
  // Null when the script has no such link, for example after a deletion.
  const AnimatedLink* scripted_link(LinkIndex l) const {
    const auto* link = ae->animation.source.link(l);
    return link ? &link->weight : nullptr;
  }
};

// An output fed by InputX until tick 80; from tick 80 a Sin node sits between them.
struct ScriptedEditor : Editor {
  // Declared before the indices because members are built in declaration order, so s exists when
  // the node and link calls below run, in this order.
  Script s;
  NodeIndex out = s.node(ShaderFunction::Output, from(0), {{0, {0, 0}}}, {{{0, 0.0f}}});
  // x rises from (-4, 0) at tick 0 to (-4, 8) at tick 80, so its shown y grows as playback moves
  // towards tick 80.
  NodeIndex x = s.node(ShaderFunction::InputX, from(0), {{0, {-4, 0}}, {80, {-4, 8}}}, {});
  NodeIndex sine = s.node(ShaderFunction::Sin, from(80), {{80, {-2, 0}}}, {{{80, 0.0f}}});
  // late appears at tick 12 (3 s); its one literal is keyed 0 at tick 0 and 8 at tick 80.
  NodeIndex late = s.node(ShaderFunction::Abs, from(12), {{12, {6, 6}}}, {{{0, 0.0f}, {80, 8.0f}}});
  // direct ends at tick 80, when the two links through sine begin.
  LinkIndex direct = s.link(x, out, 0, during(0, 80));
  LinkIndex into_sine = s.link(x, sine, 0, from(80));
  LinkIndex sine_out = s.link(sine, out, 0, from(80));

  // start takes the script by value, so the fixture's s keeps its own copy.
  ScriptedEditor() { start(s.graph); }
};

TEST_F(ScriptedEditor, AdvancingWithinATickResamplesWithoutAProgram) {
  // The first advance from zero crosses late's start at tick 12, so it returns a program.
  ASSERT_TRUE(advance_to(*ae, ms(10'000)));
  const int builds = preview_builds();
  const Vec2 position = shown(x)->position;
  const float literal = shown(late)->sockets[0].literal;
  // 10,200 ms adds no start or end after 10,000 ms, so no program is returned, yet x and late are
  // resampled to the new time.
  EXPECT_EQ(advance_to(*ae, ms(10'200)), std::nullopt);
  EXPECT_EQ(ae->playback_time, ms(10'200));
  EXPECT_GT(shown(x)->position.y, position.y);
  EXPECT_GT(shown(late)->sockets[0].literal, literal);
  // The shown position is the script's timeline sampled at the exact millisecond, not at a tick.
  EXPECT_EQ(shown(x)->position,
            ae->animation.source.node_weight(x)->movements.value_at(ms(10'200)));
  EXPECT_EQ(preview_builds(), builds);
  // The same time again: nothing came or went.
  EXPECT_EQ(advance_to(*ae, ms(10'200)), std::nullopt);
  EXPECT_EQ(preview_builds(), builds);
}

TEST_F(ScriptedEditor, AdvancingBackwardsAlwaysRebuilds) {
  advance_to(*ae, ms(10'200));
  const int builds = preview_builds();
  // Going back 100 ms changes no visible node or link, yet a program is compiled.
  const auto program = advance_to(*ae, ms(10'100));
  ASSERT_TRUE(program);
  EXPECT_EQ(program->instructions.size(), 2u);
  EXPECT_EQ(preview_builds(), builds + 1);
}

TEST_F(ScriptedEditor, AStartOnTheNewTimeShowsAtOnceAndRecompilesOneStepLater) {
  // At 19,900 ms the sine, which starts at tick 80 (20 s), is not shown yet.
  advance_to(*ae, ms(19'900));
  EXPECT_EQ(shown(sine), nullptr);
  // Reaching 20 s shows the sine without a new program; the program that includes it arrives on
  // the following advance.
  EXPECT_EQ(advance_to(*ae, ms(20'000)), std::nullopt);
  EXPECT_NE(shown(sine), nullptr);
  const auto program = advance_to(*ae, ms(20'100));
  ASSERT_TRUE(program);
  EXPECT_NE(program->shader.find("sin(node_0)"), std::string::npos) << program->shader;
}

TEST(VisibleSetChanges, FindsStartsAndFiniteEndsInTheTickRange) {
  Script s;
  const NodeIndex a = s.node(ShaderFunction::Output, from(0), {{0, {0, 0}}}, {{{0, 0.0f}}});
  const NodeIndex b = s.node(ShaderFunction::InputX, during(10, 20), {{10, {0, 0}}}, {});
  s.link(b, a, 0, during(30, 40));
  struct Case {
    std::uint32_t from, to;
    bool changes;
  };
  // Read together, these cases show that a start or finite end at tick t counts when from ≤ t <
  // to. b's start at 10 is missed by 1..10 but found by 10..11, and the link's end at 40 is found
  // only by 40..41. The output's unending interval adds nothing after its start at 0.
  for (const Case c :
       {Case{0, 1, true}, Case{1, 10, false}, Case{10, 11, true}, Case{11, 20, false},
        Case{20, 21, true}, Case{21, 30, false}, Case{30, 31, true}, Case{39, 40, false},
        Case{40, 41, true}, Case{41, 1000, false}, Case{10, 10, false}}) {
    EXPECT_EQ(visible_set_changes(s.graph, tick(c.from), tick(c.to)), c.changes)
        << c.from << ".." << c.to;
  }
  EXPECT_EQ(tick_ceil(ms(10'000)), tick(40));
  EXPECT_EQ(tick_ceil(ms(10'001)), tick(41));
}

TEST_F(ScriptedEditor, PanAndZoomFollowTheirHistories) {
  // The keys at tick 40 are read at 10 s and override the zoom of 7 set directly on the editor.
  ae->animation.pan_history.tree[tick(40)] = {0.5f, -0.25f};
  ae->animation.zoom_history.tree[tick(40)] = 20.0f;
  ae->editor.zoom = 7.0f;
  advance_to(*ae, ms(10'000));
  EXPECT_EQ(ae->editor.pan, (Vec2{0.5f, -0.25f}));
  EXPECT_EQ(ae->editor.zoom, 20.0f);
}

TEST_F(ScriptedEditor, CreationInstantsCountFromTheStartTick) {
  // created is a steady_clock instant, so the test brackets it with clock reads taken around the
  // advance.
  const auto before = std::chrono::steady_clock::now();
  advance_to(*ae, ms(10'000));
  const auto after = std::chrono::steady_clock::now();
  // Visible from tick 12 (3 s) at 10 s: it appeared 7 s ago.
  EXPECT_GE(shown(late)->created, before - std::chrono::seconds(7));
  EXPECT_LE(shown(late)->created, after - std::chrono::seconds(7));
}

TEST_F(ScriptedEditor, AddNodeStartsAtTheTickWithDefaultLiterals) {
  advance_to(*ae, ms(10'100));  // tick 40
  // A pending node move; AddNode must point it at the new node, which is read back below.
  ae->editor.interaction = MovingNode{12345, true, {}, {}};
  const int builds = preview_builds();
  record_edit(*ae, AddNode{ShaderFunction::LineStep, {1.5f, 2.5f}});
  const NodeIndex n = std::get<MovingNode>(ae->editor.interaction).node;
  const AnimatedNode* node = scripted(n);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->function, ShaderFunction::LineStep);
  EXPECT_EQ(node->visible, from(40));
  EXPECT_EQ(node->movements.tree, (std::map<Keyframe, Vec2>{{tick(40), {1.5f, 2.5f}}}));
  // LineStep has four field timelines, each keyed at tick 40 with its default value.
  ASSERT_EQ(node->fields.size(), 4u);
  const float defaults[] = {0.0f, 0.0f, 1.0f, 0.0f};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(node->fields[i].tree, (std::map<Keyframe, float>{{tick(40), defaults[i]}}));
  }
  ASSERT_NE(shown(n), nullptr);
  EXPECT_EQ(shown(n)->position, (Vec2{1.5f, 2.5f}));
  // Adding a node compiles exactly one program straight away.
  EXPECT_EQ(preview_builds(), builds + 1);
}

TEST_F(ScriptedEditor, RemovingInTheCreationTickDeletesOtherwiseEnds) {
  advance_to(*ae, ms(25'000));  // tick 100
  record_edit(*ae, AddNode{ShaderFunction::Sin, {3, 3}});
  // node_bound() - 1 is the node just added, because indices follow insertion order.
  const NodeIndex fresh = ae->animation.source.graph().node_bound() - 1;
  record_edit(*ae, Connect{late, fresh, 0, std::nullopt});
  const auto incoming = ae->editor.graph.incoming_link(fresh, 0);
  ASSERT_TRUE(incoming);
  const LinkIndex fresh_link = incoming->link;
  // fresh and its link both began at tick 100, so removing fresh at tick 100 deletes both from the
  // script.
  record_edit(*ae, RemoveNode{fresh});
  EXPECT_EQ(scripted(fresh), nullptr);
  EXPECT_EQ(scripted_link(fresh_link), nullptr);

  // The sine began at tick 80: it ends at tick 100 and keeps its links.
  record_edit(*ae, RemoveNode{sine});
  EXPECT_EQ(scripted(sine)->visible, during(80, 100));
  EXPECT_EQ(scripted_link(into_sine)->visible, from(80));
  EXPECT_EQ(scripted_link(sine_out)->visible, from(80));
}

TEST_F(ScriptedEditor, ConnectEndsOrDeletesTheReplacedLink) {
  advance_to(*ae, ms(25'000));  // tick 100
  // Replacing a link of an earlier tick ends it here; the new link starts here.
  record_edit(*ae, Connect{late, out, 0, sine_out});
  EXPECT_EQ(scripted_link(sine_out)->visible, during(80, 100));
  const auto incoming = ae->editor.graph.incoming_link(out, 0);
  ASSERT_TRUE(incoming);
  EXPECT_EQ(incoming->source, late);
  EXPECT_EQ(scripted_link(incoming->link)->visible, from(100));
  EXPECT_EQ(scripted_link(incoming->link)->field_index, 0u);
  // Replacing that link within its own tick deletes it.
  const LinkIndex made = incoming->link;
  // Replacing made within its own tick deletes it and adds the link from x, so the count is
  // unchanged and late no longer feeds out.
  const std::uint32_t links_before = ae->animation.source.graph().link_count();
  record_edit(*ae, Connect{x, out, 0, made});
  EXPECT_EQ(ae->animation.source.graph().link_count(), links_before);
  for (LinkIndex l : ae->animation.source.graph().outgoing(late)) {
    EXPECT_NE(ae->animation.source.link(l)->target, out);
  }
  EXPECT_EQ(ae->editor.graph.incoming_link(out, 0)->source, x);
}

TEST_F(ScriptedEditor, ALinkEndDraggedOntoAnOccupiedSocketEndsTheDisplacedLinkToo) {
  Script s;
  const NodeIndex out = s.node(ShaderFunction::Output, from(0), {{0, {8, 0}}}, {{{0, 0.0f}}});
  const NodeIndex x = s.node(ShaderFunction::InputX, from(0), {{0, {0, 0}}}, {});
  const NodeIndex y = s.node(ShaderFunction::InputY, from(0), {{0, {0, 4}}}, {});
  const NodeIndex sum =
      s.node(ShaderFunction::Add, from(0), {{0, {5, 0}}}, {{{0, 0.0f}}, {{0, 0.0f}}});
  const LinkIndex moved = s.link(x, sum, 0, from(0));
  const LinkIndex displaced = s.link(y, sum, 1, from(0));
  s.link(sum, out, 0, from(0));
  start(s.graph);
  // start replaces the fixture's editor with this script; 2 s is tick 8.
  advance_to(*ae, ms(2'000));  // tick 8

  const float aspect = 0.5f;
  // Turns a graph point into the pointer coordinates that PointerMoved takes, mapping it through
  // graph_to_ndc and then as (ndc.x + 1) / aspect and ndc.y - 1.
  auto move_to = [&](Vec2 graph) {
    const Vec2 ndc = graph_to_ndc(graph, ae->editor.pan, ae->editor.zoom, aspect);
    return handle_event(ae->editor,
                        PointerMoved{true, {(ndc.x + 1.0f) / aspect, ndc.y - 1.0f}, aspect});
  };
  const Vec2 sum_at{5, 0};
  // Pressing on Add's socket 0 picks up the end of the link moved; releasing on socket 1 asks for
  // moved to be replaced by x -> sum at socket 1.
  move_to(sum_at + input_socket_centre(ShaderFunction::Add, 0));
  handle_event(ae->editor, PrimaryPressed{});
  move_to(sum_at + input_socket_centre(ShaderFunction::Add, 1));
  const auto change = handle_event(ae->editor, PrimaryReleased{aspect});
  ASSERT_EQ(change, EditorChange(Connect{x, sum, 1, moved}));
  record_edit(*ae, *change);

  // Both the dragged link and the link already on socket 1 end at tick 8.
  EXPECT_EQ(scripted_link(moved)->visible, during(0, 8));
  EXPECT_EQ(scripted_link(displaced)->visible, during(0, 8));
  std::size_t visible_on_socket_1 = 0;
  const auto& links = ae->animation.source.graph();
  // Scans every link slot, skipping deleted ones, to count the links that feed socket 1 at tick 8.
  for (LinkIndex l = 0; l < links.link_bound(); ++l) {
    const auto* link = links.link(l);
    if (link && link->target == sum && link->weight.field_index == 1 &&
        link->weight.visible.contains(tick(8))) {
      ++visible_on_socket_1;
      EXPECT_EQ(link->source, x);
    }
  }
  EXPECT_EQ(visible_on_socket_1, 1u);
  EXPECT_EQ(ae->editor.graph.incoming_link(sum, 0), std::nullopt);
  EXPECT_EQ(ae->editor.graph.incoming_link(sum, 1)->source, x);
}

TEST_F(ScriptedEditor, AConnectionClosingACycleThroughAHiddenLinkIsNotRecorded) {
  // A link late -> sine that ended at tick 40: at tick 100 the editor shows no path between
  // them, but sine -> late would close a cycle with it in the script.
  const LinkIndex hidden =
      *ae->animation.source.try_add_link(late, sine, AnimatedLink{during(20, 40), 0});
  advance_to(*ae, ms(25'000));  // tick 100
  const std::uint32_t links_before = ae->animation.source.graph().link_count();
  record_edit(*ae, Connect{sine, late, 0, std::nullopt});
  EXPECT_EQ(ae->animation.source.graph().link_count(), links_before);
  EXPECT_EQ(ae->editor.graph.incoming_link(late, 0), std::nullopt);
  EXPECT_NE(scripted_link(hidden), nullptr);
}

TEST_F(ScriptedEditor, LiteralsAndMovesBecomeKeysAtTheTick) {
  advance_to(*ae, ms(25'000));  // tick 100
  // late's field 0 already has keys at ticks 0 and 80. Both edits write the key at tick 100, and
  // the second overwrites the first, leaving three keys.
  record_edit(*ae, SetLiteral{late, 0, 3.5f, true});
  record_edit(*ae, SetLiteral{late, 0, 4.5f, false});
  EXPECT_EQ(scripted(late)->fields[0].tree.at(tick(100)), 4.5f);
  EXPECT_EQ(scripted(late)->fields[0].tree.size(), 3u);
  record_edit(*ae, MoveNode{x, {1, 2}});
  // MoveNodes pairs each new position with its node.
  record_edit(*ae, MoveNodes{{{{3, 4}, sine}, {{5, 6}, late}}});
  EXPECT_EQ(scripted(x)->movements.tree.at(tick(100)), (Vec2{1, 2}));
  EXPECT_EQ(scripted(sine)->movements.tree.at(tick(100)), (Vec2{3, 4}));
  EXPECT_EQ(scripted(late)->movements.tree.at(tick(100)), (Vec2{5, 6}));
}

TEST_F(ScriptedEditor, ChangesNamingWhatTheScriptLacksAbort) {
  struct Case {
    EditorChange change;
    const char* message;
  };
  // Index 99 names no node or link in this script, so each change must abort with the message
  // shown.
  const Case cases[] = {
      {SetLiteral{99, 0, 1.0f, false}, "Node not found!"},
      {MoveNode{99, {}}, "Node not found!"},
      {MoveNodes{{{{}, x}, {{}, 99}}}, "Node not found!"},
      {RemoveNode{99}, "Could not access node!"},
      {RemoveLink{99}, "Could not access edge!"},
      {Connect{x, out, 0, 99}, "Could not access edge!"},
  };
  for (const Case& c : cases) {
    // EXPECT_DEATH runs the edit in a child process and matches its error output against the
    // message as a regular expression.
    EXPECT_DEATH(record_edit(*ae, c.change), c.message);
  }
}

}  // namespace
}  // namespace glint
