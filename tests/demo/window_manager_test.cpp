// The real program under a window manager, as on a desktop: openbox (tests/openbox-run.sh) on a
// private X server of 1280 x 720, the program driven by X input events (xdotool) as a user drives
// it. The window manager draws a frame (title bar and borders) around a windowed window: the
// windowed window and its frame fit the screen, the title bar on it, however often F11 switches
// between fullscreen and windowed; and leaving fullscreen gives back the size the user last gave
// the window, made smaller keeping its shape where the screen does not hold it with its frame.
// With GLINT_SCREENSHOT_DIR set, the screenshots are written there.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "program_run.hpp"
#include "x_screen.hpp"

namespace glint::demo {
namespace {

using testing::at;
using testing::xdotool;

using namespace std::chrono_literals;
using Place = testing::XScreen::Place;
using Clock = std::chrono::steady_clock;

constexpr int screen_width = 1280, screen_height = 720;

// The title screen's "switch to windowed" button, not under the pointer.
constexpr testing::Rgb switch_colour{0x3b, 0x3e, 0x44};

// Where the X server has the program's window, and its frame.
struct Framed {
  Place window, frame;
  bool operator==(const Framed&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const Framed& f) {
    return os << "window " << f.window << ", frame " << f.frame;
  }
};

// The window's place once it has stood still for 1.5 s after it left `from` (the window manager
// and the program may each move it more than once on the way), or nothing after 20 s.
std::optional<Framed> settled(const testing::XScreen& screen, std::uint64_t window,
                              const std::optional<Framed>& from) {
  const auto until = Clock::now() + 20s;
  std::optional<Framed> last;
  int still = 0;
  while (Clock::now() < until) {
    const Framed now{screen.place_of(window), screen.frame_of(window)};
    if (from && now == *from) {
      still = 0;
    } else if (last && now == *last) {
      if (++still == 15) return now;
    } else {
      last = now;
      still = 0;
    }
    std::this_thread::sleep_for(100ms);
  }
  ADD_FAILURE() << "the window did not settle; last " << (last ? *last : Framed{});
  return std::nullopt;
}

struct Size {
  int width, height;
};

// A size made smaller, keeping its shape, until it fits into `room`.
Size fitted(Size size, Size room) {
  if (size.width <= room.width && size.height <= room.height) return size;
  if (std::int64_t(room.width) * size.height <= std::int64_t(room.height) * size.width)
    return {room.width, int(std::int64_t(room.width) * size.height / size.width)};
  return {int(std::int64_t(room.height) * size.width / size.height), room.height};
}

// A windowed window of `size` (fitted into what its frame leaves of the screen) with its frame
// inside the screen, centred on it.
void expect_windowed(const Framed& f, Size size, const std::string& when) {
  SCOPED_TRACE(when);
  const int left = f.window.x - f.frame.x, top = f.window.y - f.frame.y;
  const int right = f.frame.x + f.frame.width - f.window.x - f.window.width;
  const int bottom = f.frame.y + f.frame.height - f.window.y - f.window.height;
  EXPECT_GT(top, 0) << "a title bar: " << f;
  EXPECT_GE(f.frame.x, 0) << f;
  EXPECT_GE(f.frame.y, 0) << f;
  EXPECT_LE(f.frame.x + f.frame.width, screen_width) << f;
  EXPECT_LE(f.frame.y + f.frame.height, screen_height) << f;
  const Size want = fitted(size, {screen_width - left - right, screen_height - top - bottom});
  EXPECT_EQ(f.window.width, want.width) << f;
  EXPECT_EQ(f.window.height, want.height) << f;
  EXPECT_LE(std::abs(2 * f.frame.x + f.frame.width - screen_width), 1) << "centred: " << f;
  EXPECT_LE(std::abs(2 * f.frame.y + f.frame.height - screen_height), 1) << "centred: " << f;
}

void expect_fullscreen(const Framed& f, const std::string& when) {
  SCOPED_TRACE(when);
  const Place whole{0, 0, screen_width, screen_height};
  EXPECT_EQ(f.window, whole);
  EXPECT_EQ(f.frame, whole) << "no frame around a fullscreen window";
}

TEST(WindowManager, TheWindowedWindowFitsTheScreenWithItsFrameAfterEveryToggleAndResize) {
  testing::XScreen screen;
  ASSERT_TRUE(screen.is_open()) << "runs under xvfb-run";
  ASSERT_EQ(screen.width(), screen_width);
  ASSERT_EQ(screen.height(), screen_height);
  for (auto until = Clock::now() + 20s; !screen.managed() && Clock::now() < until;)
    std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(screen.managed()) << "runs under tests/openbox-run.sh";

  testing::TemporaryFolder folder("glintmoor-wm");
  testing::Program program(GLINT_PROGRAM, folder.path);
  const auto title = testing::wait_for_screen(screen, 120s, [](const gpu::Image& shot) {
    return testing::region_of(shot, testing::title_background).pixels >
           int(shot.width * shot.height / 2);
  });
  ASSERT_TRUE(title) << "the title screen; the program " << (program.exited() ? "ended" : "runs")
                     << ", its output:\n"
                     << program.out() << program.err();
  // Off the buttons: the pointer starts at the screen's centre, over "begin".
  xdotool("mousemove 1 1");
  const auto offered = testing::wait_for_screen(screen, 120s, [](const gpu::Image& shot) {
    return testing::region_of(shot, testing::begin_colour).pixels > 200;
  });
  ASSERT_TRUE(offered) << "the title screen with \"begin\"\n" << program.err();
  const std::uint64_t window = screen.window_named("Glintmoor - Glint");
  ASSERT_NE(window, 0u);
  std::optional<Framed> f = settled(screen, window, std::nullopt);
  ASSERT_TRUE(f);
  expect_fullscreen(*f, "at the start");

  // "switch to windowed", then four more F11.
  const testing::Region button = testing::region_of(*offered, switch_colour);
  ASSERT_GT(button.pixels, 0);
  xdotool("mousemove " + at(button.centre_x(), button.centre_y()) + " click 1");
  f = settled(screen, window, f);
  ASSERT_TRUE(f);
  testing::keep(screen.grab(), "window-manager-windowed-1280x720.png");
  const Size production{1920, 1080};
  expect_windowed(*f, production, "switch to windowed");
  for (int i = 1; i <= 4; ++i) {
    xdotool("key F11");
    f = settled(screen, window, f);
    ASSERT_TRUE(f);
    if (i % 2 == 1) {
      expect_fullscreen(*f, "F11 " + std::to_string(i));
    } else {
      expect_windowed(*f, production, "F11 " + std::to_string(i));
    }
  }
  testing::keep(screen.grab(), "window-manager-windowed-after-f11-1280x720.png");

  // The user makes the window smaller by dragging its corner (Alt and the right button, with
  // openbox): F11 twice gives that size back.
  const Place w = f->window;
  // (openbox begins the resize at the first motion of the drag, and follows the later ones.)
  xdotool("mousemove " + at(w.x + w.width - 20, w.y + w.height - 20) +
          " keydown alt mousedown 3 sleep 0.2 mousemove " +
          at(w.x + w.width - 40, w.y + w.height - 30) + " sleep 0.2 mousemove " +
          at(w.x + w.width - 220, w.y + w.height - 120) + " sleep 0.3 mouseup 3 keyup alt");
  f = settled(screen, window, f);
  ASSERT_TRUE(f);
  const Size dragged{f->window.width, f->window.height};
  EXPECT_LT(dragged.width, w.width);
  xdotool("key F11");
  f = settled(screen, window, f);
  ASSERT_TRUE(f);
  xdotool("key F11");
  f = settled(screen, window, f);
  ASSERT_TRUE(f);
  expect_windowed(*f, dragged, "F11 twice after a drag");

  // A size taller than the screen, asked for by a program on the user's behalf: F11 twice gives it
  // back as large as the screen holds it with its frame, in the same shape.
  xdotool("windowsize " + std::to_string(window) + " 500 900");
  f = settled(screen, window, f);
  ASSERT_TRUE(f);
  ASSERT_EQ(f->window.height, 900);
  xdotool("key F11");
  f = settled(screen, window, f);
  ASSERT_TRUE(f);
  xdotool("key F11");
  f = settled(screen, window, f);
  ASSERT_TRUE(f);
  testing::keep(screen.grab(), "window-manager-500x900-fitted-1280x720.png");
  expect_windowed(*f, {500, 900}, "F11 twice after 500 x 900");

  xdotool("key Escape");
  EXPECT_EQ(program.wait_exit(60s), 0) << program.err();
}

}  // namespace
}  // namespace glint::demo
