/*
 * Renders small applications on a test GPU context and checks the resulting pixels, layout bounds,
 * logs and message order. The helpers build a stateless application around a view function and
 * shared settings, and `to_rgba` and `over` predict the byte values of blended colours. The canvas
 * programs and the `Green` shader primitive draw known shapes at known coordinates, so single
 * pixels can be compared with exact colours. Each test creates an `Offscreen` runner or a
 * `Session`, renders it or feeds it events followed by `process()`, and then inspects the image,
 * the layout tree, the application state or a log.
 */
#include "platform/ui/offscreen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <string>
#include <vector>

#include "platform/gpu/gpu_fixture.hpp"
#include "platform/gpu/image_ink.hpp"
#include "platform/ui/widgets/button.hpp"
#include "platform/ui/widgets/canvas.hpp"
#include "platform/ui/widgets/container.hpp"
#include "platform/ui/widgets/flex.hpp"
#include "platform/ui/widgets/scaled.hpp"
#include "platform/ui/widgets/shader.hpp"
#include "platform/ui/widgets/space.hpp"
#include "platform/ui/widgets/stack.hpp"
#include "platform/ui/widgets/text.hpp"
#include "platform/ui/widgets/text_editor.hpp"
#include "test_fonts.hpp"
#include "worker_gate.hpp"

namespace glint::ui {
namespace {

using M = int;
using Gpu = std::shared_ptr<const gpu::Context>;
using gpu::testing::at;
using gpu::testing::Ink;
using gpu::testing::ink;
using gpu::testing::near;
using gpu::testing::Rgba;

// Every test uses these settings: the test fonts, a light default font and a default text size of
// 24, so text measured through the session matches the text it draws.
Settings test_settings() {
  Settings s;
  s.id = "toolkit-test";
  s.fonts = testing::fonts();
  s.default_font = testing::light_font();
  s.default_text_size = 24;
  return s;
}

// An application whose view is the given function and whose state is nothing.
struct Nothing {};
// Wraps a view function in an application whose boot gives an empty state and no task, and whose
// update ignores every message. The view is captured by copy and called on each view pass.
Application<Nothing, M> showing(std::function<Element<M>()> view) {
  Application<Nothing, M> app;
  app.name = "test";
  app.boot = [](Gpu) { return std::pair{Nothing{}, Task<M>::none()}; };
  app.update = [](Nothing&, M) { return Task<M>::none(); };
  app.view = [view](const Nothing&) { return view(); };
  return app;
}

// Each channel is scaled to 0..255 and rounded to nearest. For example, 0.5 gives lround(127.5) =
// 128, which is the value the half-alpha white probes expect.
Rgba to_rgba(Color c) {
  return {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255)),
          int(std::lround(c.a * 255))};
}

// `top` blended over an opaque `bottom`.
Color over(Color top, Color bottom) {
  // Straight-alpha blending onto an opaque colour, so the result's alpha is 1. For example, white
  // at 0.5 over black gives 0.5 per channel, which is 128 after to_rgba.
  return {top.r * top.a + bottom.r * (1 - top.a), top.g * top.a + bottom.g * (1 - top.a),
          top.b * top.a + bottom.b * (1 - top.a), 1};
}

// The GpuTest base supplies context() and context_ptr(), which the runners below are created with.
class OffscreenTest : public gpu::testing::GpuTest {};

// A column of nine items: four labels and five buttons. The second button has no on_press, and the
// test below expects it to be Disabled. The other buttons send messages 1 to 4, which the
// `showing` update ignores. The container fills the window and centres the column on the dark
// style.
Element<M> title_screen() {
  auto label = [](const char* s) { return Text<M>(s); };
  return Container<M>(
             Column<M>()
                 .push(label("glintmoor").font(testing::title_font()).size(72))
                 .push(label("zubbit's journey").font(testing::title_font()).size(48))
                 .push(label("quarvel 2026 edition"))
                 .push(Button<M>("begin").style(ButtonStyle::Success).on_press(1))
                 .push(Button<M>("simulating ferrets...").style(ButtonStyle::Success))
                 .push(label("ferrets are ready to go!").size(19.2f))
                 .push(Button<M>("switch to windowed").style(ButtonStyle::Secondary).on_press(2))
                 .push(Button<M>("steam page").style(ButtonStyle::Primary).on_press(3))
                 .push(Button<M>("quit").style(ButtonStyle::Danger).on_press(4))
                 .align_items(Alignment::Center))
      .width(Length::fill())
      .height(Length::fill())
      .center()
      .style(ContainerStyle::dark());
}

