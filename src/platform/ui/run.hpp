#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "core/result.hpp"
#include "platform/gpu/context.hpp"
#include "platform/ui/session.hpp"
#include "platform/ui/window.hpp"

namespace glint::ui {

// Called after every presented frame, with the frame's number counted from 0 (for tools and
// tests that watch the window).
using FrameObserver = std::function<void(Window&, uint64_t frame)>;

// Opens the window, boots the application and runs its event loop on this thread until the
// application exits or the window is asked to close. Fails, before boot, when no window or no
// GPU can be had, or the fonts do not load.
template <class State, class Message>
Result<Ok, std::string> run(Application<State, Message> app, const Settings& settings,
                            const WindowSettings& window_settings, FrameObserver observer = {}) {
  auto opened = open_window(default_title(app.name), settings.id, window_settings, {});
  if (!opened) return Err(std::move(opened).error());
  Window& win = *opened.value().window;
  const std::shared_ptr<gpu::Context>& gpu = opened.value().gpu;

  WindowSurface surface(gpu, settings.vsync);
  surface.configure(win.pixel_width(), win.pixel_height());
  auto created = Session<State, Message>::create(std::move(app), settings, win.logical_size(),
                                                 win.scale_factor(), gpu, surface.format());
  if (!created) return Err(std::move(created).error());
  Session<State, Message>& session = *created.value();
  session.runtime().set_waker([] { Window::wake(); });
  session.runtime().set_window_control([&win](WindowMode mode) { win.set_mode(mode); });

  bool close = false;
  bool resized = false;
  Window::Sink sink{[&](const Event& e) { session.on_event(e); }, [&] { resized = true; },
                    [&] {
                      if (window_settings.exit_on_close_request) close = true;
                    }};
  uint64_t frame = 0;
  bool stalled = false;  // the last frame could not be acquired (minimised, being reconfigured)
  while (!close && !session.exit_requested()) {
    const bool idle = (!session.needs_redraw() || stalled) && !resized;
    win.pump(sink, idle, stalled ? 16 : 250);
    if (resized) {
      resized = false;
      surface.configure(win.pixel_width(), win.pixel_height());
      session.on_resize(win.logical_size(), win.scale_factor());
    }
    win.follow_pointer(sink);
    session.process();
    if (close || session.exit_requested()) break;
    if (!session.needs_redraw()) continue;
    // The frame subscription hears of every redraw; its messages are handled before the view
    // is drawn, so that the frame shows their effect.
    session.on_frame(std::chrono::steady_clock::now());
    session.process();
    if (session.exit_requested()) break;
    auto target = surface.acquire();
    stalled = !target;
    if (target) {
      session.draw(target->view.get(), win.pixel_width(), win.pixel_height());
      surface.present();
      if (observer) observer(win, frame);
      ++frame;
    }
    win.set_cursor(session.mouse_interaction());
  }
  session.end();
  return Ok{};
}

}  // namespace glint::ui
