/*
 * Checks GraphCanvas without a GPU: how UI events become canvas messages, which cursor shape it
 * asks for, how literals are formatted, and which items its draw produces and in what order. Each
 * test builds one AnimatedEditor, wraps it in a GraphCanvas, then changes the editor between calls
 * and expects the next call to see the change. update takes an event, the canvas bounds and the
 * cursor and may return a CanvasMessage. draw returns one geometry whose items always begin with
 * the socket labels, followed by hover decorations, socket names, the error text and timed texts.
 */
#include "node_view/graph_canvas.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "node_view/port_positions.hpp"
#include "node_view/view_mapping.hpp"
#include "nodes/support/preview_fixtures.hpp"
#include "platform/ui/test_fonts.hpp"
#include "scene/timed_text_overlay.hpp"

namespace glint::nodes {
namespace {

using F = ShaderFunction;
using ui::Cursor;
using ui::CursorShape;

// Each fixture starts from this editor, with an empty graph, a counting preview compiler and zero
// playback time, and then adds its own nodes and state.
AnimatedEditor empty_editor() {
  return AnimatedEditor{AnimatedGraph{},
                        NodeEditor{EditorGraph{}, PreviewShader{},
                                   std::make_shared<glint::testing::CountingPreviewCompiler>()},
                        {},
                        Duration::zero()};
}

// What a message should be: an editor event, a text or goal position, or nothing at all.
struct Want {
  // The kind decides which other field is compared: event only for Editor, at only for AddText and
  // CreateGoal.
  enum class Kind { Nothing, Editor, AddText, CreateGoal } kind = Kind::Nothing;
  EditorEvent event{};
  // For AddText this must equal the message's position exactly; for CreateGoal it is compared with
  // a tolerance.
  Vec2 at{};
};
Want nothing() { return {}; }
Want editor_event(EditorEvent e) { return {Want::Kind::Editor, e, {}}; }
Want add_text(Vec2 at) { return {Want::Kind::AddText, {}, at}; }
Want create_goal(Vec2 at) { return {Want::Kind::CreateGoal, {}, at}; }

::testing::AssertionResult matches(const std::optional<CanvasMessage>& got, const Want& want) {
  using K = Want::Kind;
  // A missing message matches only a Want of kind Nothing, and any expected message fails when
  // nothing came.
  if (!got) {
    if (want.kind == K::Nothing) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no message";
  }
  // Each alternative of the message variant is tried in turn, and a mismatch prints what actually
  // arrived so the failing table row shows the difference.
  if (const auto* e = std::get_if<EditorEvent>(&*got)) {
    if (want.kind == K::Editor && *e == want.event) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "editor event of kind " << e->index();
  }
  if (const auto* t = std::get_if<canvas::AddText>(&*got)) {
    if (want.kind == K::AddText && t->position == want.at) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "AddText " << t->position.x << "," << t->position.y;
  }
  if (const auto* g = std::get_if<canvas::CreateGoal>(&*got)) {
    // Goal offsets come from divisions such as 1/1080, so they are compared within 1e-6 rather
    // than exactly.
    if (want.kind == K::CreateGoal && std::abs(g->offset.x - want.at.x) < 1e-6f &&
        std::abs(g->offset.y - want.at.y) < 1e-6f)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "CreateGoal " << g->offset.x << "," << g->offset.y;
  }
  // Any other alternative fails, naming only its variant index.
  return ::testing::AssertionFailure() << "message " << got->index();
}

// A key press that carries the given text, so "x" and "X" are distinct keys; named below builds
// one from a named key with empty text.
ui::KeyPressed key(std::string text) { return {ui::Key::of(text), text, {}, false}; }
ui::KeyPressed named(ui::NamedKey k) { return {ui::Key::of(k), "", {}, false}; }

// Derived rows use the canvas origin (100, 50). "t" at (130, 70) gives AddText (30, 20), relative
// to that corner. "g" gives x divided by the height and y counted up from the bottom: the middle
// (960, 540) gives (960/1080, 0.5) and y = 1129 gives 1/1080. PointerMoved holds 2 x / h and -2 y
// / h. The middle gives (1920/1080, -1), and y = 23, 27 above, gives +54/1080. The right edge x =
// 2020 and bottom edge y = 1130 already count as outside.
TEST(GraphCanvasEvents, EveryEventMapsByTheTable) {
  // A 1920 x 1080 canvas whose top-left corner is at (100, 50) of the window.
  const ui::Rectangle bounds{100, 50, 1920, 1080};
  // Height over width, carried by the events that convert pointer motion or scrolling into graph
  // units.
  const float aspect = 1080.0f / 1920.0f;
  const ui::Point middle{100 + 960, 50 + 540};
  const Cursor at_middle = Cursor::available(middle);
  // Left of the canvas, whose left edge is at x = 100.
  const Cursor outside = Cursor::available({50, 60});
  const struct Case {
    const char* what;
    ui::Event event;
    Cursor cursor;
    bool pointer_inside;
    Want want;
  } cases[] = {
      {"x, pointer out", key("x"), Cursor::unavailable(), false, editor_event(DeletePressed{})},
      {"X", key("X"), at_middle, true, nothing()},
      {"Delete inside", named(ui::NamedKey::Delete), at_middle, true,
       editor_event(DeletePressed{})},
      {"Delete outside", named(ui::NamedKey::Delete), at_middle, false, nothing()},
      {"t", key("t"), Cursor::available({130, 70}), true, add_text({30, 20})},
      {"t on the right edge", key("t"), Cursor::available({2020, 70}), true, nothing()},
      {"t on the bottom edge", key("t"), Cursor::available({130, 1130}), true, nothing()},
      {"t levitating", key("t"), Cursor::levitating(middle), true, nothing()},
      {"t unavailable", key("t"), Cursor::unavailable(), true, nothing()},
      {"t outside", key("t"), outside, false, nothing()},
      {"g top-left", key("g"), Cursor::available({100, 50}), true, create_goal({0, 1})},
      {"g above bottom-left", key("g"), Cursor::available({100, 1129}), true,
       create_goal({0, 1.0f / 1080})},
      {"g middle", key("g"), at_middle, true, create_goal({0.8888889f, 0.5f})},
      {"g on the right edge", key("g"), Cursor::available({2020, 500}), true, nothing()},
      {"g levitating", key("g"), Cursor::levitating(middle), true, nothing()},
      {"moved inside", ui::CursorMoved{middle}, at_middle, false,
       editor_event(PointerMoved{true, {1920.0f / 1080, -1}, aspect})},
      {"moved to the right edge", ui::CursorMoved{{2020, 50}}, outside, true,
       editor_event(PointerMoved{false, {2 * 1920.0f / 1080, 0}, aspect})},
      {"moved above", ui::CursorMoved{{100, 23}}, outside, true,
       editor_event(PointerMoved{false, {0, 2 * 27.0f / 1080}, aspect})},
      {"left inside", ui::ButtonPressed{ui::MouseButton::Left}, at_middle, true,
       editor_event(PrimaryPressed{})},
      {"left outside", ui::ButtonPressed{ui::MouseButton::Left}, at_middle, false, nothing()},
      {"right inside", ui::ButtonPressed{ui::MouseButton::Right}, at_middle, true,
       editor_event(SecondaryPressed{})},
      {"right outside", ui::ButtonPressed{ui::MouseButton::Right}, outside, false, nothing()},
      {"middle inside", ui::ButtonPressed{ui::MouseButton::Middle}, at_middle, true,
       editor_event(MiddlePressed{aspect})},
      {"middle outside", ui::ButtonPressed{ui::MouseButton::Middle}, outside, false, nothing()},
      {"other button", ui::ButtonPressed{ui::MouseButton::Other}, at_middle, true, nothing()},
      {"left released outside", ui::ButtonReleased{ui::MouseButton::Left}, outside, false,
       editor_event(PrimaryReleased{aspect})},
      {"middle released outside", ui::ButtonReleased{ui::MouseButton::Middle}, outside, false,
       editor_event(MiddleReleased{})},
      {"right released", ui::ButtonReleased{ui::MouseButton::Right}, at_middle, true, nothing()},
      {"wheel lines", ui::WheelScrolled{ui::ScrollUnit::Lines, {0.5f, -2}}, at_middle, true,
       editor_event(Scrolled{aspect, ScrollUnit::Lines, {0.5f, -2}})},
      {"wheel pixels", ui::WheelScrolled{ui::ScrollUnit::Pixels, {0, 30}}, at_middle, true,
       editor_event(Scrolled{aspect, ScrollUnit::Pixels, {0, 30}})},
      {"wheel outside", ui::WheelScrolled{ui::ScrollUnit::Lines, {0, 1}}, outside, false,
       nothing()},
      {"entered", ui::CursorEntered{}, at_middle, true, nothing()},
      {"left the window", ui::CursorLeft{}, Cursor::unavailable(), true, nothing()},
      {"x released", ui::KeyReleased{ui::Key::of("x"), {}}, at_middle, true, nothing()},
      {"another key", key("a"), at_middle, true, nothing()},
      {"Escape", named(ui::NamedKey::Escape), at_middle, true, nothing()},
  };
  // One canvas serves every row, so each row must set everything its result depends on.
  AnimatedEditor animated = empty_editor();
  GraphCanvas canvas(animated);
  for (const Case& c : cases) {
    // The press and Delete rows depend on this flag rather than the cursor, while PointerMoved's
    // first field follows the cursor's place in the bounds, as the "moved inside" row shows with
    // the flag false.
    animated.editor.pointer_inside = c.pointer_inside;
    EXPECT_TRUE(matches(canvas.update(c.event, bounds, c.cursor), c.want)) << c.what;
  }
}

// Only a dragged node keeps its Grabbing shape outside. Every other interaction falls back to
// Default once the cursor leaves the bounds, and a levitating or unavailable cursor counts as
// outside.
TEST(GraphCanvasCursor, ShapeFollowsTheInteractionInsideTheBoundsAndIsTheDefaultOutside) {
  // The right and bottom edges, x = 800 and y = 600, are outside, as the away cursors below check.
  const ui::Rectangle bounds{0, 0, 800, 600};
  const struct Case {
    InteractionState interaction;
    CursorShape inside;
    CursorShape outside;
  } cases[] = {
      {MovingNode{}, CursorShape::Grabbing, CursorShape::Grabbing},
      {OverNode{0, {}, HitRegion::LiteralBubble, 0}, CursorShape::ResizeHorizontal,
       CursorShape::Default},
      {OverNode{0, {}, HitRegion::Body, 0}, CursorShape::Grab, CursorShape::Default},
      {OverNode{0, {}, HitRegion::HelpButton, 0}, CursorShape::Grab, CursorShape::Default},
      {OverMenuEntry{}, CursorShape::Grab, CursorShape::Default},
      {EditingLiteral{}, CursorShape::ResizeHorizontal, CursorShape::Default},
      {NoInteraction{}, CursorShape::Crosshair, CursorShape::Default},
      {MovingLinkEnd{}, CursorShape::Crosshair, CursorShape::Default},
      {LinkingFromOutput{}, CursorShape::Crosshair, CursorShape::Default},
      {LinkingFromInput{}, CursorShape::Crosshair, CursorShape::Default},
      {SelectingArea{}, CursorShape::Crosshair, CursorShape::Default},
      {MovingSelection{}, CursorShape::Crosshair, CursorShape::Default},
  };
  AnimatedEditor animated = empty_editor();
  const GraphCanvas canvas(animated);
  for (const Case& c : cases) {
    animated.editor.interaction = c.interaction;
    // The variant index only labels a failure with the interaction that caused it.
    const auto kind = c.interaction.index();
    EXPECT_EQ(canvas.mouse_interaction(bounds, Cursor::available({10, 10})), c.inside) << kind;
    for (Cursor away : {Cursor::available({800, 10}), Cursor::available({10, 600}),
                        Cursor::levitating({10, 10}), Cursor::unavailable()}) {
      EXPECT_EQ(canvas.mouse_interaction(bounds, away), c.outside) << kind;
    }
  }
}

// Literals round to two decimals, so 12.345678 becomes 12.35. Large values stay in fixed notation,
// and infinity and NaN print as the words shown.
TEST(LiteralFormat, ExactlyTwoDecimals) {
  EXPECT_EQ(format_literal(1.0f), "1.00");
  EXPECT_EQ(format_literal(-0.5f), "-0.50");
  EXPECT_EQ(format_literal(0.0f), "0.00");
  EXPECT_EQ(format_literal(12.345678f), "12.35");
  EXPECT_EQ(format_literal(-1234567.0f), "-1234567.00");
  EXPECT_EQ(format_literal(std::numeric_limits<float>::infinity()), "inf");
  EXPECT_EQ(format_literal(std::nanf("")), "NaN");
}

// A canvas frame over the production's fonts and a small graph: an `Add` fed on socket 0 by an
// `InputX`, and a `LineStep` with labelled sockets.
class GraphCanvasDrawing : public ::testing::Test {
 protected:
  // A failed font registration stops SetUp and so the test. The context is created only after all
  // fonts are registered, with font 0 at size 24 as default.
  void SetUp() override {
    for (auto bytes : ui::testing::fonts()) ASSERT_TRUE(engine_.register_font(bytes));
    ctx_.emplace(engine_, ui::Theme::dark(), text::FontId{0}, 24.0f);
    EditorGraph& g = editor().graph;
    // InputX at (-4, 0) feeds socket 0 of Add at (0, 0), and LineStep at (4, 2) is left unlinked.
    input_ = g.add_node(F::InputX, -4, 0);
    add_ = g.add_node(F::Add, 0, 0);
    line_step_ = g.add_node(F::LineStep, 4, 2);
    // The result of connect is dereferenced without a check; the link index is kept so a test can
    // remove it.
    link_ = g.connect(input_, add_, 0)->link;
    // Add's unlinked socket 1 gets -0.5, which shows as the "-0.50" label.
    g.set_literal(add_, 1, -0.5f);
    // A zoom of 8 and a nonzero pan make every expected pixel go through the same mapping the
    // canvas uses.
    editor().zoom = 8;
    editor().pan = {0.1f, -0.2f};
  }