TEST_F(OffscreenTest, TitleScreenColumnIsCentredWithTheStyleColoursAndItsTexts) {
  // 800 by 600 logical pixels at scale factor 1, so layout coordinates and image pixels coincide.
  auto runner = Offscreen<Nothing, M>::create(showing(title_screen), test_settings(), {800, 600},
                                              1.0f, context_ptr());
  ASSERT_TRUE(runner) << runner.error();
  gpu::Image img = runner->render();
  // The image is written out only when the environment variable is set, so the test still runs
  // without it.
  if (const char* dir = std::getenv("GLINT_SCREENSHOT_DIR"))
    gpu::write_png(std::string(dir) + "/toolkit-sample.png", img);

  const Color dark = Color::from_rgb8(17, 17, 17);
  // Tolerance 0: the corners must be exactly the dark style's background, with no gradient or
  // vignette.
  EXPECT_TRUE(near(at(img, 2, 2), {17, 17, 17, 255}, 0));
  EXPECT_TRUE(near(at(img, 797, 597), {17, 17, 17, 255}, 0));

  // The column and each of its items are centred on the window's middle line.
  const LayoutNode& column = runner->session().layout().children[0];
  // The tolerance of 0.51 allows a centred position to be rounded by half a pixel.
  EXPECT_NEAR(column.bounds.center().x, 400, 0.51);
  EXPECT_NEAR(column.bounds.center().y, 300, 0.51);
  ASSERT_EQ(column.children.size(), 9u);
  for (const LayoutNode& item : column.children) EXPECT_NEAR(item.bounds.center().x, 400, 0.51);

  // Nothing is drawn outside the column.
  const Rgba bg = to_rgba(dark);
  Rectangle c = column.bounds;
  // The two regions exclude a one-pixel margin on each side of the column, so antialiased edges at
  // its border do not count as stray ink.
  EXPECT_FALSE(ink(img, bg, {0, 0, c.x - 1, 600}).any());
  EXPECT_FALSE(ink(img, bg, {c.x + c.width + 1, 0, 800, 600}).any());

  // Texts: ink inside each text item, of the white text colour.
  for (int i : {0, 1, 2, 5}) {
    const Rectangle& b = column.children[i].bounds;
    Ink box = ink(img, bg, b);
    // More than 50 differing pixels means glyphs were really drawn, and the next two checks keep
    // their extent within the item's bounds, give or take one pixel.
    EXPECT_GT(box.count, 50) << "text " << i;
    EXPECT_GE(box.left, int(b.x) - 1);
    EXPECT_LE(box.right, int(b.x + b.width) + 1);
  }
  // The title is in the display font, not the default one: its width differs.
  text::TextStyle inconsolata;
  // A style at size 72 left at its defaults: if the title were laid out in the default font, its
  // width would match this measurement within a few pixels.
  inconsolata.size = 72;
  EXPECT_GT(std::abs(column.children[0].bounds.width -
                     runner->session().text().measure("glintmoor", inconsolata).width),
            5.0f);

  // Buttons: the background in the left padding has the style's colour, the label is light.
  const Theme theme = Theme::dark();
  // Maps a column index to the style and status its button is expected to be drawn with.
  struct Expect {
    int item;
    ButtonStyle style;
    ButtonStatus status;
  } buttons[] = {{3, ButtonStyle::Success, ButtonStatus::Active},
                 {4, ButtonStyle::Success, ButtonStatus::Disabled},
                 {6, ButtonStyle::Secondary, ButtonStatus::Active},
                 {7, ButtonStyle::Primary, ButtonStatus::Active},
                 {8, ButtonStyle::Danger, ButtonStatus::Active}};
  // -1 matches no pixel, so the first button's "differs from the previous one" check passes
  // trivially.
  Rgba previous{-1, -1, -1, -1};
  for (const Expect& e : buttons) {
    const Rectangle& b = column.children[e.item].bounds;
    // The appearance's background may be translucent, so it is blended over the dark window colour
    // before it is compared.
    Color want = over(button_appearance(theme, e.style, e.status).background, dark);
    // Sampling 4 pixels in from the left edge at mid-height hits the padding, away from the label.
    Rgba got = at(img, b.x + 4, b.y + b.height / 2);
    EXPECT_TRUE(near(got, to_rgba(want))) << "button " << e.item;
    EXPECT_NE(got, previous) << "button " << e.item << " looks like the one before";
    previous = got;
    // The label is measured against the background just sampled, inside the button shrunk by 10
    // pixels on each side horizontally and 5 vertically, so the button's border does not count as
    // ink.
    Ink label = ink(img, got, {b.x + 10, b.y + 5, b.width - 20, b.height - 10}, 60);
    EXPECT_GT(label.count, 20) << "button " << e.item;
  }
  // The disabled button is a dimmer version of the enabled one of the same style.
  Rgba enabled = at(img, column.children[3].bounds.x + 4, column.children[3].bounds.center().y);
  Rgba disabled = at(img, column.children[4].bounds.x + 4, column.children[4].bounds.center().y);
  // Channel 1 is green, which dominates the Success style, so the disabled button must have less
  // of it.
  EXPECT_LT(disabled[1], enabled[1]);
}

// Draws the shapes of a canvas for the pixel checks below, over a black container.
class Shapes final : public CanvasProgram<M> {
 public:
  // Every shape sits at a fixed place in the 300 by 200 canvas so the probes can predict exact
  // colours. The red fill spans x 10..49 and y 10..29.
  std::vector<Geometry> draw(Context& ctx, Rectangle bounds, Cursor) const override {
    Frame f(ctx, bounds.size());
    f.fill_rectangle({10, 10}, {40, 20}, Color{1, 0, 0, 1});
    // The 4-pixel stroke is centred on the rectangle's outline, so x = 60 and y = 10 are green
    // while the middle (80, 20) stays black.
    f.stroke_rectangle({60, 10}, {40, 20}, Stroke{4, Color{0, 1, 0, 1}});
    f.fill_circle({150, 30}, 20, Color{0, 0, 1, 1});
    // The 6-pixel ring around (230, 30) with radius 20 passes through (250, 30) and (230, 9), and
    // leaves its centre black.
    f.stroke_circle({230, 30}, 20, Stroke{6, Color::white()});
    // The gradient runs red to blue across x 10..210. At x = 109 it is about half way, (128, 0,
    // 127); at x = 209 it is almost pure blue, (1, 0, 254).
    f.fill_rectangle({10, 60}, {200, 20},
                     LinearGradient{{10, 60}, {210, 60}, Color{1, 0, 0, 1}, Color{0, 0, 1, 1}});
    // Half-alpha white over black gives 128 per channel at (240, 70).
    f.fill_rectangle({220, 60}, {40, 20}, Color{1, 1, 1, 0.5f});
    // The anchor is the canvas's bottom-right corner, and with right and bottom alignment the
    // text's block ends exactly there.
    f.fill_text(CanvasText{.content = "Ag",
                           .position = {f.width(), f.height()},
                           .size = 40,
                           .align_x = text::HorizontalAlign::Right,
                           .align_y = text::VerticalAlign::Bottom});
    return {f.into_geometry()};
  }
};

