#include "platform/ui/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace glint::ui {
namespace {

struct Log {
  std::vector<std::string> seen;
  std::vector<std::thread::id> threads;
};

struct Msg {
  std::string text;
  std::thread::id from;
};

using T = Task<Msg>;

Msg here(std::string text) { return {std::move(text), std::this_thread::get_id()}; }

// Drives the runtime until no task is in flight (the results of workers come back as messages).
template <class R>
void settle(R& runtime) {
  for (int i = 0; i < 500; ++i) {
    runtime.process();
    if (runtime.tasks_in_flight() == 0) {
      runtime.process();
      return;
    }
    runtime.wait_for_results(std::chrono::milliseconds(20));
  }
  FAIL() << "tasks did not settle";
}

TEST(Runtime, ThenChainRunsStepsInOrderEvenWhenAnEarlierStepIsSlow) {
  Executor executor(2, 1);
  Runtime<Log, Msg> runtime(
      executor, Log{},
      [](Log& log, Msg m) {
        log.seen.push_back(m.text);
        // A message handled in the middle of the chain returns its own follow-up; it is queued at
        // once, while the chain's next step still runs on a worker.
        if (m.text == "b") return T::done(here("b-followup"));
        return T::none();
      },
      [](const Log&) { return Subscription<Msg>::none(); });
  runtime.run(T::perform([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                return here("a");
              })
                  .then(T::done(here("b")))
                  .then(T::blocking([] { return here("c"); }))
                  .then(T::perform([] { return here("d"); })));
  settle(runtime);
  EXPECT_EQ(runtime.state().seen, (std::vector<std::string>{"a", "b", "b-followup", "c", "d"}));
}

TEST(Runtime, WorkerTasksRunOffTheGuiThreadAndArriveOneAtATimeInArrivalOrder) {
  Executor executor(3, 1);
  std::atomic<int> inside_update{0};
  std::atomic<bool> overlapped{false};
  const auto gui = std::this_thread::get_id();
  Runtime<Log, Msg> runtime(
      executor, Log{},
      [&](Log& log, Msg m) {
        if (inside_update.fetch_add(1) != 0) overlapped = true;
        EXPECT_EQ(std::this_thread::get_id(), gui);
        log.seen.push_back(m.text);
        log.threads.push_back(m.from);
        inside_update.fetch_sub(1);
        return T::none();
      },
      [](const Log&) { return Subscription<Msg>::none(); });
  // Started in the order slow, medium, fast: they finish, and so arrive, in the reverse order.
  for (auto [name, ms] : {std::pair{"slow", 150}, {"medium", 75}, {"fast", 0}}) {
    runtime.run(T::perform([name = std::string(name), ms = ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      return here(name);
    }));
  }
  EXPECT_EQ(runtime.tasks_in_flight(), 3u);
  settle(runtime);
  EXPECT_EQ(runtime.state().seen, (std::vector<std::string>{"fast", "medium", "slow"}));
  for (auto id : runtime.state().threads) EXPECT_NE(id, gui);
  EXPECT_FALSE(overlapped);
}

TEST(Runtime, WindowModeAndExitStepsAreAppliedInChainOrder) {
  Executor executor(1, 1);
  std::vector<std::string> events;
  Runtime<Log, Msg> runtime(
      executor, Log{},
      [&](Log&, Msg m) {
        events.push_back(m.text);
        return T::none();
      },
      [](const Log&) { return Subscription<Msg>::none(); });
  runtime.set_window_control([&](WindowMode mode) {
    events.push_back(mode == WindowMode::Fullscreen ? "fullscreen" : "windowed");
  });
  runtime.run(T::done(here("first"))
                  .then(T::set_window_mode(WindowMode::Windowed))
                  .then(T::exit())
                  .then(T::done(here("never"))));
  runtime.process();
  EXPECT_EQ(events, (std::vector<std::string>{"first", "windowed"}));
  EXPECT_TRUE(runtime.exit_requested());
  runtime.push(here("after exit"));
  EXPECT_EQ(runtime.process(), 0u);
}

// Boot runs before the window is handed to the runtime: a mode asked for then is applied as soon
// as the window is there.
TEST(Runtime, AWindowModeAskedForBeforeThereIsAWindowIsAppliedWhenItComes) {
  Executor executor(1, 1);
  std::vector<std::string> events;
  Runtime<Log, Msg> runtime(
      executor, Log{}, [](Log&, Msg) { return T::none(); },
      [](const Log&) { return Subscription<Msg>::none(); });
  runtime.run(
      T::set_window_mode(WindowMode::Windowed).then(T::set_window_mode(WindowMode::Fullscreen)));
  runtime.set_window_control([&](WindowMode mode) {
    events.push_back(mode == WindowMode::Fullscreen ? "fullscreen" : "windowed");
  });
  EXPECT_EQ(events, (std::vector<std::string>{"fullscreen"}));
  runtime.run(T::set_window_mode(WindowMode::Windowed));
  EXPECT_EQ(events, (std::vector<std::string>{"fullscreen", "windowed"}));
}

TEST(Runtime, SubscriptionIsAskedAgainAfterEveryUpdate) {
  Executor executor(1, 1);
  Runtime<int, Msg> runtime(
      executor, 0,
      [](int& n, Msg) {
        ++n;
        return T::none();
      },
      [](const int& n) {
        if (n % 2 == 1) return Subscription<Msg>::frames([](Instant) { return here("tick"); });
        return Subscription<Msg>::none();
      });
  EXPECT_FALSE(runtime.subscription().wants_frames());
  runtime.push(here("x"));
  runtime.process();
  EXPECT_TRUE(runtime.subscription().wants_frames());
  runtime.push(here("y"));
  runtime.process();
  EXPECT_FALSE(runtime.subscription().wants_frames());
}

TEST(Executor, EndingWaitsForRunningJobsAndDropsThoseNotStarted) {
  std::atomic<bool> started{false}, finished{false};
  std::atomic<int> later{0};
  {
    Executor executor(1, 1);
    executor.spawn([&] {
      started = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      finished = true;
    });
    while (!started) std::this_thread::yield();
    for (int i = 0; i < 5; ++i) executor.spawn([&] { ++later; });
  }
  EXPECT_TRUE(finished);
  EXPECT_EQ(later, 0);
}

}  // namespace
}  // namespace glint::ui