  NodeEditor& editor() { return animated_.editor; }
  // Maps a graph point to a pixel of the 1280 x 720 frame, passing the frame size and (640, 360)
  // as the canvas does.
  ui::Point px(Vec2 graph) const {
    const Vec2 p = animated_view_pixel(animated_.editor, graph, {width, height}, {640, 360});
    return {p.x, p.y};
  }
  // A label anchor lies 0.2 graph units left of its socket's input position.
  ui::Point label_anchor(NodeIndex n, std::uint32_t socket) const {
    const EditorNode& node = *animated_.editor.graph.node(n);
    return px(port_positions::input(node, socket) + Vec2{-0.2f, 0});
  }
  // The canvas must return exactly one geometry. An empty list on failure keeps the later indexing
  // from running past the end.
  std::vector<ui::CanvasItem> draw() {
    std::vector<ui::Geometry> g =
        GraphCanvas(animated_).draw(*ctx_, {0, 0, width, height}, Cursor::unavailable());
    EXPECT_EQ(g.size(), 1u);
    return g.empty() ? std::vector<ui::CanvasItem>{} : std::move(g[0].items);
  }
  std::vector<ui::CanvasText> labels() {
    // The hidden or bold label is chosen from the current interaction through label_target.
    return node_labels(editor(), {width, height}, label_target(editor().interaction));
  }
  text::FontId font(const ui::Font& f) const { return ctx_->font(f); }
  // Gives the wrapped height of a string at size 20 for a wrap width, as the help box measures its
  // name and description.
  float measure(std::string_view s, const ui::Font& f, float w) {
    ui::Frame frame(*ctx_, {width, height});
    return scene::measure_text_height(frame, s, f, 20, w);
  }