// A full-size black container is stacked under the content, so every pixel the content leaves
// undrawn reads (0, 0, 0, 255).
Element<M> on_black(Element<M> content) {
  return Stack<M>()
      .push(Container<M>(Space<M>(Length::fill(), Length::fill()))
                .width(Length::fill())
                .height(Length::fill())
                .style(ContainerStyle::filled(Color::black())))
      .push(std::move(content));
}

TEST_F(OffscreenTest, CanvasShapesAndRightBottomAlignedTextByPixels) {
  auto runner = Offscreen<Nothing, M>::create(showing([] { return on_black(canvas<M>(Shapes{})); }),
                                              test_settings(), {300, 200}, 1.0f, context_ptr());
  ASSERT_TRUE(runner) << runner.error();
  gpu::Image img = runner->render();
  // The probes just inside and just outside each shape's edge check that edges fall on whole
  // pixels. For example, (166, 46) is about 23.3 from the circle's centre, outside its radius of
  // 20.
  const Rgba black{0, 0, 0, 255}, red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
      white{255, 255, 255, 255};
  struct Probe {
    float x, y;
    Rgba want;
  } probes[] = {
      {30, 20, red},
      {10, 10, red},
      {49, 29, red},
      {9, 20, black},
      {50, 20, black},
      {60, 20, green},
      {80, 10, green},
      {80, 20, black},
      {150, 30, blue},
      {150, 49, blue},
      {166, 46, black},
      {250, 30, white},
      {230, 9, white},
      {230, 30, black},
      {10, 70, {255, 0, 0, 255}},
      {209, 70, {1, 0, 254, 255}},
      {109, 70, {128, 0, 127, 255}},
      {240, 70, {128, 128, 128, 255}},
  };
  for (const Probe& p : probes) EXPECT_TRUE(near(at(img, p.x, p.y), p.want)) << p.x << "," << p.y;

  // The circle's edge is antialiased: each pixel is covered by how much of it lies inside.
  int edge_pixels = 0;
  for (int y = 5; y < 55; ++y) {
    for (int x = 125; x < 175; ++x) {
      // d is the signed distance from the pixel's centre to the circle's outline, negative inside.
      // The expected coverage is 0.5 - d: 127.5 at d = 0 and 229.5 at d = -0.4. Only pixels within
      // 0.4 of the outline are checked, with a tolerance of 20.
      float d = std::hypot(x + 0.5f - 150, y + 0.5f - 30) - 20;
      if (std::abs(d) > 0.4f) continue;
      ++edge_pixels;
      EXPECT_NEAR(at(img, float(x), float(y))[2], (0.5f - d) * 255, 20) << x << "," << y;
    }
  }
  // The circle's outline is about 126 pixels long, so more than 40 checked pixels shows the loop
  // did not pass vacuously.
  EXPECT_GT(edge_pixels, 40);

  // "Ag" ends at the canvas's right edge and its block stands on the bottom edge.
  Frame frame(runner->session().context(), {300, 200});
  Size block = frame.measure_text("Ag", std::nullopt, 40, 1.3f, text::kUnbounded);
  // The bottom-right quarter of the canvas: the only other drawing there is the black background.
  Ink text = ink(img, black, {150, 100, 150, 100});
  ASSERT_TRUE(text.any());
  EXPECT_GE(text.left, int(300 - block.width) - 1);
  EXPECT_GE(text.top, int(200 - block.height) - 1);
  // The ink's right edge may stop short of the block's edge by up to 8 pixels, which leaves room
  // for the glyph's side bearing.
  EXPECT_GE(text.right, 300 - 8);
  // The ink reaches into the bottom 35% of the block, showing that the block stands on the bottom
  // edge rather than hanging from the top.
  EXPECT_GE(text.bottom, int(200 - 0.35f * block.height));
}

// A frame of 800 x 400 with a red block and a white text, for the scaled area; or the same drawn
// directly at `scale` of that size.
class Poster final : public CanvasProgram<M> {
 public:
  // Scale 1 draws the 800 by 400 design itself. Scale 0.5 draws it directly at half size, for
  // comparison with the Scaled widget's output.
  explicit Poster(float scale = 1) : scale_(scale) {}
  std::vector<Geometry> draw(Context& ctx, Rectangle bounds, Cursor) const override {
    Frame f(ctx, bounds.size());
    // At half size the block spans x 50..149 and y 25..74, which are the whole-pixel edges probed
    // in the test.
    f.fill_rectangle({100 * scale_, 50 * scale_}, {200 * scale_, 100 * scale_}, Color{1, 0, 0, 1});
    f.fill_text(CanvasText{
        .content = "glintmoor", .position = {400 * scale_, 200 * scale_}, .size = 80 * scale_});
    std::vector<Geometry> out;
    out.push_back(f.into_geometry());
    return out;
  }

 private:
  float scale_;
};

// The largest difference of a colour channel between two images inside a region.
int largest_difference(const gpu::Image& a, const gpu::Image& b, Rectangle region) {
  int largest = 0;
  for (int y = int(region.y); y < int(region.y + region.height); ++y) {
    for (int x = int(region.x); x < int(region.x + region.width); ++x) {
      const Rgba p = at(a, float(x), float(y)), q = at(b, float(x), float(y));
      for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(p[c] - q[c]));
    }
  }
  return largest;
}

