// The real program on a Wayland desktop: started under a private Weston compositor with a seat and
// Xwayland (tests/weston-run.sh) in a fresh working directory, with SDL's dummy audio driver and
// EGL_PLATFORM unset as on a desktop. The pinned Dawn build cannot present into a Wayland surface,
// so the program says so once and opens its window on XWayland.
//
// The input is the compositor's own: XTest events into the X server whose pointer and keyboard
// Weston's X11 back end reads as its seat (xdotool with DISPLAY=$GLINT_SEAT_DISPLAY); Weston
// hands them to the focused client, Xwayland, which hands them to the program as X events. The
// screenshots are Weston's (weston-screenshooter); with GLINT_SCREENSHOT_DIR set they are written
// there as wayland-title.png and wayland-intro.png.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "program_run.hpp"
#include "weston_screen.hpp"

namespace glint::demo {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// Input through the compositor's seat.
void seat_input(const std::string& arguments) {
  const char* seat = std::getenv("GLINT_SEAT_DISPLAY");
  ASSERT_NE(seat, nullptr) << "runs under tests/weston-run.sh, with a seat";
  ASSERT_EQ(std::system(("DISPLAY=" + std::string(seat) + " xdotool " + arguments).c_str()), 0)
      << arguments;
}

TEST(WaylandSession, ShowsTheTitleBeginsOnAClickAndPlaysTheIntroUntilEscape) {
  ASSERT_NE(std::getenv("WAYLAND_DISPLAY"), nullptr) << "runs under tests/weston-run.sh";
  const WestonScreen screen;
  TemporaryFolder folder("glintmoor-e2e");
  Program program(GLINT_PROGRAM, folder.path, {"EGL_PLATFORM"});

  const auto title = wait_for_screen(screen, 60s, [](const gpu::Image& shot) {
    return region_of(shot, title_background).pixels > int(shot.width * shot.height / 2);
  });
  ASSERT_TRUE(title) << "the title screen\n" << program.out() << program.err();
  // Away from "begin", which is brighter under the pointer.
  seat_input("mousemove 1 1");
  const auto offered = wait_for_screen(screen, 60s, [](const gpu::Image& shot) {
    return region_of(shot, begin_colour).pixels > 200;
  });
  ASSERT_TRUE(offered) << "\"begin\" once the walkers are ready";
  keep(*offered, "wayland-title.png");
  const Region begin = region_of(*offered, begin_colour);

  seat_input("mousemove " + std::to_string(begin.centre_x()) + " " +
             std::to_string(begin.centre_y()) + " click 1");
  // The intro: no title screen left, its tubes in many colours.
  const auto intro = wait_for_screen(screen, 30s, [](const gpu::Image& shot) {
    return region_of(shot, begin_colour).pixels == 0 &&
           region_of(shot, title_background).pixels < int(shot.width * shot.height / 10) &&
           colours(shot) > 50;
  });
  ASSERT_TRUE(intro) << "the intro after \"begin\"";
  keep(*intro, "wayland-intro.png");

  // Why the window is not a native Wayland one, said once.
  const std::string logged = program.err();
  EXPECT_EQ(Program::count(logged, "No native Wayland window ("), 1) << logged;
  EXPECT_NE(logged.find("cannot present into the window's surface"), std::string::npos) << logged;

  seat_input("key Escape");
  EXPECT_EQ(program.wait_exit(30s), 0) << program.err();
}

}  // namespace
}  // namespace glint::demo