  static constexpr float width = 1280;
  static constexpr float height = 720;
  text::TextEngine engine_;
  // Held in an optional because the context can only be made after SetUp has registered the fonts
  // into engine_.
  std::optional<ui::Context> ctx_;
  AnimatedEditor animated_ = empty_editor();
  NodeIndex input_{}, add_{}, line_step_{};
  LinkIndex link_{};
};

// Which (node, socket) each label belongs to, found by its anchor.
struct Label {
  NodeIndex node;
  std::uint32_t socket;
  std::string content;
  bool bold;
};

// Labels come per node in graph order, then per socket. Their size is 180 divided by the zoom, 180
// / 8 = 22.5, and they are right-aligned so each one ends at its anchor.
TEST_F(GraphCanvasDrawing, UnlinkedSocketsGetTwoDecimalLabelsRightAlignedLeftOfTheSocket) {
  std::vector<ui::CanvasText> got = labels();
  // Add's socket 0 is linked; its socket 1 and LineStep's four are not.
  const Label want[] = {{add_, 1, "-0.50", false},
                        {line_step_, 0, "0.00", false},
                        {line_step_, 1, "0.00", false},
                        {line_step_, 2, "1.00", false},
                        {line_step_, 3, "0.00", false}};
  ASSERT_EQ(got.size(), std::size(want));
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].content, want[i].content) << i;
    EXPECT_EQ(got[i].position, label_anchor(want[i].node, want[i].socket)) << i;
    EXPECT_EQ(got[i].size, 180.0f / 8);
    EXPECT_EQ(got[i].line_height, 1.2f);
    EXPECT_EQ(got[i].max_width, text::kUnbounded);
    EXPECT_EQ(got[i].color, ui::Color::white());
    EXPECT_EQ(got[i].align_x, text::HorizontalAlign::Right);
    EXPECT_EQ(got[i].align_y, text::VerticalAlign::Center);
    EXPECT_EQ(font(*got[i].font), font(scene::light_font()));
  }
  // Without its link the same socket shows its literal.
  editor().graph.remove_link(link_);
  // With the link gone Add has two unlinked sockets, giving six labels, and Add's socket 0 comes
  // first.
  got = labels();
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0].content, "0.00");
  EXPECT_EQ(got[0].position, label_anchor(add_, 0));
}