// The image at half its size, each pixel the mean of the four it covers: a blurred copy.
gpu::Image halved(const gpu::Image& image) {
  // Integer halving drops a trailing odd row or column.
  gpu::Image half{image.width / 2, image.height / 2, {}};
  half.rgba.resize(std::size_t(half.width) * half.height * 4);
  for (unsigned y = 0; y < half.height; ++y) {
    for (unsigned x = 0; x < half.width; ++x) {
      for (unsigned c = 0; c < 4; ++c) {
        int sum = 0;
        for (unsigned dy = 0; dy < 2; ++dy)
          for (unsigned dx = 0; dx < 2; ++dx)
            sum += image.rgba[((2 * y + dy) * image.width + 2 * x + dx) * 4 + c];
        // Adding 2 before dividing rounds the mean to nearest. For example, 255, 255, 0 and 0 give
        // 512 / 4 = 128.
        half.rgba[(y * half.width + x) * 4 + c] = std::uint8_t((sum + 2) / 4);
      }
    }
  }
  return half;
}

TEST_F(OffscreenTest, AScaledAreaShowsItsContentAtTheScaleAndSharp) {
  // Renders one frame of the view at the given window size and scale 1.
  auto show = [&](Size window, std::function<Element<M>()> view) {
    auto runner = Offscreen<Nothing, M>::create(showing(std::move(view)), test_settings(), window,
                                                1.0f, context_ptr());
    EXPECT_TRUE(runner) << runner.error();
    return runner->render();
  };
  // Scaled lays its content out at 800 by 400 and fits it to the window, so the 400 by 200 window
  // shows it at half size.
  const auto scaled = [] { return on_black(Scaled<M>(canvas<M>(Poster{}), {800, 400})); };
  const gpu::Image full = show({800, 400}, scaled);
  const gpu::Image half = show({400, 200}, scaled);
  const gpu::Image drawn_at_half =
      show({400, 200}, [] { return on_black(canvas<M>(Poster{0.5f})); });
  const Rgba black{0, 0, 0, 255}, red{255, 0, 0, 255};
  // The block's edges fall on whole pixels at both sizes.
  EXPECT_TRUE(near(at(half, 50, 25), red));
  EXPECT_TRUE(near(at(half, 149, 74), red));
  EXPECT_TRUE(near(at(half, 49, 25), black));
  EXPECT_TRUE(near(at(half, 150, 74), black));
  // The text stands at half the place and half the size, and is drawn from glyphs of its shown
  // size: it is the text drawn at half the size, not a blurred copy of the full frame's.
  const Ink big = ink(full, black, {380, 180, 420, 220});
  const Ink small = ink(half, black, {190, 90, 210, 110});
  ASSERT_TRUE(big.any());
  ASSERT_TRUE(small.any());
  // Each edge of the small text's ink must lie within 1.5 pixels of half the big text's edge.
  EXPECT_NEAR(small.left, big.left / 2.0f, 1.5f);
  EXPECT_NEAR(small.top, big.top / 2.0f, 1.5f);
  EXPECT_NEAR(small.right, big.right / 2.0f, 1.5f);
  EXPECT_NEAR(small.bottom, big.bottom / 2.0f, 1.5f);
  // The comparison region is the small text's ink extent, widened by 2 pixels on each side, with
  // the width and height also covering the inclusive right and bottom pixels.
  const Rectangle text{float(small.left - 2), float(small.top - 2),
                       float(small.right - small.left + 5), float(small.bottom - small.top + 5)};
  // A channel difference of at most 8 allows small rasterisation differences between two
  // renderings of the same glyphs at the same size.
  EXPECT_LE(largest_difference(half, drawn_at_half, text), 8);
  // The comparison tells a blurred copy apart.
  EXPECT_GT(largest_difference(halved(full), drawn_at_half, text), 40);
}

TEST_F(OffscreenTest, AnSrgbFrameShowsTheSameSolidColours) {
  auto view = [] {
    return Element<M>(Stack<M>()
                          .push(Container<M>(Space<M>(Length::fill(), Length::fill()))
                                    .width(Length::fill())
                                    .height(Length::fill())
                                    .style(ContainerStyle::dark()))
                          .push(canvas<M>(Shapes{})));
  };
  // The session is created for an sRGB format and draws into a target of that same format, instead
  // of through the Offscreen runner.
  auto created = Session<Nothing, M>::create(showing(view), test_settings(), {300, 200}, 1.0f,
                                             context_ptr(), WGPUTextureFormat::RGBA8UnormSrgb);
  ASSERT_TRUE(created) << created.error();
  gpu::OffscreenTarget target =
      gpu::create_offscreen_target(context(), 300, 200, WGPUTextureFormat::RGBA8UnormSrgb);
  created.value()->draw(target.view.get(), 300, 200);
  gpu::Image img = gpu::read_texture(context(), target.texture.get());
  // The solid colours read back within 1 of the values the linear format gives in the tests above:
  // the dark background at the bottom-left corner, then the red and blue shapes.
  EXPECT_TRUE(near(at(img, 2, 198), {17, 17, 17, 255}, 1));
  EXPECT_TRUE(near(at(img, 30, 20), {255, 0, 0, 255}, 1));
  EXPECT_TRUE(near(at(img, 150, 30), {0, 0, 255, 255}, 1));
}

