#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/run.hpp"
#include "platform/ui/widgets/button.hpp"
#include "platform/ui/widgets/container.hpp"
#include "platform/ui/widgets/flex.hpp"
#include "platform/ui/widgets/text.hpp"
#include "test_fonts.hpp"

namespace glint::ui {
namespace {

enum class Msg { Tick, Pressed };

struct Counter {
  int ticks = 0;
};

Application<Counter, Msg> smoke_app() {
  Application<Counter, Msg> app;
  app.name = "smoke";
  app.boot = [] { return std::pair{Counter{}, Task<Msg>::none()}; };
  app.update = [](Counter& c, Msg m) {
    if (m != Msg::Tick) return Task<Msg>::none();
    ++c.ticks;
    if (c.ticks == 5) return Task<Msg>::set_window_mode(WindowMode::Windowed);
    if (c.ticks == 20) return Task<Msg>::set_window_mode(WindowMode::Fullscreen);
    return Task<Msg>::none();
  };
  app.view = [](const Counter& c) {
    return Element<Msg>(Container<Msg>(Column<Msg>()
                                           .push(Text<Msg>("frame " + std::to_string(c.ticks)))
                                           .push(Button<Msg>("quit").on_press(Msg::Pressed))
                                           .align_items(Alignment::Center))
                            .width(Length::fill())
                            .height(Length::fill())
                            .center()
                            .style(ContainerStyle::dark()));
  };
  app.subscription = [](const Counter&) {
    return Subscription<Msg>::frames([](Instant) { return Msg::Tick; });
  };
  return app;
}

Settings smoke_settings() {
  Settings s;
  s.id = "glint-smoke";
  s.fonts = testing::fonts();
  s.default_font = testing::light_font();
  s.default_text_size = 24;
  return s;
}

TEST(Window, OpensDrawsTogglesFullscreenAndEndsOnACloseRequest) {
  gpu::prepare_headless_environment();  // a private XDG_RUNTIME_DIR for EGL
  WindowSettings ws;
  ws.size = {640, 480};
  ws.fullscreen = true;
  std::vector<WindowMode> modes;
  std::vector<Size> sizes;
  std::string title;
  auto result = run(smoke_app(), smoke_settings(), ws, [&](Window& w, uint64_t frame) {
    modes.push_back(w.mode());
    sizes.push_back(w.logical_size());
    title = w.title();
    if (frame == 40) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  });
  ASSERT_TRUE(result) << result.error();
  ASSERT_GE(modes.size(), 41u);
  // The close request ends the loop within a frame or two.
  EXPECT_LE(modes.size(), 43u);
  EXPECT_EQ(title, "Smoke - Glint");
  EXPECT_EQ(modes.front(), WindowMode::Fullscreen);
  // Tick 5 asked for windowed mode, tick 20 for fullscreen again.
  EXPECT_EQ(modes[10], WindowMode::Windowed);
  EXPECT_EQ(sizes[15], (Size{640, 480}));
  EXPECT_EQ(modes.back(), WindowMode::Fullscreen);
}

TEST(Window, WithoutADisplayTheRunnerReturnsAnError) {
  const char* display = std::getenv("DISPLAY");
  std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  auto result = run(smoke_app(), smoke_settings(), WindowSettings{});
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
  ASSERT_FALSE(result);
  EXPECT_FALSE(result.error().empty());
}

}  // namespace
}  // namespace glint::ui