// Pointing at or editing a literal emboldens that socket's label. A link end or new link over a
// socket hides its label, and linking from an input hides the label of the start socket. An empty
// target, an InSocket hover or an area selection changes nothing.
TEST_F(GraphCanvasDrawing, TheInteractionHidesOrEmboldensOneLabel) {
  const SocketRef target{line_step_, 2};
  const struct Case {
    InteractionState interaction;
    int hidden;  // index into LineStep's labels, or -1
    int bold;
  } cases[] = {
      {OverNode{line_step_, {}, HitRegion::LiteralBubble, 2}, -1, 2},
      {OverNode{line_step_, {}, HitRegion::InSocket, 2}, -1, -1},
      {EditingLiteral{line_step_, 2, 1.0f, {}}, -1, 2},
      {MovingLinkEnd{link_, input_, target}, 2, -1},
      {MovingLinkEnd{link_, input_, std::nullopt}, -1, -1},
      {LinkingFromOutput{input_, target}, 2, -1},
      {LinkingFromOutput{input_, std::nullopt}, -1, -1},
      {LinkingFromInput{line_step_, 2, std::nullopt}, 2, -1},
      {SelectingArea{}, -1, -1},
  };
  for (const Case& c : cases) {
    editor().interaction = c.interaction;
    const std::vector<ui::CanvasText> got = labels();
    const auto kind = c.interaction.index();
    // One of LineStep's four labels is dropped when hidden, leaving Add's label plus three.
    ASSERT_EQ(got.size(), c.hidden >= 0 ? 4u : 5u) << kind;
    // at starts at 1 because got[0] is Add's label, and it advances only for labels that are
    // shown.
    for (std::uint32_t s = 0, at = 1; s < 4; ++s) {
      if (int(s) == c.hidden) continue;
      const ui::CanvasText& label = got[at++];
      EXPECT_EQ(label.position, label_anchor(line_step_, s)) << kind;
      const bool bold = int(s) == c.bold;
      EXPECT_EQ(font(*label.font), font(bold ? scene::bold_font() : scene::light_font()))
          << kind << " socket " << s;
    }
    EXPECT_EQ(font(*got[0].font), font(scene::light_font())) << kind;
  }
}