// A paragraph wrapped at a width on a canvas; its ink must fill exactly the measured height.
class Paragraph final : public CanvasProgram<M> {
 public:
  // The width is the wrap width passed as max_width. The test also passes 0.
  explicit Paragraph(float width) : width_(width) {}
  std::vector<Geometry> draw(Context& ctx, Rectangle bounds, Cursor) const override {
    Frame f(ctx, bounds.size());
    f.fill_text(
        CanvasText{.content = kText, .position = {10, 10}, .size = 16, .max_width = width_});
    return {f.into_geometry()};
  }
  // Static, so the test measures exactly the string the canvas draws.
  static constexpr const char* kText =
      "the quick brown fox jumps over the lazy dog while seven ferrets watch";

 private:
  float width_;
};

TEST_F(OffscreenTest, WrappedTextFillsExactlyTheMeasuredHeight) {
  for (float width : {400.0f, 150.0f, 60.0f, 0.0f}) {
    auto runner = Offscreen<Nothing, M>::create(
        showing([width] { return on_black(canvas<M>(Paragraph(width))); }), test_settings(),
        {500, 400}, 1.0f, context_ptr());
    ASSERT_TRUE(runner) << runner.error();
    gpu::Image img = runner->render();
    Frame frame(runner->session().context(), {500, 400});
    // The line height factor of 1.3 matches the measurement used for the drawn text. For example,
    // three lines at 16 * 1.3 = 20.8 give a height of 62.4, so the ink's bottom must lie after 51
    // and no later than 72.
    const float h = frame.measure_text_height(Paragraph::kText, std::nullopt, 16, 1.3f, width);
    const float line = 16 * 1.3f;
    Ink box = ink(img, {0, 0, 0, 255}, {0, 0, 500, 400});
    ASSERT_TRUE(box.any()) << width;
    EXPECT_GE(box.top, 10) << width;
    EXPECT_LE(box.bottom, int(10 + h)) << width;
    // The last measured line holds ink: the drawing wrapped into as many lines as measured.
    EXPECT_GT(box.bottom, int(10 + h - line)) << width;
    // The right edge is checked only for widths of 60 and above. Width 0 is exercised for height
    // only.
    if (width >= 60) {
      EXPECT_LE(box.right, int(10 + width)) << width;
    }
  }
}

// A shader primitive that fills its clip rectangle green with its own pass, keeping one pipeline
// in the renderer's storage.
struct GreenPipeline {
  // The pipeline is stored together with its shader module, in the renderer's storage, so both
  // persist across frames.
  gpu::ShaderModule module;
  gpu::RenderPipeline pipeline;
};
// Records the order of the prepare and render calls, how many pipelines were built, and every clip
// handed to render.
struct Log {
  std::vector<std::string> calls;
  int pipelines_created = 0;
  std::vector<ClipBounds> clips;
};
// One instance is made per frame by GreenProgram. Only the first prepare builds a pipeline,
// because later frames find it already in storage.
class Green final : public ShaderPrimitive {
 public:
  explicit Green(Log* log) : log_(log) {}
  void prepare(const PrepareInput& in) override {
    log_->calls.push_back("prepare");
    if (in.storage.has<GreenPipeline>()) return;
    ++log_->pipelines_created;
    // The three vertices form one triangle covering all of clip space, and the fragment stage
    // writes opaque green. Together with the viewport set in render, this fills exactly the clip
    // rectangle.
    auto module = gpu::testing::compile_or_fail(in.gpu, R"(
      @vertex fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4f {
        let p = array(vec2f(-1.0, -1.0), vec2f(3.0, -1.0), vec2f(-1.0, 3.0));
        return vec4f(p[i], 0.0, 1.0);
      }
      @fragment fn fs_main() -> @location(0) vec4f { return vec4f(0.0, 1.0, 0.0, 1.0); })");
    // The colour target takes the renderer's format, so the pipeline matches whatever target the
    // session draws into.
    WGPUColorTargetState target{.format = in.format};
    WGPUFragmentState fragment{.module = module.get(),
                               .entryPoint = gpu::to_wgpu("fs_main"),
                               .targetCount = 1,
                               .targets = &target};
    WGPURenderPipelineDescriptor d{
        .label = gpu::to_wgpu("Green Render Pipeline"),
        .vertex = {.module = module.get(), .entryPoint = gpu::to_wgpu("vs_main")},
        .primitive = {.topology = WGPUPrimitiveTopology::TriangleList},
        .multisample = {},
        .fragment = &fragment};
    gpu::RenderPipeline pipeline(wgpuDeviceCreateRenderPipeline(in.device, &d));
    in.storage.store(GreenPipeline{std::move(module), std::move(pipeline)});
  }
  // Render runs after prepare in each frame, and the pipeline it reads from storage is the one
  // prepare ensured exists.
  void render(const RenderInput& in) override {
    log_->calls.push_back("render");
    log_->clips.push_back(in.clip);
    WGPURenderPassColorAttachment a{
        .view = in.target, .loadOp = WGPULoadOp::Load, .storeOp = WGPUStoreOp::Store};
    WGPURenderPassDescriptor d{.colorAttachmentCount = 1, .colorAttachments = &a};
    gpu::RenderPassEncoder pass(wgpuCommandEncoderBeginRenderPass(in.encoder, &d));
    wgpuRenderPassEncoderSetPipeline(pass.get(), in.storage.get<GreenPipeline>().pipeline.get());
    // The viewport is the clip in physical pixels, which confines the full-screen triangle to the
    // widget's area.
    wgpuRenderPassEncoderSetViewport(pass.get(), float(in.clip.x), float(in.clip.y),
                                     float(in.clip.width), float(in.clip.height), 0, 1);
    wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
    wgpuRenderPassEncoderEnd(pass.get());
  }

 private:
  Log* log_;
};
// Returns a new primitive on every draw, all sharing one log, so the log sees every frame's calls.
class GreenProgram final : public ShaderProgram<M> {
 public:
  explicit GreenProgram(Log* log) : log_(log) {}
  std::shared_ptr<ShaderPrimitive> draw(Cursor, Rectangle) const override {
    return std::make_shared<Green>(log_);
  }

