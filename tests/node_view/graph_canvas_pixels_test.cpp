// The node graph canvas drawn by the toolkit into an offscreen target over a plain dark
// background, checked by its pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "node_view/graph_canvas.hpp"
#include "node_view/port_positions.hpp"
#include "node_view/view_mapping.hpp"
#include "nodes/support/preview_fixtures.hpp"
#include "platform/gpu/gpu_fixture.hpp"
#include "platform/gpu/image_ink.hpp"
#include "platform/ui/offscreen.hpp"
#include "platform/ui/test_fonts.hpp"
#include "platform/ui/widgets/container.hpp"
#include "platform/ui/widgets/space.hpp"
#include "platform/ui/widgets/stack.hpp"
#include "scene/timed_text_overlay.hpp"

namespace glint::nodes {
namespace {

using F = ShaderFunction;
using gpu::testing::at;
using gpu::testing::Ink;
using gpu::testing::ink;
using gpu::testing::near;
using gpu::testing::Rgba;

constexpr int background = 17;

// One or more canvases, each over its own editor, stacked over the background.
struct Overlay {
  std::vector<AnimatedEditor> layers;
};

AnimatedEditor empty_editor() {
  return AnimatedEditor{AnimatedGraph{},
                        NodeEditor{EditorGraph{}, PreviewShader{},
                                   std::make_shared<glint::testing::CountingPreviewCompiler>()},
                        {},
                        Duration::zero()};
}

ui::Settings settings() {
  ui::Settings s;
  s.id = "canvas-test";
  s.fonts = ui::testing::fonts();
  s.default_font = ui::testing::light_font();
  s.default_text_size = 24;
  return s;
}

ui::Application<Overlay, CanvasMessage> overlay_app(std::function<Overlay()> make) {
  ui::Application<Overlay, CanvasMessage> app;
  app.name = "canvas";
  app.boot = [make](std::shared_ptr<const gpu::Context>) {
    return std::pair{make(), ui::Task<CanvasMessage>::none()};
  };
  app.update = [](Overlay&, CanvasMessage) { return ui::Task<CanvasMessage>::none(); };
  app.view = [](const Overlay& o) {
    ui::Stack<CanvasMessage> stack;
    stack.push(ui::Container<CanvasMessage>(
                   ui::Space<CanvasMessage>(ui::Length::fill(), ui::Length::fill()))
                   .width(ui::Length::fill())
                   .height(ui::Length::fill())
                   .style(ui::ContainerStyle::filled(
                       ui::Color::from_rgb8(background, background, background))));
    for (const AnimatedEditor& layer : o.layers)
      stack.push(ui::canvas<CanvasMessage>(GraphCanvas(layer)));
    return ui::Element<CanvasMessage>(std::move(stack));
  };
  return app;
}

Rgba grey(int v) { return {v, v, v, 255}; }

class GraphCanvasPixels : public gpu::testing::GpuTest {
 protected:
  gpu::Image render(std::function<Overlay()> make, ui::Size size) {
    auto runner = ui::Offscreen<Overlay, CanvasMessage>::create(
        overlay_app(std::move(make)), settings(), size, 1.0f, context_ptr());
    EXPECT_TRUE(runner) << runner.error();
    if (!runner) return {};
    gpu::Image img = runner->render();
    // Text sizes measured with the same engine that drew them.
    const ui::Frame frame(runner->session().context(), size);
    widths_.clear();
    for (const char* s : {"gli", "glint ", "glint moor"})
      widths_.push_back(
          frame.measure_text(s, scene::light_font(), 35, 1.2f, text::kUnbounded).width);
    return img;
  }
  std::vector<float> widths_;
};

constexpr ui::Size small{640, 360};
constexpr float zoom = 5;

ui::Point pixel(Vec2 graph) {
  const Vec2 p = animated_view_pixel({0, 0}, zoom, graph, {small.width, small.height},
                                     {small.width / 2, small.height / 2});
  return {p.x, p.y};
}

// Where the Sin stands: far enough from the right edge for its help box to hang right of its
// help button.
constexpr Vec2 sin_at{-2, 0};

// InputX feeds the one socket of a Sin; an Output's socket is unlinked. The pointer rests on the
// Sin's help button; the last connection failed with a cycle; a black text with a backdrop is
// typing its fourth character.
Overlay labelled_graph() {
  AnimatedEditor a = empty_editor();
  EditorGraph& g = a.editor.graph;
  const NodeIndex x = g.add_node(F::InputX, -4, 0);
  const NodeIndex sin = g.add_node(F::Sin, sin_at.x, sin_at.y);
  g.add_node(F::Output, 0.5f, -1.5f);
  (void)g.connect(x, sin, 0);
  a.editor.zoom = zoom;
  a.editor.interaction = OverNode{sin, sin_at, HitRegion::HelpButton, 0};
  a.editor.error = GraphError::Cycle;
  TimedText t;
  t.content = "glint moor";
  t.appear = Duration::from_secs(1);
  t.position = {20, 20};
  t.colour = {0, 0, 0, 1};
  t.background = true;
  a.timed_texts.push_back(t);
  a.playback_time = Duration::from_millis(1495);
  Overlay o;
  o.layers.push_back(std::move(a));
  return o;
}

TEST_F(GraphCanvasPixels, LabelHelpBoxErrorAndTypingTextWithItsBackdrop) {
  const gpu::Image img = render(labelled_graph, small);
  ASSERT_EQ(img.width, 640u);
  const Rgba bg = grey(background);

  // The unlinked socket's label ends just left of its anchor, vertically centred on it.
  const ui::Point anchor = pixel(Vec2{0.5f, -1.5f} + Vec2{-1.1f, 0} + Vec2{-0.2f, 0});
  const Ink label = ink(img, bg, {anchor.x - 120, anchor.y - 30, 140, 60});
  ASSERT_TRUE(label.any());
  EXPECT_LE(label.right, int(anchor.x) + 1);
  EXPECT_GE(label.right, int(anchor.x) - 6);
  EXPECT_GT(anchor.x - float(label.left), 50.0f);  // four characters at size 36
  EXPECT_NEAR(float(label.top + label.bottom) / 2, anchor.y, 4.0f);
  EXPECT_GE(label.brightest[1], 230);
  // The linked socket of the Sin has none.
  const ui::Point linked = pixel(sin_at + Vec2{-1.1f, 0} + Vec2{-0.2f, 0});
  EXPECT_FALSE(ink(img, bg, {linked.x - 90, linked.y - 20, 90, 40}).any());

  // The help circle is filled white with a black "?" in its middle.
  const ui::Point q = pixel(sin_at + Vec2{1.1f, 0.23f});
  EXPECT_TRUE(near(at(img, q.x - 8, q.y), grey(255), 8));
  EXPECT_LE(ink(img, grey(255), {q.x - 5, q.y - 8, 10, 16}, 120).darkest[0], 60);

  // The help box: dark, 15 pixels right of the anchor; the name above the anchor's line, the
  // description below it.
  EXPECT_TRUE(near(at(img, 630, q.y - 20), grey(3)));
  EXPECT_TRUE(near(at(img, q.x + 14, q.y - 20), bg));
  EXPECT_TRUE(near(at(img, q.x + 20, q.y - 20), grey(3)));
  // "sine" is short: right of it, nothing stands above the line, and the description's lines
  // hang below it.
  const Ink name = ink(img, grey(3), {q.x + 25, q.y - 40, 80, 40});
  const Ink about = ink(img, grey(3), {q.x + 110, q.y - 40, 190, 140});
  ASSERT_TRUE(name.any());
  ASSERT_TRUE(about.any());
  EXPECT_GE(name.left, int(q.x) + 29);
  EXPECT_LT(name.top, int(q.y) - 10);
  EXPECT_GE(about.top, int(q.y) - 1);
  EXPECT_GT(about.bottom - about.top, 30);  // the description wraps at 343 pixels

  // The cycle error, in its rose colour, ends in the bottom-right corner.
  const Ink error = ink(img, bg, {200, 320, 440, 40});
  ASSERT_TRUE(error.any());
  EXPECT_GE(error.right, 625);
  EXPECT_GE(error.bottom, 350);
  EXPECT_GT(error.brightest[0], error.brightest[1] + 40);
  EXPECT_GT(error.brightest[1], error.brightest[2]);

  // The typing text: a white backdrop (0.8 over the background) as wide as the wrap width, the
  // typed "gli" in full black over scrambled letters at 40 % that fill the rest of the line.
  const float backdrop = 0.8f * 255 + 0.2f * background;
  EXPECT_TRUE(near(at(img, 535, 60), grey(int(std::lround(backdrop)))));
  EXPECT_TRUE(near(at(img, 545, 40), bg));
  EXPECT_TRUE(near(at(img, 15, 40), bg));
  const Ink typed = ink(img, grey(207), {20, 20, widths_[0], 45}, 30);
  EXPECT_LE(typed.darkest[0], 50);
  const Ink rest =
      ink(img, grey(207), {20 + widths_[1] + 2, 20, widths_[2] - widths_[1] - 2, 45}, 30);
  ASSERT_TRUE(rest.any());
  EXPECT_GE(rest.darkest[0], 100);
  EXPECT_LE(rest.darkest[0], 150);
}

TEST_F(GraphCanvasPixels, SelectionRectangleIsAFaintFillWithAThreePixelOutline) {
  const gpu::Image img = render(
      [] {
        AnimatedEditor a = empty_editor();
        a.editor.zoom = zoom;
        a.editor.interaction = SelectingArea{{1.5f, -1}};
        a.editor.pointer_graph = {-2, 1};
        Overlay o;
        o.layers.push_back(std::move(a));
        return o;
      },
      small);
  const ui::Point a = pixel({-2, 1}), b = pixel({1.5f, -1});
  ASSERT_EQ(a.x, 192.0f);
  ASSERT_EQ(b.y, 244.0f);
  const int fill = int(std::lround(background + 0.02f * (255 - background)));
  const int outline = int(std::lround(background + 0.2f * (255 - background)));
  const float mid_y = (a.y + b.y) / 2;
  EXPECT_TRUE(near(at(img, 300, mid_y), grey(fill), 1));
  EXPECT_TRUE(near(at(img, a.x - 1, mid_y), grey(outline)));
  EXPECT_TRUE(near(at(img, b.x, mid_y), grey(outline)));
  EXPECT_TRUE(near(at(img, 300, a.y - 1), grey(outline)));
  EXPECT_TRUE(near(at(img, a.x - 3, mid_y), grey(background), 1));
  EXPECT_TRUE(near(at(img, b.x + 2, mid_y), grey(background), 1));
  EXPECT_TRUE(near(at(img, a.x + 3, mid_y), grey(fill), 1));
}

// The picture of the overlay for the documentation: one canvas with labels, a node dragged
// near the menu strip, the last error and two timed texts; a second canvas over a graph of one
// input node whose help button the pointer rests on (one editor cannot be dragging a node and
// showing help at once).
Overlay documentation_overlay() {
  AnimatedEditor a = empty_editor();
  EditorGraph& g = a.editor.graph;
  const NodeIndex x = g.add_node(F::InputX, -6.5f, 2);
  const NodeIndex t = g.add_node(F::InputT, -6.5f, -1);
  const NodeIndex mul = g.add_node(F::Multiply, -3, 2.2f);
  const NodeIndex sin = g.add_node(F::Sin, 0.5f, 2.2f);
  const NodeIndex step = g.add_node(F::Step, 4, 1);
  const NodeIndex line = g.add_node(F::LineStep, 2, -2.5f);
  const NodeIndex out = g.add_node(F::Output, 7.5f, 1);
  g.add_node(F::Modulo, -6.5f, -3.8f);
  (void)g.connect(x, mul, 0);
  (void)g.connect(mul, sin, 0);
  (void)g.connect(sin, step, 0);
  (void)g.connect(t, line, 1);
  (void)g.connect(step, out, 0);
  g.set_literal(mul, 1, 12.5f);
  g.set_literal(step, 1, 0.35f);
  g.set_literal(line, 2, -0.75f);
  a.editor.zoom = 9;
  // Dragged over the strip: let go here, the node would be deleted.
  a.editor.interaction = MovingNode{line, true, {}, {}};
  a.editor.error = GraphError::Cycle;
  TimedText story;
  story.content = "six small walkers cross the plain\nwhere the graph paints the ground";
  story.appear = Duration::from_secs(30);
  story.position = {700, 80};
  story.colour = {1.0f, 0.85f, 0.45f, 1.0f};
  story.background = true;
  a.timed_texts.push_back(story);
  TimedText title;
  title.content = "glintmoor";
  title.appear = Duration::from_secs(20);
  title.position = {80, 40};
  title.title_font = true;
  a.timed_texts.push_back(title);
  a.playback_time = Duration::from_millis(31'250);

  AnimatedEditor help = empty_editor();
  help.editor.zoom = 9;
  const NodeIndex hovered = help.editor.graph.add_node(F::InputT, -6.5f, -1);
  help.editor.interaction = OverNode{hovered, {-6.5f, -1}, HitRegion::HelpButton, 0};
  Overlay o;
  o.layers.push_back(std::move(a));
  o.layers.push_back(std::move(help));
  return o;
}

// With GLINT_SCREENSHOT_DIR set it is written there as canvas-overlay.png; the scrambled letters
// come from a fixed seed so that the picture can be made again.
TEST_F(GraphCanvasPixels, DocumentationPictureOfTheOverlay) {
  scene::seed_scramble_generator(2026);
  const gpu::Image img = render(documentation_overlay, {1280, 720});
  ASSERT_EQ(img.width, 1280u);
  if (const char* dir = std::getenv("GLINT_SCREENSHOT_DIR")) {
    ASSERT_TRUE(gpu::write_png(std::string(dir) + "/canvas-overlay.png", img));
  }
  // The menu strip, h / (2 zoom) = 40 pixels wide, is tinted red; right of it the background is
  // plain.
  const int red = int(std::lround(background + 0.1f * (255 - background)));
  const int rest = int(std::lround(0.9f * background));
  EXPECT_TRUE(near(at(img, 1, 700), {red, rest, rest, 255}, 1));
  EXPECT_TRUE(near(at(img, 39, 700), {red, rest, rest, 255}, 1));
  EXPECT_TRUE(near(at(img, 41, 700), grey(background), 1));
}

}  // namespace
}  // namespace glint::nodes
