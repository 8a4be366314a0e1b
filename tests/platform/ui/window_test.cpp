#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/gpu/headless_environment.hpp"
#include "platform/ui/run.hpp"
#include "smoke_app.hpp"
#include "x_resize.hpp"

namespace glint::ui {
namespace {

using testing::Counter;
using testing::Msg;
using testing::request_close;
using testing::smoke_app;
using testing::smoke_settings;
using testing::Watchdog;

TEST(Window, OpensDrawsTogglesFullscreenAndEndsOnACloseRequest) {
  gpu::testing::prepare_headless_environment();  // a private XDG_RUNTIME_DIR for EGL
  WindowSettings ws;
  ws.size = {640, 480};
  ws.fullscreen = true;
  // Frames are matched to the update that came before them, not counted: a frame that could not
  // be drawn still has its tick.
  int ticks = 0;
  Application<Counter, Msg> app = smoke_app();
  app.update = [&ticks, inner = app.update](Counter& c, Msg m) {
    Task<Msg> task = inner(c, m);
    ticks = c.ticks;
    return task;
  };
  struct Seen {
    int tick;
    WindowMode mode;
    Size size;
  };
  std::vector<Seen> seen;
  std::string title;
  std::size_t frames_at_close = 0;
  Watchdog watchdog(std::chrono::seconds(30));
  auto result = run(app, smoke_settings(), ws, [&](Window& w, uint64_t) {
    seen.push_back({ticks, w.mode(), w.logical_size()});
    title = w.title();
    if (ticks >= 40 && frames_at_close == 0) {
      frames_at_close = seen.size();
      request_close();
    }
  });
  ASSERT_TRUE(result) << result.error();
  ASSERT_NE(frames_at_close, 0u) << "the runner stopped drawing after " << seen.size() << " frames";
  // The close request ends the loop within a frame or two.
  EXPECT_LE(seen.size(), frames_at_close + 2);
  EXPECT_EQ(title, "Smoke - Glint");
  // Tick 5 asked for windowed mode, tick 20 for fullscreen again; leaving fullscreen gave the
  // window back its windowed size.
  const Seen* last_windowed = nullptr;
  for (const Seen& f : seen) {
    const WindowMode want =
        f.tick >= 5 && f.tick < 20 ? WindowMode::Windowed : WindowMode::Fullscreen;
    EXPECT_EQ(f.mode, want) << "at tick " << f.tick;
    if (f.tick >= 5 && f.tick < 20) last_windowed = &f;
  }
  ASSERT_NE(last_windowed, nullptr);
  EXPECT_EQ(last_windowed->size, (Size{640, 480}));
}

// The window is resized from outside, as a window manager would, through sizes from one pixel to
// larger than the screen; every size must be reported to the application and drawn.
TEST(Window, ResizingToAnySizeKeepsDrawingAndReportsEverySize) {
  gpu::testing::prepare_headless_environment();
  std::vector<Size> reported;
  Application<Counter, Msg> app = smoke_app();
  app.name = "resize";
  app.update = [](Counter&, Msg) { return Task<Msg>::none(); };
  app.subscription = [&reported](const Counter&) {
    return Subscription<Msg>::batch({Subscription<Msg>::frames([](Instant) { return Msg::Tick; }),
                                     Subscription<Msg>::resizes([&reported](Size s) {
                                       reported.push_back(s);
                                       return Msg::Tick;
                                     })});
  };
  const std::vector<Size> steps = {{300, 200}, {1, 1}, {2000, 1500}, {640, 480}};
  std::size_t next = 0;  // the step to ask for next
  bool waiting = false;  // the last step asked for has not been drawn yet
  uint64_t asked_at = 0;
  std::vector<Size> drawn;
  WindowSettings ws;
  ws.size = {640, 480};
  Watchdog watchdog(std::chrono::seconds(30));
  auto result = run(app, smoke_settings(), ws, [&](Window& w, uint64_t frame) {
    if (waiting) {
      // A size the runner has seen in its event pump is the size this frame was drawn at.
      if (w.logical_size() != steps[next - 1]) {
        if (frame - asked_at > 500) request_close();
        return;
      }
      drawn.push_back(w.logical_size());
      waiting = false;
    }
    if (next == steps.size()) {
      request_close();
      return;
    }
    const auto x = std::get<gpu::XlibWindow>(w.native());
    testing::resize_x_window(x.display, x.window, unsigned(steps[next].width),
                             unsigned(steps[next].height));
    ++next;
    waiting = true;
    asked_at = frame;
  });
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(drawn, steps);
  // The size the window opened at, then every size reached the resize subscription, in order (a
  // size may be reported more than once when the server sends it twice).
  std::vector<Size> distinct;
  for (Size s : reported)
    if (distinct.empty() || distinct.back() != s) distinct.push_back(s);
  std::vector<Size> expected = {ws.size};
  expected.insert(expected.end(), steps.begin(), steps.end());
  EXPECT_EQ(distinct, expected);
}

SDL_Event key_down(SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}
SDL_Event key_up(SDL_Keycode sym) {
  SDL_Event e = key_down(sym);
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  return e;
}
SDL_Event text_input(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, text, sizeof e.text.text);
  return e;
}

// Key events as the window system delivers them: a character key's press is followed by the text
// it types, which the press must carry; named keys carry none (Space its blank).
TEST(Window, KeyPressesReachTheKeySubscriptionWithTheTextTheyType) {
  gpu::testing::prepare_headless_environment();
  std::vector<std::string> heard;
  Application<Counter, Msg> app = smoke_app();
  app.name = "keys";
  app.update = [](Counter&, Msg) { return Task<Msg>::none(); };
  app.subscription = [&heard](const Counter&) {
    return Subscription<Msg>::batch(
        {Subscription<Msg>::frames([](Instant) { return Msg::Tick; }),
         Subscription<Msg>::key_presses([&heard](const KeyPressed& k) -> std::optional<Msg> {
           std::string what = k.key.named ? "named " + std::to_string(int(*k.key.named))
                                          : "char " + k.key.character;
           heard.push_back(what + " text '" + k.text + "'" + (k.repeat ? " repeat" : ""));
           return std::nullopt;
         })});
  };
  WindowSettings ws;
  ws.size = {320, 240};
  Watchdog watchdog(std::chrono::seconds(30));
  auto result = run(app, smoke_settings(), ws, [&](Window&, uint64_t frame) {
    if (frame == 1) {
      SDL_Event events[] = {key_down(SDLK_x, KMOD_LSHIFT),
                            text_input("X"),
                            key_down(SDLK_x, KMOD_NONE, true),
                            text_input("x"),
                            key_down(SDLK_DELETE),
                            key_down(SDLK_SPACE),
                            text_input(" "),
                            key_down(SDLK_c, KMOD_LCTRL),
                            key_up(SDLK_c),
                            key_down(SDLK_F11)};
      for (SDL_Event& e : events) SDL_PushEvent(&e);
    }
    if (frame == 4) request_close();
  });
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(heard, (std::vector<std::string>{
                       "char X text 'X'",
                       "char x text 'x' repeat",
                       "named " + std::to_string(int(NamedKey::Delete)) + " text ''",
                       "named " + std::to_string(int(NamedKey::Space)) + " text ' '",
                       "char c text ''",
                       "named " + std::to_string(int(NamedKey::F11)) + " text ''",
                   }));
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
