// The title screen and the letterboxed production, laid out and drawn into a draw list.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "demo/demo.hpp"
#include "demo/settings.hpp"
#include "demo_fixture.hpp"
#include "intro/primitive.hpp"
#include "node_view/pipeline/graph_primitive.hpp"
#include "nodes/editor/view_coordinates.hpp"
#include "platform/gpu/gpu_fixture.hpp"
#include "platform/ui/test_fonts.hpp"
#include "platform/ui/user_interface.hpp"
#include "scene/pipeline/primitive.hpp"

namespace glint::demo {
namespace {

using testing::boot;
using testing::four_node_script;

// Fixture that boots the demo from four_node_script and keeps the most recent interface and draw
// list. The helpers click, press, where, texts, area and stack all read whatever the last call to
// draw laid out, so a test must draw before using any of them.
class View : public gpu::testing::GpuTest {
 protected:
  View() {
    // Fonts are registered before the context is built, because the context looks up
    // default_font() and dereferences the result.
    for (auto font : ui::testing::fonts()) (void)text.register_font(font);
    ctx.emplace(text, ui::Theme::dark(), *text.find_font(default_font()), default_text_size);
  }

  // The view laid out for a window of `size` and drawn with the pointer at `pointer`, after a
  // frame's Tick has read the player's position, as every frame does.
  const ui::DrawList& draw(ui::Size size, std::optional<ui::Point> pointer = std::nullopt) {
    (void)b.demo.update(message::Tick{});
    // Each draw builds a fresh interface from the current view, so changes made to b.demo between
    // draws take effect. The widget state in `state` carries over from one draw to the next.
    ui_.reset();
    ui_.emplace(b.demo.view(), state, *ctx, size);
    // The list is replaced rather than appended to, so the returned reference always shows only
    // this draw. Tests that compare two sizes must therefore copy its items before drawing again.
    list = ui::DrawList();
    ui_->draw(list, cursor(pointer));
    return list;
  }
  // An absent pointer becomes an unavailable cursor, so nothing in the view is hovered.
  static ui::Cursor cursor(std::optional<ui::Point> p) {
    return p ? ui::Cursor::available(*p) : ui::Cursor::unavailable();
  }
  // The messages of a left click at p.
  std::vector<DemoMessage> click(ui::Point p) {
    ui::Shell<DemoMessage> shell;
    // The pointer moves to p first, so the press and release land on the widget under p rather
    // than on wherever the cursor last was.
    ui_->dispatch(ui::CursorMoved{p}, cursor(p), shell);
    ui_->dispatch(ui::ButtonPressed{ui::MouseButton::Left}, cursor(p), shell);
    ui_->dispatch(ui::ButtonReleased{ui::MouseButton::Left}, cursor(p), shell);
    // Every message dispatched by the move, press and release is gathered here. A disabled button
    // therefore yields an empty vector.
    return shell.messages();
  }

  // These pointers point into `list`, so they are valid only until the next draw.
  std::vector<const ui::TextItem*> texts() const {
    std::vector<const ui::TextItem*> out;
    for (const auto& item : list.items())
      if (auto* t = std::get_if<ui::TextItem>(&item)) out.push_back(t);
    return out;
  }
  std::vector<std::string> contents() const {
    std::vector<std::string> out;
    for (const ui::TextItem* t : texts()) out.push_back(t->content);
    return out;
  }
  // The centre of the text's line: inside the button that carries it.
  std::optional<ui::Point> where(const std::string& content) const {
    for (const ui::TextItem* t : texts())
      if (t->content == content) return ui::Point{t->anchor.x + 4, t->anchor.y + t->style.size / 2};
    // Returns empty when no drawn text has exactly this content.
    return std::nullopt;
  }
  // The kinds of the primitives drawn, in order: "scene", "graph", "intro"; a scene or graph
  // that is only prepared, not shown, is "prepared scene" or "prepared graph".
  std::vector<std::string> primitives() const {
    std::vector<std::string> kinds;
    for (const auto& item : list.items()) {
      const auto* c = std::get_if<ui::CustomItem>(&item);
      if (c == nullptr) continue;
      // Each dynamic_cast is tried on its own, so the kinds are listed in the order the custom
      // items appear in the draw list.
      if (const auto* s = dynamic_cast<const scene::Primitive*>(c->primitive)) {
        kinds.push_back(s->shown ? "scene" : "prepared scene");
      }
      if (const auto* g = dynamic_cast<const nodes::GraphPrimitive*>(c->primitive)) {
        kinds.push_back(g->shown ? "graph" : "prepared graph");
      }
      if (dynamic_cast<const intro::Primitive*>(c->primitive)) kinds.push_back("intro");
    }
    return kinds;
  }
  // The letterboxed area: the responsive area's container's one child; in it the production's
  // stack, in frame pixels.
  const ui::LayoutNode& area() const { return ui_->layout().children.at(0).children.at(0); }
  const ui::LayoutNode& stack() const { return area().children.at(0); }
  // The messages of a key press with the pointer at p.
  std::vector<DemoMessage> press(const std::string& key, ui::Point p) {
    ui::Shell<DemoMessage> shell;
    ui_->dispatch(ui::CursorMoved{p}, cursor(p), shell);
    // The key's own name also serves as its text, and no modifiers are passed.
    ui_->dispatch(ui::KeyPressed{ui::Key::of(key), key, {}, false}, cursor(p), shell);
    return shell.messages();
  }