// The box sits 15 pixels right of the anchor and is 500 wide, or as wide as the room left: 1280 -
// 915 = 365. With too little room it is 300 wide and hangs left, so 1180 - 15 - 300 = 865. Its top
// is anchor.y - 10 - hn, clamped to the frame, so boxes near the top or bottom edge move inward.
TEST_F(GraphCanvasDrawing, HelpBoxIsFiveHundredWideNarrowsNearTheRightEdgeAndStaysInTheFrame) {
  const struct Case {
    Vec2 anchor;
    float width;
    float left;
    const char* what;
  } cases[] = {
      {{480, 400}, 500, 495, "far from the right edge"},
      {{900, 400}, 365, 915, "as wide as the room right of it"},
      {{1180, 400}, 300, 865, "no room right of it: left of the anchor"},
      {{480, 715}, 500, 495, "at the bottom edge: moved up"},
      {{480, 5}, 500, 495, "at the top edge: moved down"},
  };
  for (const Case& c : cases) {
    ui::Frame frame(*ctx_, {width, height});
    help_box(frame, c.anchor, F::Modulo);
    const auto items = frame.into_geometry().items;
    ASSERT_EQ(items.size(), 3u);
    // Name and description are measured at the box's wrap width, its width less 20, as the canvas
    // does.
    const float hn = measure("sawtooth", scene::title_font(), c.width - 20);
    const float hd = measure(description(F::Modulo), scene::light_font(), c.width - 20);
    EXPECT_GT(hd, hn);  // the description wraps
    // Name height plus description height plus 10 pixels of padding above and below.
    const float box_height = hn + hd + 20;
    const float top = std::clamp(c.anchor.y - 10 - hn, 0.0f, height - box_height);
    // The item order is box, description, then name.
    const auto& box = std::get<ui::QuadItem>(items[0]);
    EXPECT_EQ(box.bounds, (ui::Rectangle{c.left, top, c.width, box_height})) << c.what;
    EXPECT_EQ(std::get<ui::Color>(box.fill), (ui::Color{0, 0, 0, 0.8f}));
    const auto& about = std::get<ui::TextItem>(items[1]);
    const auto& name = std::get<ui::TextItem>(items[2]);
    EXPECT_EQ(about.content, description(F::Modulo));
    EXPECT_EQ(name.content, "sawtooth");
    for (const ui::TextItem* t : {&about, &name}) {
      // Both texts share one anchor on the dividing line: the name is bottom-aligned above it and
      // the description top-aligned below it.
      EXPECT_EQ(t->anchor, (ui::Point{c.left + 15, top + 10 + hn})) << c.what;
      EXPECT_EQ(t->style.size, 20.0f);
      EXPECT_EQ(t->style.line_height, 1.2f);
      EXPECT_EQ(t->style.max_width, c.width - 20) << c.what;
      EXPECT_EQ(t->style.align_x, text::HorizontalAlign::Left);
      EXPECT_EQ(t->color, ui::Color::white());
    }
    EXPECT_EQ(about.style.align_y, text::VerticalAlign::Top);
    EXPECT_EQ(name.style.align_y, text::VerticalAlign::Bottom);
    EXPECT_EQ(about.style.font, font(scene::light_font()));
    EXPECT_EQ(name.style.font, font(scene::title_font()));
  }
}

