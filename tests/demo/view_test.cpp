// The title screen and the letterboxed production, laid out and drawn into a draw list.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "demo/demo.hpp"
#include "demo/settings.hpp"
#include "demo_fixture.hpp"
#include "intro/primitive.hpp"
#include "node_view/pipeline/graph_primitive.hpp"
#include "platform/gpu/gpu_fixture.hpp"
#include "platform/ui/test_fonts.hpp"
#include "platform/ui/user_interface.hpp"
#include "scene/pipeline/primitive.hpp"

namespace glint::demo {
namespace {

using testing::boot;
using testing::four_node_script;

class View : public gpu::testing::GpuTest {
 protected:
  View() {
    for (auto font : ui::testing::fonts()) (void)text.register_font(font);
    ctx.emplace(text, ui::Theme::dark(), *text.find_font(default_font()), default_text_size);
  }

  // The view laid out for a window of `size` and drawn with the pointer at `pointer`, after a
  // frame's Tick has read the player's position, as every frame does.
  const ui::DrawList& draw(ui::Size size, std::optional<ui::Point> pointer = std::nullopt) {
    (void)b.demo.update(message::Tick{});
    ui_.reset();
    ui_.emplace(b.demo.view(), state, *ctx, size);
    list = ui::DrawList();
    ui_->draw(list, cursor(pointer));
    return list;
  }
  static ui::Cursor cursor(std::optional<ui::Point> p) {
    return p ? ui::Cursor::available(*p) : ui::Cursor::unavailable();
  }
  // The messages of a left click at p.
  std::vector<DemoMessage> click(ui::Point p) {
    ui::Shell<DemoMessage> shell;
    ui_->dispatch(ui::CursorMoved{p}, cursor(p), shell);
    ui_->dispatch(ui::ButtonPressed{ui::MouseButton::Left}, cursor(p), shell);
    ui_->dispatch(ui::ButtonReleased{ui::MouseButton::Left}, cursor(p), shell);
    return shell.messages();
  }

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
    return std::nullopt;
  }
  // The kinds of the primitives drawn, in order: "scene", "graph", "intro".
  std::vector<std::string> primitives() const {
    std::vector<std::string> kinds;
    for (const auto& item : list.items()) {
      const auto* c = std::get_if<ui::CustomItem>(&item);
      if (c == nullptr) continue;
      if (dynamic_cast<const scene::Primitive*>(c->primitive)) kinds.push_back("scene");
      if (dynamic_cast<const nodes::GraphPrimitive*>(c->primitive)) kinds.push_back("graph");
      if (dynamic_cast<const intro::Primitive*>(c->primitive)) kinds.push_back("intro");
    }
    return kinds;
  }
  // The letterboxed stack: the responsive area's container's one child.
  const ui::LayoutNode& stack() const { return ui_->layout().children.at(0).children.at(0); }

  text::TextEngine text;
  std::optional<ui::Context> ctx;
  testing::Booted b = boot(four_node_script());
  ui::WidgetState state;
  std::optional<ui::UserInterface<DemoMessage>> ui_;
  ui::DrawList list;
};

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
  const std::pair<std::string, std::size_t> buttons[] = {
      {"begin", 3}, {"switch to fullscreen", 7}, {"steam page for glintmoor", 21}, {"quit", 17}};
  for (const auto& [label, index] : buttons) {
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
  const Case cases[] = {{{2560, 1080}, {320, 0, 1920, 1080}},
                        {{1280, 1024}, {0, 152, 1280, 720}},
                        {{1920, 1080}, {0, 0, 1920, 1080}},
                        {{1001, 1000}, {0, 218.5f, 1001, 563}}};
  for (const Case& c : cases) {
    draw(c.window);
    EXPECT_EQ(stack().bounds, c.stack) << c.window.width << " x " << c.window.height;
    const auto* bars = std::get_if<ui::QuadItem>(&list.items().front());
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->bounds, (ui::Rectangle{0, 0, c.window.width, c.window.height}));
    EXPECT_EQ(std::get<ui::Color>(bars->fill), (ui::Color{0, 0, 0, 1}));
  }
}

TEST_F(View, TheIntroGivesWayToTheSceneAt25_5Seconds) {
  b.demo.started = true;
  b.player->set_position(Duration::from_millis(25'499));
  draw({1920, 1080});
  EXPECT_EQ(primitives(), (std::vector<std::string>{"intro"}));
  EXPECT_EQ(stack().children.size(), 2u) << "the intro and its narration";
  b.player->set_position(Duration::from_millis(25'500));
  draw({1920, 1080});
  EXPECT_EQ(primitives(), (std::vector<std::string>{"scene", "graph"}));
  EXPECT_EQ(stack().children.size(), 4u) << "scene, shader text, node graph, canvas";
  // The shader text is the widget "editor", in the right third.
  const ui::LayoutNode* editor = stack().find("editor");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->bounds, (ui::Rectangle{1280, 0, 640, 1080}));
}

TEST_F(View, TheShaderTextFadesWithItsVisibilityKeys) {
  b.demo.started = true;
  b.player->set_position(Duration::from_secs(30));
  b.demo.shader_text = ui::EditorContent("fn fs_main() {}");
  auto shader_text_alpha = [&] {
    draw({1920, 1080});
    for (const ui::TextItem* t : texts())
      if (t->content == "fn fs_main() {}") return std::optional(t->color.a);
    return std::optional<float>();
  };
  EXPECT_EQ(shader_text_alpha(), 0.0f) << "an empty history hides the text";
  b.demo.animated_editor.animation.shader_visibility_history.tree[Keyframe{0}] = true;
  b.demo.animated_editor.playback_time = Duration::from_secs(30);
  EXPECT_EQ(shader_text_alpha(), 0.2f);
}

TEST(EditorStyle, TransparentWithTheTextAtTheAlphaInEveryStatus) {
  const ui::Theme theme = ui::Theme::dark();
  for (const ui::EditorStatus status : {ui::EditorStatus::Active, ui::EditorStatus::Hovered,
                                        ui::EditorStatus::Focused, ui::EditorStatus::Disabled}) {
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
