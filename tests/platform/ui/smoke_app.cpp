/*
 * Builds the small application and settings used by the window tests, and gives them two ways to
 * end a run: posting a quit event now, or after a time limit. Each frame, the app's subscription
 * produces a Tick message. update counts the ticks and returns a window-mode task at counts 5 and
 * 20, and view shows the count above a quit button. A Watchdog starts a thread that sleeps on a
 * condition variable until the destructor sets done_; if the limit passes first, it posts the quit
 * event.
 */
#include "smoke_app.hpp"

#include <SDL.h>

#include <string>

#include "platform/ui/widgets/button.hpp"
#include "platform/ui/widgets/container.hpp"
#include "platform/ui/widgets/flex.hpp"
#include "platform/ui/widgets/text.hpp"
#include "test_fonts.hpp"

namespace glint::ui::testing {

Application<Counter, Msg> smoke_app() {
  Application<Counter, Msg> app;
  app.name = "smoke";
  app.boot = [](std::shared_ptr<const gpu::Context>) {
    return std::pair{Counter{}, Task<Msg>::none()};
  };
  app.update = [](Counter& c, Msg m) {
    // Pressed changes nothing; only Tick advances the counter.
    if (m != Msg::Tick) return Task<Msg>::none();
    ++c.ticks;
    // Each mode task is returned once, on the tick whose count equals 5 or 20; every other tick
    // returns no task.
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
    // Every state gets the same subscription, and each frame becomes a Tick whatever its Instant.
    return Subscription<Msg>::frames([](Instant) { return Msg::Tick; });
  };
  return app;
}

Settings smoke_settings() {
  Settings s;
  s.id = "glint-smoke";
  s.fonts = fonts();
  s.default_font = light_font();
  s.default_text_size = 24;
  return s;
}

void request_close() {
  SDL_Event quit{};
  // SDL_QUIT is the event type SDL itself queues when the window system asks to close, so the run
  // loop handles this like a user's close.
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

Watchdog::Watchdog(std::chrono::seconds limit)
    : thread_([this, limit] {
        std::unique_lock lock(mutex_);
        // With a predicate, wait_for returns false only if the limit elapses while done_ is still
        // false; spurious wakeups just recheck, so the quit is posted on timeout alone.
        if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) request_close();
      }) {}

Watchdog::~Watchdog() {
  {
    std::lock_guard lock(mutex_);
    // Setting done_ under the lock means the waiter either sees it before sleeping or is woken by
    // the notify below, so the wakeup cannot be lost.
    done_ = true;
  }
  done_cv_.notify_all();
  // Joining here keeps the thread from outliving the members it locks and reads.
  thread_.join();
}

}  // namespace glint::ui::testing
