// The application's hooks in a real window under a private X server whose screen is
// GLINT_SCREEN ("<width>x<height>"): the window opens fullscreen at the screen's size, and the
// scene's render targets are the 16:9 fit of it from the first frame on, not the size the scene
// was booted with. F11 makes the window a windowed one that the screen holds, and F11 again gives
// back the state the window started in. No window manager runs: the window shell alone places the
// window. With GLINT_SCREENSHOT_DIR set, the screenshots are written there.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>

#include "demo/demo_application.hpp"
#include "demo/settings.hpp"
#include "demo_fixture.hpp"
#include "nodes/script/script_writer.hpp"
#include "platform/ui/run.hpp"
#include "program_run.hpp"
#include "x_screen.hpp"

namespace glint::demo {
namespace {

struct ScreenSize {
  int width = 0, height = 0;
};

// The size GLINT_SCREEN names, or nothing.
std::optional<ScreenSize> screen_size() {
  const char* screen = std::getenv("GLINT_SCREEN");
  ScreenSize size;
  if (screen == nullptr || std::sscanf(screen, "%dx%d", &size.width, &size.height) != 2)
    return std::nullopt;
  return size;
}

using testing::watched_application;

void press(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = key;
  SDL_PushEvent(&e);
}

// The scene has the window's fit from the first frame on; and the title screen holds the track
// until "begin": Space pressed there leaves it waiting.
TEST(FirstFrame, TheSceneHasTheFitOfTheWindowsSize) {
  const std::optional<ScreenSize> screen = screen_size();
  ASSERT_TRUE(screen) << "GLINT_SCREEN names the X screen's size";
  const unsigned screen_width = unsigned(screen->width), screen_height = unsigned(screen->height);

  testing::TestAssets assets = testing::test_assets(write_animation(testing::four_node_script()));
  // The state, as the update sees it: the observer below reads it after each frame.
  const Demo* state = nullptr;
  ui::Application<Demo, DemoMessage> app = watched_application(assets.assets, state);

  std::optional<ui::Size> window;
  std::optional<scene::SceneBufferSize> first, later;
  bool waits_after_space = false;
  auto ran = ui::run(std::move(app), application_settings(), window_settings(),
                     [&](ui::Window& w, uint64_t frame) {
                       if (frame == 0) {
                         window = w.logical_size();
                         if (state != nullptr) first = state->scene.scene_buffer_size;
                         press(SDLK_SPACE);
                       }
                       if (frame == 5) {
                         if (state != nullptr) {
                           later = state->scene.scene_buffer_size;
                           waits_after_space = !state->started && state->audio.player().is_paused();
                         }
                         SDL_Event quit{};
                         quit.type = SDL_QUIT;
                         SDL_PushEvent(&quit);
                       }
                     });
  ASSERT_TRUE(ran) << ran.error();
  ASSERT_TRUE(window);
  EXPECT_EQ(*window, (ui::Size{float(screen_width), float(screen_height)}))
      << "fullscreen at the screen's size";
  const scene::SceneBufferSize fit = scene_size_for(window->width, window->height);
  ASSERT_TRUE(first) << "the update ran before the first frame";
  EXPECT_EQ(*first, fit) << first->width << " x " << first->height;
  ASSERT_TRUE(later);
  EXPECT_EQ(*later, fit);
  EXPECT_TRUE(waits_after_space) << "Space on the title screen started the track";
}

using Place = testing::XScreen::Place;

// Where the windowed window belongs on each screen the test runs on: 1920 × 1080 where the screen
// holds it, else the largest 16:9 size that fits, centred.
std::optional<Place> windowed_place(ScreenSize screen) {
  struct Case {
    ScreenSize screen;
    Place place;
  };
  for (const Case& c :
       {Case{{1024, 768}, {0, 96, 1024, 576}}, Case{{1280, 720}, {0, 0, 1280, 720}},
        Case{{1920, 1080}, {0, 0, 1920, 1080}}, Case{{2560, 1440}, {320, 180, 1920, 1080}}})
    if (c.screen.width == screen.width && c.screen.height == screen.height) return c.place;
  return std::nullopt;
}

// The title screen's danger button, "quit", not under the pointer.
constexpr testing::Rgb quit_colour{0xc3, 0x42, 0x3f};

void press_f11() { press(SDLK_F11); }

// What one frame left on the screen.
struct Seen {
  ui::WindowMode mode = ui::WindowMode::Fullscreen;
  Place place;  // where the X server has the window
  ui::Size logical;
  scene::SceneBufferSize scene;
  testing::Region quit;
  gpu::Image shot;
};

bool same_region(const testing::Region& a, const testing::Region& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1 && a.pixels == b.pixels;
}

TEST(WindowModes, WindowedFitsTheScreenAndFullscreenAgainCoversItAsAtStart) {
  const std::optional<ScreenSize> screen = screen_size();
  ASSERT_TRUE(screen) << "GLINT_SCREEN names the X screen's size";
  const std::optional<Place> expected_windowed = windowed_place(*screen);
  ASSERT_TRUE(expected_windowed) << "no windowed place known for this screen";
  const Place whole{0, 0, screen->width, screen->height};
  testing::XScreen x;
  ASSERT_TRUE(x.is_open());

  testing::TestAssets assets = testing::test_assets(write_animation(testing::four_node_script()));
  // The state, as the update sees it: the observer below reads it after each frame.
  const Demo* state = nullptr;
  ui::Application<Demo, DemoMessage> app = watched_application(assets.assets, state);

  // Each step waits for its frame (the X server and SDL catch up within a few), then presses F11
  // for the next; a step that never comes ends the run.
  enum class Step { Start, Windowed, FullscreenAgain, Done };
  Step step = Step::Start;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::optional<Seen> start, windowed, again;
  bool ready = false;  // read while the state is there: it goes with the run
  const auto look = [&](ui::Window& w, bool shot) {
    Seen seen{w.mode(),
              x.place_of(std::get<gpu::XlibWindow>(w.native()).window),
              w.logical_size(),
              state->scene.scene_buffer_size,
              {},
              {}};
    if (shot) {
      seen.shot = x.grab();
      seen.quit = testing::region_of(seen.shot, quit_colour);
    }
    return seen;
  };
  const auto next = [&](Step to) {
    step = to;
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    if (to == Step::Done) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    } else {
      press_f11();
    }
  };
  auto ran = ui::run(
      std::move(app), application_settings(), window_settings(),
      [&](ui::Window& w, uint64_t frame) {
        if (frame == 0) SDL_WarpMouseGlobal(1, 1);  // off the buttons
        const bool late = std::chrono::steady_clock::now() > deadline;
        if (step == Step::Done || state == nullptr) return;
        if (step == Step::Start) {
          if (!state->ready && !late) return;
          if (frame < 3) return;
          start = look(w, true);
          ready = state->ready;
          next(late ? Step::Done : Step::Windowed);
          return;
        }
        const bool in_windowed = step == Step::Windowed;
        Seen seen = look(w, false);
        const Place want = in_windowed ? *expected_windowed : whole;
        const bool placed =
            seen.mode == (in_windowed ? ui::WindowMode::Windowed : ui::WindowMode::Fullscreen) &&
            seen.place == want &&
            seen.scene == scene_size_for(seen.logical.width, seen.logical.height);
        if (!placed && !late) return;
        seen = look(w, true);
        // The frame on the screen may be one drawn before the change: wait for one that shows
        // the whole column (again as at the start, once fullscreen again).
        const bool drawn = in_windowed ? seen.quit.pixels > 0 && seen.quit.y0 > want.y &&
                                             seen.quit.y1 < want.y + want.height - 1
                                       : same_region(seen.quit, start->quit);
        if (!drawn && !late) return;
        (in_windowed ? windowed : again) = std::move(seen);
        next(in_windowed ? Step::FullscreenAgain : Step::Done);
      });
  ASSERT_TRUE(ran) << ran.error();
  const std::string name = std::to_string(screen->width) + "x" + std::to_string(screen->height);
  ASSERT_TRUE(start);
  ASSERT_TRUE(ready) << "the walkers were ready in time";
  EXPECT_EQ(start->place, whole);
  ASSERT_GT(start->quit.pixels, 0) << "\"quit\" on the screen at the start";
  testing::keep(start->shot, "title-" + name + ".png");

