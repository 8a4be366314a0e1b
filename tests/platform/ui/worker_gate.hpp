#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/ui/executor.hpp"

namespace glint::ui::testing {

// A gate that worker jobs wait at until the test opens it, so that the test, not the clock,
// decides when each job ends. A job still waiting after a minute goes on and fails the test (a
// failed assertion elsewhere must not leave the executor waiting for ever). Declare gates before
// the executor whose jobs wait at them.
class Gate {
 public:
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex_);
    if (!opened_.wait_for(lock, std::chrono::minutes(1), [this] { return open_; })) {
      ADD_FAILURE() << "a job waited at a gate that was never opened";
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// Ends the executor's work by `end` (its shutdown, or the destruction of what owns it) on another
// thread while jobs wait at `held`, and opens the gate once the executor takes no more work, so
// that what was queued then is what the shutdown sees.
template <class End>
void end_while_held(Executor& executor, Gate& held, End end) {
  std::thread ending(std::move(end));
  while (executor.spawn_blocking([] {})) std::this_thread::yield();
  held.open();
  ending.join();
}

}  // namespace glint::ui::testing
