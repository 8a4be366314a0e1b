// The intro as the view stacks it: the intro shader widget with the narration canvas on top,
// drawn by the toolkit into an sRGB frame of 960 x 540 as the window shows it. With
// GLINT_SCREENSHOT_DIR set the frames are written there as intro-04s.png, intro-10s.png and
// intro-20s.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "intro/intro_program.hpp"
#include "intro/narration_canvas.hpp"
#include "intro_frame.hpp"
#include "platform/gpu/gpu_fixture.hpp"
#include "platform/ui/session.hpp"
#include "platform/ui/test_fonts.hpp"
#include "platform/ui/widgets/stack.hpp"
#include "scene/timed_text_overlay.hpp"

namespace glint::intro {
namespace {

struct NoMessage {};

// The narration is laid out for a 1920 x 1080 view; the pictures show that layout at half scale.
constexpr float logical_width = 1920, logical_height = 1080, scale = 0.5f;
constexpr std::uint32_t width = 960, height = 540;

ui::Application<Duration, NoMessage> intro_app(Duration time) {
  ui::Application<Duration, NoMessage> app;
  app.name = "intro";
  app.boot = [time](std::shared_ptr<const gpu::Context>) {
    return std::pair{time, ui::Task<NoMessage>::none()};
  };
  app.update = [](Duration&, NoMessage) { return ui::Task<NoMessage>::none(); };
  app.view = [](const Duration& t) {
    ui::Stack<NoMessage> stack;
    stack.push(ui::shader<NoMessage>(IntroProgram<NoMessage>(t, testing::bind_positions())));
    stack.push(ui::canvas<NoMessage>(NarrationCanvas<NoMessage>(t)));
    return ui::Element<NoMessage>(std::move(stack));
  };
  return app;
}

// How many pixels of a region (picture pixels) pass a test.
template <class Test>
int count(const gpu::Image& image, int x0, int y0, int x1, int y1, Test test) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (test(image.pixel(std::uint32_t(x), std::uint32_t(y)))) ++n;
  return n;
}

// The narration's white, antialiased: bright and neutral, unlike the copper highlights.
bool white(const testing::Rgba& p) {
  return p[0] > 150 && p[1] > 150 && p[2] > 150 && std::abs(int(p[0]) - int(p[2])) < 30;
}
// The character's colours: far from the copper of the tubes.
bool character(const testing::Rgba& p) { return std::max(p[1], p[2]) > p[0] + 40 || p[2] > 200; }

class IntroScreens : public gpu::testing::GpuTest {
 protected:
  gpu::Image render(Duration time) {
    ui::Settings settings;
    settings.id = "intro-test";
    settings.fonts = ui::testing::fonts();
    settings.default_font = scene::light_font();
    auto session = ui::Session<Duration, NoMessage>::create(intro_app(time), settings,
                                                            {logical_width, logical_height}, scale,
                                                            context_ptr(), testing::frame_format);
    EXPECT_TRUE(session) << session.error();
    if (!session) return {};
    gpu::OffscreenTarget target = gpu::create_offscreen_target(
        context(), width, height, testing::frame_format, "Intro Screen");
    (*session)->process();
    (*session)->draw(target.view.get(), width, height);
    return gpu::read_texture(context(), target.texture.get());
  }

  void save(const gpu::Image& image, const char* name) {
    if (const char* dir = std::getenv("GLINT_SCREENSHOT_DIR")) {
      ASSERT_TRUE(gpu::write_png(std::string(dir) + "/" + name, image));
    }
  }
};

TEST_F(IntroScreens, FourSeconds) {
  const gpu::Image image = render(Duration::from_secs(4));
  ASSERT_EQ(image.width, width);
  save(image, "intro-04s.png");
  // The first line, fully typed in white at (0.1 W, 0.2 H) of the 1920 x 1080 layout, over the
  // tubes (an equal strip without text shows next to no white); the character is being born at
  // the centre, half hidden behind them.
  EXPECT_GT(count(image, 96, 108, 700, 130, white), 600);
  EXPECT_LT(count(image, 96, 400, 700, 422, white), 60);
  EXPECT_GT(count(image, 360, 200, 560, 330, character), 500);
}

TEST_F(IntroScreens, TenSeconds) {
  const gpu::Image image = render(Duration::from_secs(10));
  ASSERT_EQ(image.width, width);
  save(image, "intro-10s.png");
  // The question in white under the grown character, the name fading in below it.
  EXPECT_GT(count(image, 288, 331, 560, 352, white), 250);
  EXPECT_GT(count(image, 400, 190, 560, 280, character), 3000);
}

TEST_F(IntroScreens, TwentySeconds) {
  const gpu::Image image = render(Duration::from_secs(20));
  ASSERT_EQ(image.width, width);
  save(image, "intro-20s.png");
  // The product name typed large at (0.2 W, 0.7 H); the grown character turned upright at the
  // right edge.
  EXPECT_GT(count(image, 192, 390, 500, 440, white), 900);
  EXPECT_GT(count(image, 760, 0, 960, 540, character), 25000);
}

}  // namespace
}  // namespace glint::intro