 private:
  Log* log_;
};
// The blue square at (60, 60), 20 by 20 logical pixels, overlaps the shader's area and is stacked
// above it.
class BlueSquare final : public CanvasProgram<M> {
 public:
  std::vector<Geometry> draw(Context& ctx, Rectangle bounds, Cursor) const override {
    Frame f(ctx, bounds.size());
    f.fill_rectangle({60, 60}, {20, 20}, Color{0, 0, 1, 1});
    return {f.into_geometry()};
  }
};

TEST_F(OffscreenTest, ShaderWidgetPassesLandBetweenTheLayersBelowAndAbove) {
  Log log;
  auto view = [&log] {
    // Three layers: red underneath, the 100 by 100 shader offset by 50 on two sides, and the
    // canvas with the blue square on top.
    return Element<M>(Stack<M>()
                          .push(Container<M>(Space<M>(Length::fill(), Length::fill()))
                                    .width(Length::fill())
                                    .height(Length::fill())
                                    .style(ContainerStyle::filled(Color{1, 0, 0, 1})))
                          .push(Container<M>(shader<M>(GreenProgram(&log))
                                                 .width(Length::fixed(100))
                                                 .height(Length::fixed(100)))
                                    .padding({50, 0, 0, 50}))
                          .push(canvas<M>(BlueSquare{})));
  };
  // At scale factor 2 the widget's clip is in physical pixels.
  auto runner = Offscreen<Nothing, M>::create(showing(view), test_settings(), {200, 200}, 2.0f,
                                              context_ptr());
  ASSERT_TRUE(runner) << runner.error();
  // Two frames are rendered so the log shows a second prepare that reuses the stored pipeline.
  runner->render();
  gpu::Image img = runner->render();
  // 200 logical pixels at scale 2 give a 400-pixel-wide image.
  ASSERT_EQ(img.width, 400u);
  const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
  EXPECT_TRUE(near(at(img, 20, 20), red));
  EXPECT_TRUE(near(at(img, 99, 200), red));
  // The green area spans physical pixels 100..299, which is twice the logical 50..149, so columns
  // 99 and 300 are still red.
  EXPECT_TRUE(near(at(img, 100, 200), green));
  EXPECT_TRUE(near(at(img, 299, 200), green));
  EXPECT_TRUE(near(at(img, 300, 200), red));
  // The blue square covers physical 120..159 and is drawn over the green. At (170, 170) the green
  // shows again.
  EXPECT_TRUE(near(at(img, 140, 140), blue));
  EXPECT_TRUE(near(at(img, 170, 170), green));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"prepare", "render", "prepare", "render"}));
  // A second pipeline is never built: the second frame's prepare finds the first one in storage.
  EXPECT_EQ(log.pipelines_created, 1);
  // The clip is in physical pixels: the logical box (50, 50, 100, 100) doubled.
  EXPECT_EQ(log.clips.back(), (ClipBounds{100, 100, 200, 200}));
}

TEST_F(OffscreenTest, SteadyFramesAllocateNoGpuResources) {
  auto runner = Offscreen<Nothing, M>::create(showing(title_screen), test_settings(), {800, 600},
                                              1.0f, context_ptr());
  ASSERT_TRUE(runner) << runner.error();
  runner->render();
  // Only the first frame's allocations are counted as the baseline. The next three renders of the
  // unchanged view must not raise the counter.
  const uint32_t after_first = runner->session().renderer().gpu_allocations();
  for (int i = 0; i < 3; ++i) runner->render();
  EXPECT_EQ(runner->session().renderer().gpu_allocations(), after_first);
}

TEST_F(OffscreenTest, TextEditorColoursWgslTokensWithTheSchemeAndItsAlpha) {
  struct Case {
    const char* source;
    float alpha;
    Color colour;  // the colour fully covered glyph pixels get
  } cases[] = {
      {"fn", 1.0f, Color::from_rgb8(0xb4, 0x8e, 0xad)},
      {"fn", 0.5f, Color::from_rgb8(0xb4, 0x8e, 0xad, 0.5f)},
      {"1.5", 1.0f, Color::from_rgb8(0xd0, 0x87, 0x70)},
      {"vec4f", 1.0f, Color::from_rgb8(0xeb, 0xcb, 0x8b)},
      {"abc", 0.5f, Color{1, 1, 1, 0.5f}},  // plain text keeps the style's text colour
  };
  for (const Case& c : cases) {
    auto view = [&c] {
      return Element<M>(TextEditor<M>(EditorContent(c.source))
                            .size(48)
                            .highlight("wgsl", HighlightTheme::Base16OceanDark, c.alpha)
                            .style([&c](const Theme&, EditorStatus) {
                              // The fifth field, the text colour, carries the case's alpha. The
                              // abc case expects plain tokens to keep it. The other highlighted
                              // tokens use the scheme's colour with the alpha passed to highlight.
                              return EditorStyle{Color::black(),          0,
                                                 Color::transparent(),    0,
                                                 Color{1, 1, 1, c.alpha}, Color{0, 0, 1, 1}};
                            }));
    };
    auto runner = Offscreen<Nothing, M>::create(showing(view), test_settings(), {200, 80}, 1.0f,
                                                context_ptr());
    ASSERT_TRUE(runner) << runner.error();
    gpu::Image img = runner->render();
    Rgba brightest{0, 0, 0, 0};
    // Starting the sum at -1 guarantees that the first pixel is taken as the brightest.
    int sum = -1;
    for (uint32_t y = 0; y < img.height; ++y)
      for (uint32_t x = 0; x < img.width; ++x) {
        Rgba p = at(img, float(x), float(y));
        // The brightest pixel by summed channels is taken to be a fully covered glyph pixel.
        if (p[0] + p[1] + p[2] > sum) sum = p[0] + p[1] + p[2], brightest = p;
      }
    // The expected colour is blended over the black editor background. For example, white at 0.5
    // alpha becomes 128 per channel.
    EXPECT_TRUE(near(brightest, to_rgba(over(c.colour, Color::black())), 6)) << c.source;
  }
}

