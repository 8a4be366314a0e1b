// The window on a Wayland desktop: run under a private Weston compositor with Xwayland
// (tests/weston-run.sh), with or without a seat, and with EGL_PLATFORM unset as on a desktop.
// The pinned Dawn build refuses Wayland surfaces, so the native window never presents here: what
// is checked is that it is tried where it can start, and that the window then opens on XWayland
// with one log line saying why, or, where it cannot, that the runner says why.
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/run.hpp"
#include "smoke_app.hpp"

namespace glint::ui {
namespace {

using testing::Counter;
using ::testing::HasSubstr;
using testing::Msg;

// Sets an environment variable (or unsets it, for nothing) for as long as it lives.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The warnings logged while it lives.
class LoggedWarnings {
 public:
  LoggedWarnings() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64)) {
    spdlog::default_logger()->sinks().push_back(sink_);
  }
  ~LoggedWarnings() {
    auto& sinks = spdlog::default_logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& message : sink_->last_raw())
      if (message.level == spdlog::level::warn)
        out.emplace_back(message.payload.data(), message.payload.size());
    return out;
  }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

struct Opened {
  Result<Ok, std::string> result = Ok{};
  int frames = 0;
  bool x11 = false;  // every frame was drawn into an X11 window
};

// Runs the smoke application for a few frames.
Opened open_and_draw() {
  Opened opened;
  opened.x11 = true;
  testing::Watchdog watchdog(std::chrono::seconds(30));
  Application<Counter, Msg> app = testing::smoke_app();
  app.update = [](Counter&, Msg) { return Task<Msg>::none(); };
  WindowSettings ws;
  ws.size = {320, 240};
  opened.result = run(app, testing::smoke_settings(), ws, [&](Window& w, uint64_t frame) {
    ++opened.frames;
    opened.x11 = opened.x11 && std::holds_alternative<gpu::XlibWindow>(w.native());
    if (frame == 3) testing::request_close();
  });
  return opened;
}

struct Case {
  const char* what;
  const char* egl_platform;     // nothing: unset
  const char* video_driver;     // SDL_VIDEODRIVER; nothing: unset
  const char* why_not_wayland;  // what the log line says, or nothing when none is expected
};

class WaylandWithSeat : public ::testing::TestWithParam<Case> {};

// With a seat the compositor can take an SDL window: the Wayland window opens, the GPU refuses
// its surface and the window opens again on XWayland.
TEST_P(WaylandWithSeat, TheWindowOpensOnXWaylandSayingOnceWhyNotOnWayland) {
  const Case& c = GetParam();
  ScopedVariable egl("EGL_PLATFORM",
                     c.egl_platform ? std::optional<std::string>(c.egl_platform) : std::nullopt);
  ScopedVariable driver("SDL_VIDEODRIVER",
                        c.video_driver ? std::optional<std::string>(c.video_driver) : std::nullopt);
  LoggedWarnings warnings;
  const Opened opened = open_and_draw();
  ASSERT_TRUE(opened.result) << opened.result.error();
  EXPECT_GE(opened.frames, 4);
  EXPECT_TRUE(opened.x11);
  std::vector<std::string> fallbacks;
  for (const std::string& line : warnings.lines())
    if (line.starts_with("No native Wayland window")) fallbacks.push_back(line);
  if (c.why_not_wayland == nullptr) {
    EXPECT_THAT(fallbacks, ::testing::IsEmpty());
  } else {
    ASSERT_EQ(fallbacks.size(), 1u) << ::testing::PrintToString(warnings.lines());
    EXPECT_THAT(fallbacks[0], HasSubstr(c.why_not_wayland));
    EXPECT_THAT(fallbacks[0], HasSubstr("the window opens on X11 (XWayland) instead"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Environments, WaylandWithSeat,
    ::testing::Values(Case{"Desktop", nullptr, nullptr, "cannot present into the window's surface"},
                      Case{"WaylandDriverNamed", nullptr, "wayland",
                           "cannot present into the window's surface"},
                      Case{"X11DriverNamed", nullptr, "x11", nullptr},
                      Case{"EglOnX11", "x11", nullptr, "EGL_PLATFORM=x11 keeps EGL off Wayland"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

TEST(WaylandWithSeatAndNoX11Display, TheRunnerSaysWhyNeitherWindowOpened) {
  ScopedVariable egl("EGL_PLATFORM", std::nullopt);
  ScopedVariable display("DISPLAY", std::nullopt);
  const Opened opened = open_and_draw();
  ASSERT_FALSE(opened.result);
  EXPECT_EQ(opened.frames, 0);
  EXPECT_THAT(opened.result.error(), HasSubstr("could not open a window"));
  EXPECT_THAT(opened.result.error(),
              HasSubstr("no native Wayland window: no usable GPU: no usable GPU adapter"));
}

// A compositor without a seat (Weston's headless back end): SDL's Wayland driver is not started
// (it would crash), and the window opens on XWayland.
TEST(WaylandWithoutSeat, TheWindowOpensOnXWaylandWithoutStartingSdlsWaylandDriver) {
  ScopedVariable egl("EGL_PLATFORM", std::nullopt);
  LoggedWarnings warnings;
  const Opened opened = open_and_draw();
  ASSERT_TRUE(opened.result) << opened.result.error();
  EXPECT_GE(opened.frames, 4);
  EXPECT_TRUE(opened.x11);
  EXPECT_THAT(warnings.lines(),
              ::testing::Contains(HasSubstr("the Wayland compositor offers no seat")));
}

}  // namespace
}  // namespace glint::ui