TEST_F(GraphCanvasDrawing, HelpButtonShowsTheHelpAndSocketNamesAfterTheLabelsAndBeforeTheTexts) {
  const Vec2 position{4, 2};
  editor().interaction = OverNode{line_step_, position, HitRegion::HelpButton, 0};
  editor().error = GraphError::Cycle;
  TimedText t;
  t.content = "hello";
  animated_.timed_texts = {t};
  animated_.playback_time = Duration::from_secs(10);

  // Labels take indices 0 to 4, the circle 5, "?" 6, the box 7 to 9, the socket names 10 to 13,
  // the error 14 and the timed text 15.
  const auto items = draw();
  // 5 labels, circle, "?", help box (box, description, name), 4 socket names, error, timed text.
  ASSERT_EQ(items.size(), 5u + 2 + 3 + 4 + 1 + 1);
  // The help button lies 1.1 graph units right of and 0.23 above the node's position.
  const ui::Point q = px(position + Vec2{1.1f, 0.23f});
  const auto& circle = std::get<ui::QuadItem>(items[5]);
  // Radius 55 / zoom = 6.875 pixels; the circle's quad is its bounding square with that corner
  // radius.
  EXPECT_EQ(circle.bounds,
            (ui::Rectangle{q.x - 55.0f / 8, q.y - 55.0f / 8, 110.0f / 8, 110.0f / 8}));
  EXPECT_EQ(circle.radius, 55.0f / 8);
  EXPECT_EQ(std::get<ui::Color>(circle.fill), ui::Color::white());
  const auto& mark = std::get<ui::TextItem>(items[6]);
  EXPECT_EQ(mark.content, "?");
  EXPECT_EQ(mark.anchor, q);
  EXPECT_EQ(mark.color, ui::Color::black());
  EXPECT_EQ(mark.style.font, font(scene::bold_font()));
  EXPECT_EQ(mark.style.size, 120.0f / 8);
  EXPECT_EQ(mark.style.align_x, text::HorizontalAlign::Center);
  EXPECT_EQ(mark.style.align_y, text::VerticalAlign::Center);
  // No room right of the anchor: the box hangs left of it.
  EXPECT_EQ(std::get<ui::QuadItem>(items[7]).bounds.x, q.x - 15 - 300);
  EXPECT_EQ(std::get<ui::TextItem>(items[9]).content, "line step");

  const char* names[] = {"y", "x", "gradient", "intercept"};
  const EditorNode& node = *editor().graph.node(line_step_);
  for (std::uint32_t s = 0; s < 4; ++s) {
    const auto& name = std::get<ui::TextItem>(items[10 + s]);
    EXPECT_EQ(name.content, names[s]);
    // Socket names sit 0.2 left of and 0.25 above each socket, at a fixed size of 20 that does not
    // scale with zoom.
    EXPECT_EQ(name.anchor, px(port_positions::input(node, s) + Vec2{-0.2f, 0.25f}));
    EXPECT_EQ(name.style.size, 20.0f);
    EXPECT_EQ(name.style.align_x, text::HorizontalAlign::Right);
    EXPECT_EQ(name.style.align_y, text::VerticalAlign::Center);
  }

  const auto& error = std::get<ui::TextItem>(items[14]);
  EXPECT_EQ(error.content, "Could not connect nodes, this would create a cycle!");
  // The error is anchored at the frame's bottom-right corner and aligned right and bottom, so it
  // ends there.
  EXPECT_EQ(error.anchor, (ui::Point{width, height}));
  EXPECT_EQ(error.color, (ui::Color{1, 0.7f, 0.65f, 1}));
  EXPECT_EQ(error.style.align_x, text::HorizontalAlign::Right);
  EXPECT_EQ(error.style.align_y, text::VerticalAlign::Bottom);
  EXPECT_EQ(error.style.size, 20.0f);
  EXPECT_EQ(error.style.font, font(scene::light_font()));

  // The timed text wraps 100 pixels before the right edge.
  const auto& timed = std::get<ui::TextItem>(items[15]);
  EXPECT_EQ(timed.content, "hello");
  EXPECT_EQ(timed.style.max_width, width - 100);
}