// An application that records the messages its subscription and widgets send.
struct Heard {
  std::vector<std::string> messages;
};
using Said = std::string;
// Boot finishes with a done task, so "booted" is the first message the update hears. Every later
// message is appended to the state in arrival order.
Application<Heard, Said> listener() {
  Application<Heard, Said> app;
  app.name = "listener";
  app.boot = [](Gpu) { return std::pair{Heard{}, Task<Said>::done("booted")}; };
  app.update = [](Heard& h, Said m) {
    h.messages.push_back(m);
    return Task<Said>::none();
  };
  app.view = [](const Heard&) {
    return Element<Said>(Container<Said>(Button<Said>("ok").on_press("pressed"))
                             .width(Length::fill())
                             .height(Length::fill())
                             .center());
  };
  app.subscription = [](const Heard&) {
    return Subscription<Said>::batch({
        Subscription<Said>::frames([](Instant) { return Said("frame"); }),
        Subscription<Said>::key_presses([](const KeyPressed& k) -> std::optional<Said> {
          // F11 is matched first. Other named keys, such as Shift, fall through to nullopt and
          // send nothing. Unnamed keys report their text, with " again" added for repeats.
          if (k.key.is(NamedKey::F11)) return Said("F11");
          if (!k.key.named) return "key " + k.text + (k.repeat ? " again" : "");
          return std::nullopt;
        }),
        Subscription<Said>::resizes([](Size s) {
          return "resized " + std::to_string(int(s.width)) + "x" + std::to_string(int(s.height));
        }),
    });
  };
  return app;
}

TEST_F(OffscreenTest, SessionFeedsKeysFramesResizesAndWidgetsToTheUpdateInOrder) {
  Settings settings = test_settings();
  auto created = Session<Heard, Said>::create(listener(), settings, {300, 200}, 1.0f, context_ptr(),
                                              WGPUTextureFormat::RGBA8Unorm);
  ASSERT_TRUE(created) << created.error();
  auto& s = *created.value();
  // The first process delivers the boot message and the initial size before any of the events
  // below.
  s.process();
  s.on_event(KeyPressed{Key::of(NamedKey::F11), "", {}, false});
  s.on_event(KeyPressed{Key::of("q"), "q", {}, false});
  s.on_event(KeyPressed{Key::of("q"), "q", {}, true});
  // The release and the Shift press add nothing to the expected list: the subscription only maps
  // presses of unnamed keys or F11.
  s.on_event(KeyReleased{Key::of("q"), {}});
  s.on_event(KeyPressed{Key::of(NamedKey::Shift), "", {}, false});
  s.on_frame(Instant{});
  s.on_resize({640, 480}, 1.0f);
  // The resize to 640 by 480 must be processed before the click, so the button is laid out at its
  // new centre.
  s.process();
  // The button is centred in the new size; a click on it is a widget message.
  const Point centre{320, 240};
  s.on_event(CursorMoved{centre});
  s.on_event(ButtonPressed{MouseButton::Left});
  s.on_event(ButtonReleased{MouseButton::Left});
  s.process();
  // The size the session started at is heard first, before any event or frame.
  EXPECT_EQ(s.state().messages,
            (std::vector<std::string>{"booted", "resized 300x200", "F11", "key q", "key q again",
                                      "frame", "resized 640x480", "pressed"}));
  // The cursor is still over the button after the click, so the session reports the pointer shape.
  EXPECT_EQ(s.mouse_interaction(), CursorShape::Pointer);
}

// The context is made by the program, handed to the session and kept by the state from boot;
// after the program has let go of it the session still draws on it, and it goes with the last of
// them.
struct KeepsContext {
  // The state holds the context it was booted with, which is one of the owners the test watches.
  Gpu gpu;
};
TEST_F(OffscreenTest, TheSessionAndTheBootedStateKeepTheContextAliveUntilTheyGo) {
  auto made = gpu::Context::create({.backend = gpu::testing::backend_pin()});
  ASSERT_TRUE(made) << made.error();
  Gpu gpu = std::move(made).value();
  // The weak pointer watches the context without keeping it alive, so expired() shows when its
  // last owner has gone.
  std::weak_ptr<const gpu::Context> watch = gpu;
  Application<KeepsContext, M> app;
  app.name = "keeps";
  app.boot = [](Gpu given) { return std::pair{KeepsContext{std::move(given)}, Task<M>::none()}; };
  app.update = [](KeepsContext&, M) { return Task<M>::none(); };
  app.view = [](const KeepsContext&) { return Element<M>(Space<M>()); };
  {
    auto runner =
        Offscreen<KeepsContext, M>::create(std::move(app), test_settings(), {40, 30}, 1.0f, gpu);
    ASSERT_TRUE(runner) << runner.error();
    EXPECT_EQ(runner->state().gpu, gpu);
    // After the test's own owner is dropped, the runner and the booted state still hold the
    // context.
    gpu.reset();
    ASSERT_FALSE(watch.expired());
    gpu::Image img = runner->render();
    // The view is only a Space, so the frame shows just the dark theme's background colour.
    EXPECT_TRUE(near(at(img, 20, 15), to_rgba(Theme::dark().palette.background), 1));
    // The context's count of uncaptured GPU errors shows the frame drew without errors after the
    // test let go of the context.
    EXPECT_EQ(watch.lock()->uncaptured_error_count(), 0u);
  }
  // Leaving the scope destroys the runner and its state, the context's last owners here.
  EXPECT_TRUE(watch.expired());
}