  // The text engine is declared before ctx, because the context is built from it in the
  // constructor.
  text::TextEngine text;
  std::optional<ui::Context> ctx;
  // Booted once per test, during member initialisation, before the constructor body registers
  // fonts.
  testing::Booted b = boot(four_node_script());
  ui::WidgetState state;
  // Empty until the first draw.
  std::optional<ui::UserInterface<DemoMessage>> ui_;
  ui::DrawList list;
};

// Before the walkers are ready, the start button reads "simulating ferrets..." and yields no
// messages when clicked.
TEST_F(View, TitleScreenWhileTheWalkersAreSimulated) {
  draw({1920, 1080});
  EXPECT_EQ(contents(),
            (std::vector<std::string>{"glintmoor", "zubbit's journey", "quarvel 2026 edition",
                                      "simulating ferrets...", "switch to windowed",
                                      "recommended 1080p", "steam page for glintmoor", "quit"}));
  const auto items = texts();
  const text::FontId title = *text.find_font(title_font());
  const text::FontId light = *text.find_font(default_font());
  EXPECT_EQ(items[0]->style.font, title);
  EXPECT_EQ(items[0]->style.size, 72.0f);
  EXPECT_EQ(items[1]->style.font, title);
  EXPECT_EQ(items[1]->style.size, 48.0f);
  EXPECT_EQ(items[2]->style.font, light);
  EXPECT_EQ(items[2]->style.size, 24.0f);
  // Index 5 is "recommended 1080p", drawn smaller than the subtitle at 24.
  EXPECT_EQ(items[5]->style.size, 19.2f);
  EXPECT_TRUE(click(*where("simulating ferrets...")).empty()) << "disabled until ready";

  // The dark container fills the window.
  const auto* background = std::get_if<ui::QuadItem>(&list.items().front());
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->bounds, (ui::Rectangle{0, 0, 1920, 1080}));
  EXPECT_EQ(std::get<ui::Color>(background->fill), ui::Color::from_rgb8(17, 17, 17));
}

TEST_F(View, TitleScreenOffersBeginOnceReady) {
  b.demo.ready = true;
  b.demo.fullscreen = false;
  draw({1920, 1080});
  EXPECT_EQ(contents(),
            (std::vector<std::string>{"glintmoor", "zubbit's journey", "quarvel 2026 edition",
                                      "begin", "ferrets are ready to go!", "switch to fullscreen",
                                      "recommended 1080p", "steam page for glintmoor", "quit"}));
  // Each label is paired with the variant index of the single DemoMessage its click must send.
  const std::pair<std::string, std::size_t> buttons[] = {
      {"begin", 3}, {"switch to fullscreen", 7}, {"steam page for glintmoor", 21}, {"quit", 17}};
  for (const auto& [label, index] : buttons) {
    // The view is redrawn before every click, so each click starts from a freshly laid-out
    // interface and not from the pressed state the previous click left behind.
    draw({1920, 1080});
    const std::vector<DemoMessage> sent = click(*where(label));
    ASSERT_EQ(sent.size(), 1u) << label;
    EXPECT_EQ(sent[0].index(), index) << label;
  }
}

TEST_F(View, TheProductionIsLetterboxedTo16By9WithBlackBars) {
  b.demo.started = true;
  b.player->set_position(Duration::from_secs(30));
  struct Case {
    ui::Size window;
    ui::Rectangle stack;
  };
  // Window 2560 × 1080 fits a 1920 × 1080 area, centred at x = (2560 − 1920) / 2 = 320. Window
  // 1280 × 1024 fits 1280 × 720 at y = (1024 − 720) / 2 = 152. Window 1001 × 1000 fits 1001 × 563
  // (1001 · 9/16 ≈ 563.06, rounded to a whole pixel) at y = (1000 − 563) / 2 = 218.5.
  const Case cases[] = {{{2560, 1080}, {320, 0, 1920, 1080}},
                        {{1280, 1024}, {0, 152, 1280, 720}},
                        {{1920, 1080}, {0, 0, 1920, 1080}},
                        {{1001, 1000}, {0, 218.5f, 1001, 563}}};
  for (const Case& c : cases) {
    draw(c.window);
    EXPECT_EQ(area().bounds, c.stack) << c.window.width << " x " << c.window.height;
    // Whatever the window's shape, the first item is one black quad over the whole window. The
    // letterboxed area is then drawn on top of it.
    const auto* bars = std::get_if<ui::QuadItem>(&list.items().front());
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->bounds, (ui::Rectangle{0, 0, c.window.width, c.window.height}));
    EXPECT_EQ(std::get<ui::Color>(bars->fill), (ui::Color{0, 0, 0, 1}));
  }
}

