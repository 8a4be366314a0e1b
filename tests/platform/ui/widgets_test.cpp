/*
 * Exercises widgets through UserInterface: layout of rows, columns, containers, stacks, responsive
 * and scaled areas; dispatch of pointer and key events; button presses; state kept across
 * rebuilds; and draw-list output. A Probe canvas answers each event with a Report, so tests can
 * read where and how the pointer reached it. WidgetsTest registers the test fonts, builds a
 * Context, and send() dispatches one event and returns the messages it published. Each
 * UserInterface takes an element, the fixture's shared WidgetState, the context and a window size,
 * and its layout can be read as soon as it is built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/user_interface.hpp"
#include "platform/ui/wgsl_highlighter.hpp"
#include "platform/ui/widgets/button.hpp"
#include "platform/ui/widgets/canvas.hpp"
#include "platform/ui/widgets/container.hpp"
#include "platform/ui/widgets/flex.hpp"
#include "platform/ui/widgets/responsive.hpp"
#include "platform/ui/widgets/scaled.hpp"
#include "platform/ui/widgets/shader.hpp"
#include "platform/ui/widgets/space.hpp"
#include "platform/ui/widgets/stack.hpp"
#include "platform/ui/widgets/text.hpp"
#include "platform/ui/widgets/text_editor.hpp"
#include "support/allocation_count.hpp"
#include "test_fonts.hpp"

namespace glint::ui {
namespace {

// What the probe canvas reports: the event kind with the position relative to the canvas, and
// whether the pointer was inside by the half-open test.
struct Report {
  // Names the event ("moved", a button, a wheel unit or "t"), or carries a button's own message
  // text.
  std::string what;
  Point relative;
  bool inside = false;
  // Whether the cursor was available when the event arrived; false shows that another layer held
  // the pointer.
  bool available = false;
  bool operator==(const Report&) const = default;
};
using M = Report;

// draw returns no geometry: the probe exists only to answer update and mouse_interaction.
class Probe final : public CanvasProgram<M> {
 public:
  std::vector<Geometry> draw(Context&, Rectangle, Cursor) const override { return {}; }
  std::optional<M> update(const Event& e, Rectangle b, Cursor cursor) override {
    // A CursorMoved event's own position takes precedence over the cursor's. With no position at
    // all, relative stays (0, 0) and inside stays false.
    auto pos = cursor.raw_position();
    if (auto* m = std::get_if<CursorMoved>(&e)) pos = m->position;
    Report r;
    if (pos) {
      // For example, (60, 40) in bounds whose top-left is (50, 30) gives (10, 10).
      r.relative = {pos->x - b.x, pos->y - b.y};
      // The tests expect contains to be half-open: the left and top edges are inside, the right
      // and bottom edges outside.
      r.inside = b.contains(*pos);
    }
    r.available = cursor.is_available();
    if (std::holds_alternative<CursorMoved>(e)) {
      r.what = "moved";
    } else if (auto* p = std::get_if<ButtonPressed>(&e)) {
      r.what = p->button == MouseButton::Left    ? "left"
               : p->button == MouseButton::Right ? "right"
                                                 : "middle";
    } else if (auto* w = std::get_if<WheelScrolled>(&e)) {
      r.what = w->unit == ScrollUnit::Lines ? "lines" : "pixels";
    } else if (auto* k = std::get_if<KeyPressed>(&e)) {
      // Any other key publishes nothing, and so does "T" (see the test with a modifier set).
      if (!k->key.is_character("t")) return std::nullopt;
      // Unlike pointer events, which are reported anywhere, a key press is reported only with an
      // available cursor inside the bounds.
      if (!r.available || !r.inside) return std::nullopt;
      r.what = "t";
    } else {
      return std::nullopt;
    }
    return r;
  }
  CursorShape mouse_interaction(Rectangle b, Cursor cursor) const override {
    // The shape depends only on is_over, so it follows the cursor's availability as well as its
    // position.
    return cursor.is_over(b) ? CursorShape::Crosshair : CursorShape::Default;
  }
};

class WidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fonts are registered in fonts() order, so FontId{0} below is the first one, the light font.
    // A failed ASSERT ends SetUp and the test.
    for (auto bytes : testing::fonts()) ASSERT_TRUE(engine.register_font(bytes));
    // Context is held in an optional because it can only be built once the engine has its fonts.
    ctx.emplace(engine, Theme::dark(), text::FontId{0}, 24.0f);
  }

  std::vector<M> send(UserInterface<M>& ui, const Event& e, Cursor cursor) {
    // A fresh Shell per call keeps one event's messages out of the next call's result.
    Shell<M> shell;
    ui.dispatch(e, cursor, shell);
    return shell.messages();
  }

  text::TextEngine engine;
  std::optional<Context> ctx;
  // Shared by every UserInterface in a test; that sharing is what lets a rebuilt tree find its
  // earlier state.
  WidgetState state;
};

// A canvas of 200 x 100 whose top-left corner is at (50, 30) of a 400 x 300 window.
Element<M> probe_view() {
  // The padding is given as top, right, bottom, left, so {30, 0, 0, 50} puts the canvas at (50,
  // 30).
  return Container<M>(canvas<M>(Probe{}).width(Length::fixed(200)).height(Length::fixed(100)))
      .padding({30, 0, 0, 50})
      .width(Length::fill())
      .height(Length::fill());
}

TEST_F(WidgetsTest, PointerEventsReachTheCanvasWithBoundsRelativePositionsAndHalfOpenInside) {
  UserInterface<M> ui(probe_view(), state, *ctx, {400, 300});
  struct Case {
    Point at;
    Point relative;
    bool inside;
  } cases[] = {
      {{50, 30}, {0, 0}, true},  // the top-left corner is inside
      {{249.5f, 129.5f}, {199.5f, 99.5f}, true},
      {{250, 60}, {200, 30}, false},   // the right edge is outside
      {{100, 130}, {50, 100}, false},  // the bottom edge is outside
      {{49.5f, 60}, {-0.5f, 30}, false},
  };
  for (const Case& c : cases) {
    // The cursor is at the event position, so both sources of position agree.
    auto got = send(ui, CursorMoved{c.at}, Cursor::available(c.at));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].what, "moved");
    EXPECT_FLOAT_EQ(got[0].relative.x, c.relative.x);
    EXPECT_FLOAT_EQ(got[0].relative.y, c.relative.y);
    EXPECT_EQ(got[0].inside, c.inside) << c.at.x << "," << c.at.y;
  }
  const Cursor over = Cursor::available({60, 40});
  // (60, 40) is inside the canvas, at (10, 10) relative to it.
  EXPECT_EQ(send(ui, ButtonPressed{MouseButton::Right}, over)[0].what, "right");
  EXPECT_EQ(send(ui, ButtonPressed{MouseButton::Middle}, over)[0].what, "middle");
  EXPECT_EQ(send(ui, WheelScrolled{ScrollUnit::Pixels, {0, 3}}, over)[0].what, "pixels");
  EXPECT_EQ(ui.mouse_interaction(over), CursorShape::Crosshair);
  // x = 250 lies on the right edge, which is outside, so the default shape applies.
  EXPECT_EQ(ui.mouse_interaction(Cursor::available({250, 40})), CursorShape::Default);
}

TEST_F(WidgetsTest, KeyPressesUseTheCursorAndIgnoreTheRightAndBottomEdges) {
  UserInterface<M> ui(probe_view(), state, *ctx, {400, 300});
  KeyPressed t{Key::of("t"), "t", {}, false};
  // The top-left corner (50, 30) is inside, so the key is reported.
  EXPECT_EQ(send(ui, t, Cursor::available({50, 30})).size(), 1u);
  // (250, 80) lies on the right edge and (60, 130) on the bottom edge; both are outside.
  EXPECT_EQ(send(ui, t, Cursor::available({250, 80})).size(), 0u);
  EXPECT_EQ(send(ui, t, Cursor::available({60, 130})).size(), 0u);
  // With no available cursor the key is dropped, even though the probe would otherwise report it.
  EXPECT_EQ(send(ui, t, Cursor::unavailable()).size(), 0u);
  KeyPressed upper{Key::of("T"), "T", {true, false, false, false}, false};
  // "T" with a modifier flag set does not match the character "t", so nothing is published.
  EXPECT_EQ(send(ui, upper, Cursor::available({60, 40})).size(), 0u);
}

TEST_F(WidgetsTest, AnUpperLayerThatHoldsThePointerLeavesLowerLayersALevitatingCursor) {
  auto view = [] {
    // The canvas is the lower layer and fills the stack; the button sits on the upper layer, 10
    // pixels in from the top-left.
    return Element<M>(
        Stack<M>()
            .push(canvas<M>(Probe{}))
            .push(Container<M>(Button<M>("over").on_press(Report{"pressed", {}, false, false}))
                      .padding({10, 0, 0, 10})));
  };
  UserInterface<M> ui(view(), state, *ctx, {400, 300});
  // children[1] is the upper container layer, and its first child is the button.
  const Rectangle button = ui.layout().children[1].children[0].bounds;
  Point on_button = button.center();
  // The button publishes only on release, so the one message comes from the canvas. It still sees
  // the press, but with its cursor made unavailable because the button holds the pointer.
  auto got = send(ui, ButtonPressed{MouseButton::Left}, Cursor::available(on_button));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].available);
  // Away from the button, the canvas gets the cursor as available.
  got = send(ui, ButtonPressed{MouseButton::Left}, Cursor::available({300, 200}));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].available);
}

// A frame of 400 x 200 shown at half its size in a 200 x 100 area whose top-left corner is at
// (50, 30) of a 400 x 300 window; the probe canvas fills the frame.
Element<M> scaled_probe_view() {
  // A 400 x 200 frame in a 200 x 100 area gives a scale of 0.5.
  return Container<M>(Scaled<M>(canvas<M>(Probe{}), {400, 200})
                          .width(Length::fixed(200))
                          .height(Length::fixed(100)))
      .padding({30, 0, 0, 50})
      .width(Length::fill())
      .height(Length::fill());
}

TEST_F(WidgetsTest, AScaledAreaGivesItsContentThePointerInTheContentsPixels) {
  UserInterface<M> ui(scaled_probe_view(), state, *ctx, {400, 300});
  const LayoutNode& area = ui.layout().children.at(0);
  EXPECT_EQ(area.bounds, (Rectangle{50, 30, 200, 100}));
  // The content is laid out at the frame's size, not the area's.
  EXPECT_EQ(area.children.at(0).bounds.size(), (Size{400, 200}));
  struct Case {
    Point at;
    Point relative;
    bool inside;
  } cases[] = {
      {{50, 30}, {0, 0}, true},
      {{150, 80}, {200, 100}, true},
      {{249.5f, 129.5f}, {399, 199}, true},
      {{250, 60}, {400, 60}, false},  // the area's right edge is the frame's
      {{49.5f, 60}, {-1, 60}, false},
  };
  for (const Case& c : cases) {
    auto got = send(ui, CursorMoved{c.at}, Cursor::available(c.at));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FLOAT_EQ(got[0].relative.x, c.relative.x) << c.at.x << "," << c.at.y;
    EXPECT_FLOAT_EQ(got[0].relative.y, c.relative.y) << c.at.x << "," << c.at.y;
    EXPECT_EQ(got[0].inside, c.inside) << c.at.x << "," << c.at.y;
    KeyPressed t{Key::of("t"), "t", {}, false};
    // The key press is mapped to the content's pixels too, and is published only from inside
    // points, with the same relative position as the move.
    const auto keyed = send(ui, t, Cursor::available(c.at));
    ASSERT_EQ(keyed.size(), c.inside ? 1u : 0u) << c.at.x << "," << c.at.y;
    if (c.inside) {
      EXPECT_EQ(keyed[0].relative, c.relative);
    }
  }
  // (240, 120) is inside the area and (260, 120) is past its right edge at 250.
  EXPECT_EQ(ui.mouse_interaction(Cursor::available({240, 120})), CursorShape::Crosshair);
  EXPECT_EQ(ui.mouse_interaction(Cursor::available({260, 120})), CursorShape::Default);
}

// Draws a rounded, bordered rectangle, a gradient and a text, and clips a corner.
class Sample final : public CanvasProgram<M> {
 public:
  // Coordinates, sizes and widths are in the frame's own pixels; the scaled area maps them to the
  // window.
  void paint(Frame& f, Rectangle, Cursor) const override {
    f.stroke_circle({100, 50}, 20, Stroke{4, Color::white()});
    f.fill_rectangle({0, 0}, {40, 20},
                     LinearGradient{{0, 0}, {40, 0}, Color::white(), Color::black()});
    f.fill_text(CanvasText{.content = "Ag", .position = {10, 20}, .size = 40, .max_width = 300});
  }
  std::vector<Geometry> draw(Context&, Rectangle, Cursor) const override { return {}; }
};

TEST_F(WidgetsTest, AScaledAreaDrawsItsContentInWindowCoordinatesAtItsScale) {
  // A 400 x 200 frame in a 300 x 100 area: the height sets the scale (0.5) and the frame is
  // widened to 600 x 200 to cover the area.
  UserInterface<M> ui(Container<M>(Scaled<M>(canvas<M>(Sample{}), {400, 200})
                                       .width(Length::fixed(300))
                                       .height(Length::fixed(100)))
                          .padding({30, 0, 0, 50}),
                      state, *ctx, {400, 300});
  // Frame width 300 / 0.5 = 600, height 100 / 0.5 = 200.
  EXPECT_EQ(ui.layout().children.at(0).children.at(0).bounds.size(), (Size{600, 200}));
  DrawList list;
  ui.draw(list, Cursor::unavailable());
  ASSERT_EQ(list.items().size(), 3u);
  const auto& ring = std::get<QuadItem>(list.items()[0]);
  // The circle's outer radius is 20 + 4 / 2 = 22, so in frame pixels its box is (78, 28, 44, 44).
  // At 0.5 that becomes (39, 14, 22, 22), plus the area's corner at (50, 30). The radius and
  // border halve the same way.
  EXPECT_EQ(ring.bounds, (Rectangle{50 + 39, 30 + 14, 22, 22}));
  EXPECT_EQ(ring.radius, 11.0f);
  EXPECT_EQ(ring.border_width, 2.0f);
  // The items are clipped to the area, so content beyond its 300 x 100 is cut off.
  EXPECT_EQ(ring.clip, (Rectangle{50, 30, 300, 100}));
  const auto& gradient = std::get<LinearGradient>(std::get<QuadItem>(list.items()[1]).fill);
  EXPECT_EQ(gradient.start, (Point{50, 30}));
  // The end at (40, 0) becomes (20, 0) at scale 0.5, plus (50, 30).
  EXPECT_EQ(gradient.end, (Point{70, 30}));
  const auto& text = std::get<TextItem>(list.items()[2]);
  // (10, 20) * 0.5 + (50, 30) = (55, 40).
  EXPECT_EQ(text.anchor, (Point{55, 40}));
  EXPECT_EQ(text.style.size, 40.0f) << "set at its own size";
  EXPECT_EQ(text.style.max_width, 300.0f);
  // Text keeps its frame-unit size and width, and the scale is carried separately for rendering.
  EXPECT_EQ(text.scale, 0.5f);

  // An area of no size shows nothing and leaves its content no pointer.
  UserInterface<M> none(Scaled<M>(canvas<M>(Probe{}), {400, 200}).width(Length::fixed(0)), state,
                        *ctx, {400, 300});
  // Drawing into the same list replaces the three earlier items, which the next check relies on.
  none.draw(list, Cursor::available({0, 0}));
  EXPECT_TRUE(list.items().empty());
  EXPECT_TRUE(send(none, CursorMoved{{0, 0}}, Cursor::available({0, 0})).empty());
  EXPECT_EQ(none.mouse_interaction(Cursor::available({0, 0})), CursorShape::Default);
}

TEST_F(WidgetsTest, ButtonPublishesOnReleaseOverItAndNeverWhenDisabled) {
  auto view = [](bool enabled) {
    // A nullopt message disables the button.
    return Element<M>(Button<M>("press").on_press_maybe(
        enabled ? std::optional<M>(Report{"pressed", {}, false, false}) : std::nullopt));
  };
  {
    UserInterface<M> ui(view(true), state, *ctx, {400, 300});
    const Rectangle b = ui.layout().bounds;
    // Padding of 10 left and right and 5 above and below around the label.
    text::TextStyle style;
    style.size = 24;
    Size label = engine.measure("press", style);
    // The button shrinks to its label plus its padding.
    EXPECT_FLOAT_EQ(b.width, label.width + 20);
    EXPECT_FLOAT_EQ(b.height, label.height + 10);
    Cursor in = Cursor::available(b.center());
    // The press alone publishes nothing; only the release over the button does.
    EXPECT_TRUE(send(ui, ButtonPressed{MouseButton::Left}, in).empty());
    EXPECT_EQ(send(ui, ButtonReleased{MouseButton::Left}, in).size(), 1u);
    // Pressed inside, released outside: nothing.
    send(ui, ButtonPressed{MouseButton::Left}, in);
    // (399, 299) is outside the button, which sits at the top-left at its label's size.
    EXPECT_TRUE(send(ui, ButtonReleased{MouseButton::Left}, Cursor::available({399, 299})).empty());
  }
  UserInterface<M> ui(view(false), state, *ctx, {400, 300});
  Cursor in = Cursor::available(ui.layout().bounds.center());
  Shell<M> shell;
  // A disabled button does not take the press, and shows the default cursor shape.
  EXPECT_EQ(ui.dispatch(ButtonPressed{MouseButton::Left}, in, shell), Status::Ignored);
  EXPECT_TRUE(send(ui, ButtonReleased{MouseButton::Left}, in).empty());
  EXPECT_EQ(ui.mouse_interaction(in), CursorShape::Default);
}

TEST_F(WidgetsTest, RowSharesByFillPortionsAndColumnCentresItsItems) {
  Element<M> row = Row<M>()
                       .push(Space<M>(Length::fill_portion(2), Length::fixed(10)))
                       .push(Space<M>(Length::fixed(30), Length::fixed(10)))
                       .push(Space<M>(Length::fill_portion(1), Length::fill()))
                       .width(Length::fill())
                       .height(Length::fixed(50));
  // Width 330 minus the fixed 30 leaves 300, shared 2 : 1 as 200 and 100. The third child's fill
  // height takes the row's 50.
  UserInterface<M> ui(std::move(row), state, *ctx, {330, 200});
  const auto& kids = ui.layout().children;
  EXPECT_FLOAT_EQ(kids[0].bounds.width, 200);
  EXPECT_FLOAT_EQ(kids[1].bounds.x, 200);
  EXPECT_FLOAT_EQ(kids[2].bounds.x, 230);
  EXPECT_FLOAT_EQ(kids[2].bounds.width, 100);
  EXPECT_FLOAT_EQ(kids[2].bounds.height, 50);

  WidgetState other;
  Element<M> column = Column<M>()
                          .push(Space<M>(Length::fixed(100), Length::fixed(10)))
                          .push(Space<M>(Length::fixed(40), Length::fixed(20)))
                          .align_items(Alignment::Center);
  UserInterface<M> ui2(
      Container<M>(std::move(column)).width(Length::fill()).height(Length::fill()).center(), other,
      *ctx, {400, 300});
  const auto& col = ui2.layout().children[0];
  // The column is as wide as its widest item (100) and as tall as 10 + 20 = 30. Centred in 400 x
  // 300 this gives x = 150 and y = 135.
  EXPECT_EQ(col.bounds, (Rectangle{150, 135, 100, 30}));
  // Centred in the column: x = 150 + (100 - 40) / 2 = 180; y = 135 + 10 = 145.
  EXPECT_EQ(col.children[1].bounds, (Rectangle{180, 145, 40, 20}));
}

TEST_F(WidgetsTest, FillingReachesUpThroughStacksContainersAndColumns) {
  // The right child's only filling part is a canvas two levels down; the row still shares.
  Element<M> row = Row<M>()
                       .push(Container<M>(Text<M>("left")).width(Length::fill()))
                       .push(Stack<M>()
                                 .push(Container<M>(Space<M>(Length::fixed(10), Length::fixed(10))))
                                 .push(Column<M>().push(canvas<M>(Probe{}))));
  UserInterface<M> ui(std::move(row), state, *ctx, {400, 300});
  const auto& kids = ui.layout().children;
  // Both children fill, so the 400 pixels split evenly, 200 each.
  EXPECT_FLOAT_EQ(kids[0].bounds.width, 200);
  EXPECT_EQ(kids[1].bounds, (Rectangle{200, 0, 200, 300}));
  // The stack's second layer is the column, and its first child is the canvas, which takes the
  // stack's full bounds.
  EXPECT_EQ(kids[1].children[1].children[0].bounds, (Rectangle{200, 0, 200, 300}));
  // A container around shrinking content shrinks, and an explicit length wins over the content.
  WidgetState other;
  // The column's fixed width of 50 sets the container's width, while the canvas's fill height
  // still gives it 300.
  UserInterface<M> ui2(Container<M>(Column<M>().push(canvas<M>(Probe{})).width(Length::fixed(50))),
                       other, *ctx, {400, 300});
  EXPECT_EQ(ui2.layout().bounds, (Rectangle{0, 0, 50, 300}));
}

TEST_F(WidgetsTest, ResponsiveAreaBuildsItsContentFromTheSizeItIsGiven) {
  std::vector<Size> seen;
  auto view = [&] {
    // The closure runs while the tree is built, and is given the container's size minus 10 of
    // padding on each side: 400 - 20 by 300 - 20.
    return Element<M>(Container<M>(Responsive<M>([&](Size s) {
                        seen.push_back(s);
                        return Element<M>(Space<M>(Length::fixed(s.width / 2), Length::fixed(5)));
                      }))
                          .padding(Padding::all(10))
                          .width(Length::fill())
                          .height(Length::fill()));
  };
  UserInterface<M> ui(view(), state, *ctx, {400, 300});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (Size{380, 280}));
  // Half the width it was given: 380 / 2 = 190.
  EXPECT_FLOAT_EQ(ui.layout().children[0].children[0].bounds.width, 190);
}

TEST_F(WidgetsTest, AFixedStackCentredInAResponsiveAreaLeavesEqualBars) {
  struct Case {
    Size window;
    Rectangle stack;
  } cases[] = {{{2560, 1080}, {320, 0, 1920, 1080}}, {{1280, 1024}, {0, 152, 1280, 720}}};
  for (const Case& c : cases) {
    // A fresh state for each case keeps the two window sizes from sharing widget state.
    WidgetState fresh;
    auto view = [] {
      return Element<M>(Responsive<M>([](Size s) {
        const float w =
            s.width / s.height > 1.7777778f ? std::floor(1.7777778f * s.height) : s.width;
        const float h = s.width / s.height > 1.7777778f ? s.height : std::floor(0.5625f * s.width);
        return Element<M>(
            Container<M>(Stack<M>()
                             .push(Row<M>()
                                       .push(Space<M>(Length::fill_portion(2), Length::fill()))
                                       .push(Space<M>(Length::fill_portion(1), Length::fill()))
                                       .width(Length::fill())
                                       .height(Length::fill()))
                             .width(Length::fixed(w))
                             .height(Length::fixed(h)))
                .width(Length::fill())
                .height(Length::fill())
                .center());
      }));
    };
    UserInterface<M> ui(view(), fresh, *ctx, c.window);
    const LayoutNode& stack = ui.layout().children[0].children[0];
    EXPECT_EQ(stack.bounds, c.stack);
    const LayoutNode& right = stack.children[0].children[1];
    // The right part gets one third of the stack's width and ends exactly on its right edge, with
    // no rounding gap.
    EXPECT_FLOAT_EQ(right.bounds.width, c.stack.width / 3);
    EXPECT_FLOAT_EQ(right.bounds.x + right.bounds.width, c.stack.x + c.stack.width);
  }
}

TEST_F(WidgetsTest, WidgetStateSurvivesARebuildOfTheSameTree) {
  auto view = [] { return Element<M>(Button<M>("b").on_press(Report{"p", {}, false, false})); };
  Point at;
  {
    UserInterface<M> ui(view(), state, *ctx, {400, 300});
    at = ui.layout().bounds.center();
    // The press is sent to the first tree; the release goes to the rebuilt one.
    send(ui, ButtonPressed{MouseButton::Left}, Cursor::available(at));
  }
  UserInterface<M> rebuilt(view(), state, *ctx, {400, 300});
  // The release publishes only because the pressed state recorded by the first tree was found
  // again through state.
  EXPECT_EQ(send(rebuilt, ButtonReleased{MouseButton::Left}, Cursor::available(at)).size(), 1u);
}

TEST_F(WidgetsTest, AWidgetIdKeepsItsStateAndNamesItsLayoutNode) {
  auto view = [](std::string id) {
    return Element<M>(TextEditor<M>(EditorContent("fn main() {}")).id(std::move(id)));
  };
  const void* first = nullptr;
  {
    UserInterface<M> ui(view("editor"), state, *ctx, {400, 300});
    // The address of the root's state object shows whether a later tree reuses it or builds a new
    // one.
    first = state.state.get();
    ASSERT_NE(ui.layout().find("editor"), nullptr);
    // The editor fills the window, and find names the node by the given id.
    EXPECT_EQ(ui.layout().find("editor")->bounds, (Rectangle{0, 0, 400, 300}));
    EXPECT_EQ(ui.layout().find("other"), nullptr);
  }
  {
    UserInterface<M> same(view("editor"), state, *ctx, {400, 300});
    EXPECT_EQ(state.state.get(), first) << "the same id at the same place keeps its state";
  }
  UserInterface<M> renamed(view("other"), state, *ctx, {400, 300});
  EXPECT_NE(state.state.get(), first) << "another id starts afresh";
  EXPECT_NE(renamed.layout().find("other"), nullptr);
}

// A primitive that counts the frames it was filled for.
struct Filled final : ShaderPrimitive {
  int frames = 0;
  void prepare(const PrepareInput&) override {}
  void render(const RenderInput&) override {}
};
class Refilling final : public ShaderProgram<M> {
 public:
  std::shared_ptr<ShaderPrimitive> draw(Cursor, Rectangle) const override {
    // draw makes a new primitive each time; redraw refills the primitive the widget kept, through
    // reusable_primitive.
    return std::make_shared<Filled>();
  }
  void redraw(Cursor, Rectangle, std::shared_ptr<ShaderPrimitive>& kept) const override {
    ++reusable_primitive<Filled>(kept).frames;
  }
};

// A shader widget's primitive is filled again in the views that follow, unless a draw list still
// holds it: then the new frame gets a primitive of its own and the list keeps what it showed.
TEST_F(WidgetsTest, AShaderPrimitiveIsFilledAgainOnlyWhenNoListHoldsIt) {
  DrawList list;
  auto frame = [&] {
    UserInterface<M> ui(shader<M>(Refilling{}), state, *ctx, {40, 30});
    ui.draw(list, Cursor::unavailable());
    // Each call builds a new tree over the same state, so the kept primitive carries from one
    // frame to the next. The pointer is read from the list's first item.
    return static_cast<const Filled*>(std::get<CustomItem>(list.items().at(0)).primitive);
  };
  const Filled* first = frame();
  EXPECT_EQ(first->frames, 1);
  // The list being drawn into does not stop reuse: the second frame refills the same primitive.
  EXPECT_EQ(frame(), first);
  EXPECT_EQ(first->frames, 2);
  // A copy of the list holds the primitive too, so the next frame must not refill it.
  const DrawList held = list;
  const Filled* third = frame();
  EXPECT_NE(third, first);
  EXPECT_EQ(third->frames, 1);
  EXPECT_EQ(std::get<CustomItem>(held.items().at(0)).primitive, first);
  // The primitive the copy holds was left at two fills.
  EXPECT_EQ(first->frames, 2);
}

// A canvas that paints a quad and a text longer than a string holds in place.
class Painted final : public CanvasProgram<M> {
 public:
  std::vector<Geometry> draw(Context& ctx, Rectangle bounds, Cursor cursor) const override {
    // A frame the size of the bounds is painted, then turned into the single geometry returned.
    Frame frame(ctx, bounds.size());
    paint(frame, bounds, cursor);
    std::vector<Geometry> frames;
    frames.push_back(frame.into_geometry());
    return frames;
  }
  void paint(Frame& frame, Rectangle, Cursor) const override {
    frame.fill_rectangle({1, 2}, {30, 40}, Color::white());
    // The text is longer than a string can store in place, so copying it would need heap storage.
    frame.fill_text("a text longer than any string keeps in place", {5, 5}, Color::white(),
                    frame.text_style(testing::light_font(), 20, 1.2f, 300));
  }
};

// Drawn again and again into the same list, a view of a canvas and a highlighted editor comes to
// allocate nothing: the list keeps its texts' storage, the editor its highlighting.
TEST_F(WidgetsTest, AViewDrawnAgainIntoItsListAllocatesNothing) {
  const EditorContent source("fn main() { let x = 1.0; } // a comment");
  auto view = [&] {
    Row<M> row;
    row.push(canvas<M>(Painted{}));
    row.push(TextEditor<M>(source).highlight("wgsl", HighlightTheme::Base16OceanDark, 0.5f));
    return Element<M>(std::move(row));
  };
  DrawList list;
  // The second frame takes the storage of the first one's texts into the list.
  for (int i = 0; i < 2; ++i)
    UserInterface<M>(view(), state, *ctx, {400, 300}).draw(list, Cursor::unavailable());
  // After the two frames above, the list and the editor's state hold the storage that this third
  // draw can reuse.
  UserInterface<M> again(view(), state, *ctx, {400, 300});
  // Only the allocations made during this one draw are counted.
  const long before = glint::testing::heap_allocations();
  again.draw(list, Cursor::unavailable());
  EXPECT_EQ(glint::testing::heap_allocations() - before, 0);
  std::vector<std::string> texts;
  for (const DrawItem& item : list.items())
    if (auto* t = std::get_if<TextItem>(&item)) texts.push_back(t->content);
  // The texts follow the row's order: the canvas first, then the editor.
  EXPECT_EQ(texts, (std::vector<std::string>{"a text longer than any string keeps in place",
                                             "fn main() { let x = 1.0; } // a comment"}));
}

// The editor's highlighting follows its content and its alpha from frame to frame.
TEST_F(WidgetsTest, AnEditorsHighlightingFollowsItsContentAndAlpha) {
  const EditorContent first("fn f() { return 1; }");
  const EditorContent second("let x = vec4f(2.0); // done");
  const struct {
    const EditorContent* content;
    float alpha;
  } frames[] = {
      {&first, 1.0f}, {&first, 0.25f}, {&second, 0.25f}, {&second, 0.75f}, {&first, 0.75f}};
  DrawList list;
  for (const auto& f : frames) {
    UserInterface<M>(
        TextEditor<M>(*f.content).highlight("wgsl", HighlightTheme::Base16OceanDark, f.alpha),
        state, *ctx, {400, 300})
        .draw(list, Cursor::unavailable());
    const TextItem* text = nullptr;
    // The last text item in the list is the one checked.
    for (const DrawItem& item : list.items())
      if (auto* t = std::get_if<TextItem>(&item)) text = t;
    ASSERT_NE(text, nullptr);
    // The expected spans come straight from highlight_wgsl for the same text and alpha.
    const std::vector<ColorSpan> want = highlight_wgsl(f.content->text(), f.alpha);
    ASSERT_EQ(text->spans.size(), want.size()) << f.content->text() << " " << f.alpha;
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(text->spans[i].begin, want[i].begin);
      EXPECT_EQ(text->spans[i].end, want[i].end);
      EXPECT_EQ(text->spans[i].color, want[i].color) << f.content->text() << " " << f.alpha;
    }
  }
}

}  // namespace
}  // namespace glint::ui