// Ending a session while file jobs are queued behind running ones: the queued save still writes
// its file, and the application state is destroyed only after every worker has ended.
struct Ending {
  // The gate holds blocking jobs inside their work until it is passed.
  testing::Gate held;
  std::latch running{2};  // the session's blocking pool has two workers
  // Atomic, because the blocking workers increment it from their own threads.
  std::atomic<int> jobs_ended{0};
  // -1 until the witness's destructor records how many jobs had ended by then.
  int ended_when_state_destroyed = -1;
  std::filesystem::path file;
};
struct EndingWitness {
  explicit EndingWitness(Ending* e) : ending(e) {}
  Ending* ending;
  // Runs when the application state is destroyed and records jobs_ended at that moment, which the
  // test expects to be 3.
  ~EndingWitness() { ending->ended_when_state_destroyed = ending->jobs_ended; }
};
struct EndingState {
  std::unique_ptr<EndingWitness> witness;
};

TEST_F(OffscreenTest, EndingASessionFinishesQueuedFileJobsBeforeTheStateGoes) {
  Ending ending;
  ending.file = std::filesystem::path(::testing::TempDir()) / "glint-session-ending.txt";
  // Removes any leftover file first, so the content check proves that this run wrote it.
  std::filesystem::remove(ending.file);
  Application<EndingState, M> app;
  app.name = "ending";
  app.boot = [&](Gpu) {
    return std::pair{EndingState{std::make_unique<EndingWitness>(&ending)}, Task<M>::none()};
  };
  app.update = [&](EndingState&, M m) {
    if (m == 0) {
      // Each job started for message 0 counts down the latch, waits at the gate, and then returns
      // 1, which the update ignores.
      return Task<M>::blocking([&] {
        ending.running.count_down();
        ending.held.pass();
        ++ending.jobs_ended;
        return 1;
      });
    }
    if (m == 2) {
      return Task<M>::blocking([&] {
        // The save job, queued behind the two held jobs; it returns 3, which the update also
        // ignores.
        std::ofstream(ending.file) << "saved";
        ++ending.jobs_ended;
        return 3;
      });
    }
    return Task<M>::none();
  };
  app.view = [](const EndingState&) { return Element<M>(Space<M>()); };
  auto created = Session<EndingState, M>::create(std::move(app), test_settings(), {100, 100}, 1.0f,
                                                 context_ptr(), WGPUTextureFormat::RGBA8Unorm);
  ASSERT_TRUE(created) << created.error();
  std::unique_ptr<Session<EndingState, M>> session = std::move(created).value();
  // Two 0 messages occupy both blocking workers, so the save started by message 2 waits in the
  // queue.
  for (M m : {0, 0, 2}) session->runtime().push(m);
  session->process();
  // Both blocking workers are held: the save waits in the queue.
  ending.running.wait();
  // The session is reset through end_while_held while the gate still holds both workers.
  testing::end_while_held(session->executor(), ending.held, [&] { session.reset(); });

  // All three jobs, including the queued save, ended before the state's destructor ran.
  EXPECT_EQ(ending.ended_when_state_destroyed, 3);
  std::ifstream in(ending.file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "saved");
  std::filesystem::remove(ending.file);
}

TEST_F(OffscreenTest, TextEditorSelectsTheDraggedRangeInTheSelectionColour) {
  auto view = [] {
    return Element<M>(TextEditor<M>(EditorContent("let a = 1;\nlet b = 2;"))
                          .size(20)
                          .style([](const Theme&, EditorStatus) {
                            return EditorStyle{Color::black(),       0,
                                               Color::transparent(), 0,
                                               Color::white(),       Color{0, 0, 1, 1}};
                          }));
  };
  auto runner = Offscreen<Nothing, M>::create(showing(view), test_settings(), {300, 100}, 1.0f,
                                              context_ptr());
  ASSERT_TRUE(runner) << runner.error();
  auto& s = runner->session();
  // Inconsolata advances 10 pixels per character at size 20; the text starts at the padding of 5.
  s.on_event(CursorMoved{{5 + 4 * 10 + 1, 5 + 10}});
  s.on_event(ButtonPressed{MouseButton::Left});
  // 26 pixels down, the line height at size 20, puts the drag's end in column 7 of the second
  // line.
  s.on_event(CursorMoved{{5 + 7 * 10 + 1, 5 + 26 + 10}});
  s.on_event(ButtonReleased{MouseButton::Left});
  gpu::Image img = runner->render();
  const Rgba blue{0, 0, 255, 255}, black{0, 0, 0, 255};
  // First line: selected from "a" (column 4) to its end; second line: up to "=" (column 7).
  EXPECT_TRUE(near(at(img, 5 + 4 * 10 + 1, 7), blue));
  // The middle of column 3, before the selection's start, stays black.
  EXPECT_TRUE(near(at(img, 5 + 3 * 10 + 5, 7), black));
  EXPECT_TRUE(near(at(img, 5 + 1 * 10 + 5, 5 + 26 + 2), blue));
  // The selection ends before column 7, so the middle of that column stays unselected.
  EXPECT_TRUE(near(at(img, 5 + 7 * 10 + 5, 5 + 26 + 2), black));
  EXPECT_EQ(s.mouse_interaction(), CursorShape::Text);
}

}  // namespace
}  // namespace glint::ui