// Six seconds before the scene, the scene and the node graph join the intro unseen, for the
// renderer to prepare.
TEST_F(View, TheIntroGivesWayToTheSceneAt25_5Seconds) {
  b.demo.started = true;
  // One millisecond before the preparation window opens, only the intro is drawn.
  b.player->set_position(Duration::from_millis(19'499));
  draw({1920, 1080});
  EXPECT_EQ(primitives(), (std::vector<std::string>{"intro"}));
  EXPECT_EQ(stack().children.size(), 2u) << "the intro and its narration";
  // Both ends of the window, 19.5 s and 25.499 s, are checked, each six seconds or less before the
  // 25.5 s switch.
  for (const int millis : {19'500, 25'499}) {
    b.player->set_position(Duration::from_millis(millis));
    draw({1920, 1080});
    EXPECT_EQ(primitives(), (std::vector<std::string>{"prepared scene", "prepared graph", "intro"}))
        << millis;
    EXPECT_EQ(stack().children.size(), 4u) << "scene, node graph, the intro and its narration";
  }
  b.player->set_position(Duration::from_millis(25'500));
  draw({1920, 1080});
  // From 25.5 s the intro and narration are gone, and the scene and graph are shown rather than
  // only prepared.
  EXPECT_EQ(primitives(), (std::vector<std::string>{"scene", "graph"}));
  EXPECT_EQ(stack().children.size(), 4u) << "scene, shader text, node graph, canvas";
  // The shader text is the widget "editor", in the right third.
  const ui::LayoutNode* editor = stack().find("editor");
  ASSERT_NE(editor, nullptr);
  // The editor occupies the right third of a 1920-wide stack: x = 1920 · 2/3 = 1280, width 640.
  EXPECT_EQ(editor->bounds, (ui::Rectangle{1280, 0, 640, 1080}));
}

// Where a window of `size` shows a point of the production's frame: the frame covers the
// letterbox, which is 16:9 but for its rounding to whole pixels.
struct Letterbox {
  ui::Point origin;
  float scale;
  explicit Letterbox(ui::Size size) {
    // The letterbox fit is rounded to whole pixels, so it can differ slightly from exact 16:9.
    const ui::Size fit = letterbox(size.width, size.height);
    origin = {(size.width - fit.width) / 2, (size.height - fit.height) / 2};
    // Taking the smaller of the two ratios keeps the scaled frame inside the rounded fit on both
    // axes. For 1001 × 1000 the fit is 1001 × 563, and the height ratio is the one that limits.
    scale = std::min(fit.width / production_frame.width, fit.height / production_frame.height);
  }
  ui::Point at(ui::Point p) const { return {origin.x + scale * p.x, origin.y + scale * p.y}; }
  // Only the position is offset by the origin; the width and height are just multiplied by the
  // scale.
  ui::Rectangle at(ui::Rectangle r) const {
    const ui::Point p = at(r.position());
    return {p.x, p.y, scale * r.width, scale * r.height};
  }
};

// Within a quarter of a window pixel: a letterbox rounded to whole pixels lays the frame out a
// fraction of a pixel longer on one side.
::testing::AssertionResult near(ui::Point a, ui::Point b) {
  // Each axis is checked on its own against a quarter of a window pixel, enough to absorb the
  // rounding of the letterbox fit.
  if (std::abs(a.x - b.x) < 0.25f && std::abs(a.y - b.y) < 0.25f)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a.x << "," << a.y << " vs " << b.x << "," << b.y;
}
::testing::AssertionResult near(ui::Rectangle a, ui::Rectangle b) {
  // Rectangles are compared position first, then their size treated as a point.
  if (auto r = near(a.position(), b.position()); !r) return r;
  return near(ui::Point{a.width, a.height}, ui::Point{b.width, b.height});
}

// Every item of the production drawn for a window of `size` is the one drawn at 1920 x 1080,
// scaled: texts keep their size and wrapping width and are shown at the scale.
void expect_scaled(const std::vector<ui::DrawItem>& full, const ui::DrawList& list, ui::Size size) {
  const Letterbox box(size);
  const std::string where =
      std::to_string(int(size.width)) + " x " + std::to_string(int(size.height));
  // Every size must draw the same number of items, with the same variant at each index as at 1920
  // × 1080, so that items can be paired by index.
  ASSERT_EQ(list.items().size(), full.size()) << where;
  // The first item is the black bars, which cover the window.
  for (std::size_t i = 1; i < full.size(); ++i) {
    const ui::DrawItem& got = list.items()[i];
    ASSERT_EQ(got.index(), full[i].index()) << where << " item " << i;
    if (const auto* q = std::get_if<ui::QuadItem>(&got)) {
      const auto& want = std::get<ui::QuadItem>(full[i]);
      EXPECT_TRUE(near(q->bounds, box.at(want.bounds))) << where << " quad " << i;
      EXPECT_NEAR(q->radius, box.scale * want.radius, 1e-3f) << where << " quad " << i;
      EXPECT_TRUE(near(q->clip, box.at(want.clip))) << where << " quad " << i;
    } else if (const auto* t = std::get_if<ui::TextItem>(&got)) {
      const auto& want = std::get<ui::TextItem>(full[i]);
      EXPECT_EQ(t->content.size(), want.content.size()) << where << " " << want.content;
      EXPECT_TRUE(near(t->anchor, box.at(want.anchor))) << where << " " << want.content;
      // Size and wrap width must match the full frame exactly, so text is laid out in frame pixels
      // and only the item's scale changes with the window.
      EXPECT_EQ(t->style.size, want.style.size) << where << " " << want.content;
      EXPECT_EQ(t->style.max_width, want.style.max_width) << where << " " << want.content;
      EXPECT_NEAR(t->scale, box.scale, 1e-6f) << where << " " << want.content;
      // At 1920 × 1080 the text is drawn unscaled.
      EXPECT_EQ(want.scale, 1.0f);
    } else {
      const auto& c = std::get<ui::CustomItem>(got);
      EXPECT_TRUE(near(c.bounds, box.at(std::get<ui::CustomItem>(full[i]).bounds))) << where;
    }
  }
}

TEST_F(View, TheNarrationAt21SecondsIsTheFullFramesScaled) {
  b.demo.started = true;
  b.player->set_position(Duration::from_secs(21));
  // The items are copied because the next draw replaces `list`.
  const std::vector<ui::DrawItem> full = draw({1920, 1080}).items();
  ASSERT_GE(texts().size(), 4u) << "the journey's lines and the product name";
  // The lines wrap at the frame's right edge, the typed names at its width.
  for (const ui::TextItem* t : texts()) {
    // Narration lines wrap at the distance from their anchor to the right edge. Typed names wrap
    // at the full width.
    EXPECT_TRUE(t->style.max_width == 1920.0f - t->anchor.x || t->style.max_width == 1920.0f)
        << t->content << " wraps at " << t->style.max_width;
  }
  // These sizes include 1366 × 768, which is not an exact multiple of 16:9 and so exercises the
  // rounded letterbox.
  for (const ui::Size size : {ui::Size{1280, 720}, ui::Size{1024, 576}, ui::Size{1366, 768}}) {
    draw(size);
    expect_scaled(full, list, size);
  }
}

TEST_F(View, TheSceneItsTextsLabelsAndHelpBoxAreTheFullFramesScaled) {
  b.demo.started = true;
  b.player->set_position(Duration::from_secs(30));
  // The shader text, timed text and menu hover are all set before the first draw, so every item
  // the scaling check compares exists at each size.
  b.demo.shader_text = ui::EditorContent("fn fs_main() {}");
  AnimatedEditor& animated = b.demo.animated_editor;
  animated.playback_time = Duration::from_secs(30);
  // With playback at 30 s and appear at 1 s and no disappear time, this text is on screen.
  animated.timed_texts.push_back(TimedText{.content = "where the author put it",
                                           .appear = Duration::from_secs(1),
                                           .disappear = std::nullopt,
                                           .position = {600, 400},
                                           .colour = {1, 1, 1, 1},
                                           .background = false,
                                           .title_font = false});
  // The pointer on the lowest menu entry: its help box would hang below the frame's bottom edge.
  NodeEditor& editor = animated.editor;
  const float aspect = production_frame.height / production_frame.width;
  // Slot 0 is placed with the editor's current pan and zoom and the frame's height-to-width ratio,
  // so the hover lands on the entry the comment above describes.
  const Vec2 slot = menu_slot_centre(0, editor.pan, editor.zoom, aspect);
  editor.interaction = OverMenuEntry{slot, ShaderFunction::Sin};

  const std::vector<ui::DrawItem> full = draw({1920, 1080}).items();
  const ui::QuadItem* help = nullptr;
  // The help box is recognised by its 80%-opaque black fill. If several quads match, the last one
  // drawn is kept.
  for (const ui::DrawItem& item : full)
    if (const auto* q = std::get_if<ui::QuadItem>(&item);
        q && q->fill == ui::Background(ui::Color{0, 0, 0, 0.8f}))
      help = q;
  ASSERT_NE(help, nullptr) << "the help box";
  EXPECT_GE(help->bounds.x, 0.0f);
  EXPECT_GE(help->bounds.y, 0.0f);
  // The box must stay within the frame on every side, rather than hanging off its bottom edge.
  EXPECT_LE(help->bounds.x + help->bounds.width, production_frame.width);
  EXPECT_LE(help->bounds.y + help->bounds.height, production_frame.height);
  bool timed = false;
  for (const ui::TextItem* t : texts()) {
    if (t->content != "where the author put it") continue;
    timed = true;
    EXPECT_EQ(t->anchor, (ui::Point{600, 400}));
    // The timed text wraps at the frame width minus 100 minus its x of 600, which gives 1220.
    EXPECT_EQ(t->style.max_width, 1920.0f - 100 - 600);
  }
  EXPECT_TRUE(timed);

  for (const ui::Size size : {ui::Size{1280, 720}, ui::Size{1024, 768}, ui::Size{2560, 1080}}) {
    draw(size);
    expect_scaled(full, list, size);
  }
}

TEST_F(View, PointerAndKeysOnTheCanvasAreInFramePixelsAtEverySize) {
  b.demo.started = true;
  b.player->set_position(Duration::from_secs(30));
  // Frame point (480, 810) is mapped into window pixels for each size. Every expected value below
  // is written in frame terms, so identical results at all three sizes show the view undoes the
  // letterbox.
  const ui::Point frame_point{480, 810};
  for (const ui::Size size : {ui::Size{1920, 1080}, ui::Size{1280, 720}, ui::Size{1000, 900}}) {
    const Letterbox box(size);
    const ui::Point p = box.at(frame_point);
    const std::string where =
        std::to_string(int(size.width)) + " x " + std::to_string(int(size.height));
    draw(size, p);
    const std::vector<DemoMessage> t = press("t", p);
    // Each press yields two messages: first the editor event from the pointer's move, then the
    // key's own message.
    ASSERT_EQ(t.size(), 2u) << where << ": the pointer's move and the text";
    const auto* moved = std::get_if<message::EditorEvent>(&t[0]);
    ASSERT_NE(moved, nullptr) << where;
    const auto& pointer = std::get<PointerMoved>(moved->event);
    EXPECT_TRUE(pointer.inside);
    // The x coordinate is scaled by 2 over 1080 and y is also negated: 480 becomes ≈ 0.8889 and
    // 810 becomes −1.5.
    EXPECT_NEAR(pointer.position.x, 2 * 480 / 1080.0f, 1e-4f) << where;
    EXPECT_NEAR(pointer.position.y, -2 * 810 / 1080.0f, 1e-4f) << where;
    EXPECT_NEAR(pointer.aspect, 1080.0f / 1920.0f, 1e-3f) << where;
    const auto* text = std::get_if<message::AddText>(&t[1]);
    ASSERT_NE(text, nullptr) << where;
    // The text message carries the position in frame pixels, back to (480, 810) within 0.01.
    EXPECT_NEAR(text->position.x, frame_point.x, 0.01f) << where;
    EXPECT_NEAR(text->position.y, frame_point.y, 0.01f) << where;
    const std::vector<DemoMessage> g = press("g", p);
    ASSERT_EQ(g.size(), 2u) << where;
    const auto* goal = std::get_if<message::CreateGoal>(&g[1]);
    ASSERT_NE(goal, nullptr) << where;
    // The goal offset is x / 1080 ≈ 0.4444, and 1 − y / 1080 = 0.25, which measures y from the
    // bottom.
    EXPECT_NEAR(goal->offset.x, 480 / 1080.0f, 1e-4f) << where;
    EXPECT_NEAR(goal->offset.y, 1 - 810 / 1080.0f, 1e-4f) << where;
  }
}

TEST_F(View, TheShaderTextFadesWithItsVisibilityKeys) {
  b.demo.started = true;
  b.player->set_position(Duration::from_secs(30));
  b.demo.shader_text = ui::EditorContent("fn fs_main() {}");
  // Returns the alpha of the drawn shader text, or empty if that text is not drawn at all.
  auto shader_text_alpha = [&] {
    draw({1920, 1080});
    for (const ui::TextItem* t : texts())
      if (t->content == "fn fs_main() {}") return std::optional(t->color.a);
    return std::optional<float>();
  };
  // With no keyframes the text is still drawn, but at alpha 0.
  EXPECT_EQ(shader_text_alpha(), 0.0f) << "an empty history hides the text";
  // A single keyframe at 0 set to visible, with playback at 30 s, gives an alpha of 0.2.
  b.demo.animated_editor.animation.shader_visibility_history.tree[Keyframe{0}] = true;
  b.demo.animated_editor.playback_time = Duration::from_secs(30);
  EXPECT_EQ(shader_text_alpha(), 0.2f);
}

TEST(EditorStyle, TransparentWithTheTextAtTheAlphaInEveryStatus) {
  const ui::Theme theme = ui::Theme::dark();
  for (const ui::EditorStatus status : {ui::EditorStatus::Active, ui::EditorStatus::Hovered,
                                        ui::EditorStatus::Focused, ui::EditorStatus::Disabled}) {
    // Every status gets the same transparent, borderless style, with white text at the given alpha
    // of 0.15. Only the selection colour comes from the theme.
    const ui::EditorStyle style = editor_style(theme, status, 0.15f);
    EXPECT_EQ(std::get<ui::Color>(style.background), ui::Color::transparent());
    EXPECT_EQ(style.border_width, 0.0f);
    EXPECT_EQ(style.border_color, ui::Color::transparent());
    EXPECT_EQ(style.border_radius, 0.0f);
    EXPECT_EQ(style.text, (ui::Color{1, 1, 1, 0.15f}));
    EXPECT_EQ(style.selection, theme.palette.primary.weak);
  }
}

}  // namespace
}  // namespace glint::demo