  ASSERT_TRUE(windowed) << "F11 made the window a windowed one";
  testing::keep(windowed->shot, "windowed-" + name + ".png");
  EXPECT_EQ(windowed->mode, ui::WindowMode::Windowed);
  const Place& place = windowed->place;
  EXPECT_EQ(place, *expected_windowed);
  EXPECT_EQ(windowed->logical, (ui::Size{float(place.width), float(place.height)}));
  EXPECT_EQ(windowed->scene, scene_size_for(float(place.width), float(place.height)))
      << windowed->scene.width << " x " << windowed->scene.height;
  // "quit", the column's last element, is within the window and so on the screen.
  EXPECT_GT(windowed->quit.pixels, 0);
  EXPECT_GE(windowed->quit.y0, place.y);
  EXPECT_LT(windowed->quit.y1, place.y + place.height);
  EXPECT_GE(windowed->quit.x0, place.x);
  EXPECT_LT(windowed->quit.x1, place.x + place.width);

  ASSERT_TRUE(again) << "F11 again made the window fullscreen";
  testing::keep(again->shot, "fullscreen-again-" + name + ".png");
  EXPECT_EQ(again->mode, ui::WindowMode::Fullscreen);
  EXPECT_EQ(again->place, whole);
  EXPECT_EQ(again->logical, start->logical);
  EXPECT_EQ(again->scene, start->scene) << again->scene.width << " x " << again->scene.height;
  // Drawn at the window's size: "quit" just where it was at the start, neither stretched nor
  // moved.
  EXPECT_TRUE(same_region(again->quit, start->quit))
      << again->quit.x0 << "," << again->quit.y0 << " - " << again->quit.x1 << "," << again->quit.y1
      << " against " << start->quit.x0 << "," << start->quit.y0 << " - " << start->quit.x1 << ","
      << start->quit.y1;
}

}  // namespace
}  // namespace glint::demo
