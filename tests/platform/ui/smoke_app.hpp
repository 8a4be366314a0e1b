#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/ui/application.hpp"

namespace glint::ui::testing {

enum class Msg { Tick, Pressed };

struct Counter {
  int ticks = 0;
};

// A small application for the window tests: a frame counter and a button on a dark page; it
// counts every frame, goes windowed at tick 5 and fullscreen again at tick 20.
Application<Counter, Msg> smoke_app();
Settings smoke_settings();

// Asks the window to close, as the window system does when the user closes it.
void request_close();

// Asks the window to close when a test has not finished after `limit`, so that a runner that
// stops drawing fails the test quickly instead of hanging it.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace glint::ui::testing