// Hovering the body draws only a white ring and a white mark. The ring is 15 / 8 wide and centred
// on the circle's edge, so its bounds grow by half of that: r = 6.875 + 0.9375.
TEST_F(GraphCanvasDrawing, ElsewhereOnTheNodeOnlyARingWithAWhiteMarkAndNoHelp) {
  const Vec2 position{0, 0};
  editor().interaction = OverNode{add_, position, HitRegion::Body, 0};
  auto items = draw();
  ASSERT_EQ(items.size(), 5u + 2);
  const auto& ring = std::get<ui::QuadItem>(items[5]);
  const ui::Point q = px(position + Vec2{1.1f, 0.23f});
  const float r = 55.0f / 8 + 15.0f / 16;
  EXPECT_EQ(ring.bounds, (ui::Rectangle{q.x - r, q.y - r, 2 * r, 2 * r}));
  EXPECT_EQ(ring.border_width, 15.0f / 8);
  EXPECT_EQ(ring.border_color, ui::Color::white());
  EXPECT_EQ(std::get<ui::Color>(ring.fill), ui::Color::transparent());
  EXPECT_EQ(std::get<ui::TextItem>(items[6]).color, ui::Color::white());

  // The help button of a node that has gone: the circle and mark, no help box.
  ASSERT_TRUE(editor().graph.remove_node(add_));
  editor().interaction = OverNode{add_, position, HitRegion::HelpButton, 0};
  items = draw();
  ASSERT_EQ(items.size(), 4u + 2);
  EXPECT_EQ(std::get<ui::TextItem>(items[5]).color, ui::Color::black());
}

// A menu entry draws no circle, only the help box after the five labels. Near the bottom the box
// is moved up until its bottom meets the frame's edge.
TEST_F(GraphCanvasDrawing, MenuEntryHelpStripAndSelection) {
  // A hovered menu entry: its help box at the entry's help button, moved up from the bottom edge
  // it would cross.
  const Vec2 slot{-7.8f, -3.4f};
  editor().interaction = OverMenuEntry{slot, F::Cube};
  auto items = draw();
  ASSERT_EQ(items.size(), 5u + 3);
  const ui::Point q = px(slot + Vec2{1.1f, 0.23f});
  const ui::Rectangle box = std::get<ui::QuadItem>(items[5]).bounds;
  EXPECT_EQ(box.x, q.x + 15);
  EXPECT_FLOAT_EQ(box.y + box.height, height);
  const ui::Point at = std::get<ui::TextItem>(items[6]).anchor;
  // The text starts 15 pixels inside the box, which itself starts 15 right of the button.
  EXPECT_EQ(at.x, q.x + 30);
  EXPECT_LT(at.y, q.y);
  EXPECT_EQ(std::get<ui::TextItem>(items[7]).content, "raytrace cube");

  // A dragged node: the strip along the left edge, h / (2 zoom) wide.
  const ui::Rectangle strip{0, 0, height / 16, height};
  // When the node is not over the strip, the strip is a faint red gradient from 0.05 to 0.02
  // alpha. Once over it, shown next, it turns solid red at 0.1.
  editor().interaction = MovingNode{add_, false, {}, {}};
  items = draw();
  ASSERT_EQ(items.size(), 6u);
  const auto& faint = std::get<ui::QuadItem>(items[5]);
  EXPECT_EQ(faint.bounds, strip);
  EXPECT_EQ(std::get<ui::LinearGradient>(faint.fill),
            (ui::LinearGradient{{0, 0}, {height / 16, 0}, {1, 0, 0, 0.05f}, {1, 0, 0, 0.02f}}));
  editor().interaction = MovingNode{add_, true, {}, {}};
  items = draw();
  EXPECT_EQ(std::get<ui::Color>(std::get<ui::QuadItem>(items[5]).fill), (ui::Color{1, 0, 0, 0.1f}));

  // An area selection from a corner to the pointer, whichever way it was dragged.
  editor().interaction = SelectingArea{{2, -1}};
  editor().pointer_graph = {-3, 2};
  items = draw();
  ASSERT_EQ(items.size(), 7u);
  const ui::Point a = px({2, -1}), b = px({-3, 2});
  const ui::Rectangle area{b.x, b.y, a.x - b.x, a.y - b.y};
  const auto& fill = std::get<ui::QuadItem>(items[5]);
  EXPECT_EQ(fill.bounds, area);
  EXPECT_EQ(std::get<ui::Color>(fill.fill), (ui::Color{1, 1, 1, 0.02f}));
  const auto& outline = std::get<ui::QuadItem>(items[6]);
  // The outline grows by half its 3-pixel border on each side, so the border is centred on the
  // fill's edge.
  EXPECT_EQ(outline.bounds,
            (ui::Rectangle{area.x - 1.5f, area.y - 1.5f, area.width + 3, area.height + 3}));
  EXPECT_EQ(outline.border_width, 3.0f);
  EXPECT_EQ(outline.border_color, (ui::Color{1, 1, 1, 0.2f}));

  // A pointer that is not a number leaves the corner's coordinate as the minimum.
  editor().pointer_graph = {std::nanf(""), 2};
  items = draw();
  EXPECT_EQ(std::get<ui::QuadItem>(items[5]).bounds.x, a.x);
  EXPECT_EQ(std::get<ui::QuadItem>(items[5]).bounds.y, b.y);
}

// The error is no one-frame message: each draw repeats it after the five labels until the editor's
// error is changed.
TEST_F(GraphCanvasDrawing, TheErrorStaysInEveryFrameUntilAnotherReplacesIt) {
  editor().error = GraphError::Cycle;
  for (int frame = 0; frame < 3; ++frame) {
    const auto items = draw();
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(std::get<ui::TextItem>(items[5]).content,
              "Could not connect nodes, this would create a cycle!");
  }
  editor().error = GraphError::NodeDoesNotExist;
  EXPECT_EQ(std::get<ui::TextItem>(draw()[5]).content, "Error: Tried to access nonexistent node!");
}

}  // namespace
}  // namespace glint::nodes
