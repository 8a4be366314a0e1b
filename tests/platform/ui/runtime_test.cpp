#include "platform/ui/runtime.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "support/allocation_count.hpp"
#include "worker_gate.hpp"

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

using testing::Gate;

// A runtime whose update writes down every message and asks for nothing more.
Runtime<Log, Msg> recording_runtime(Executor& executor) {
  return Runtime<Log, Msg>(
      executor, Log{},
      [](Log& log, Msg m) {
        log.seen.push_back(m.text);
        return T::none();
      },
      [](const Log&) { return Subscription<Msg>::none(); });
}

TEST(Runtime, ThenChainRunsStepsInOrderEvenWhenAnEarlierStepIsSlow) {
  Gate first_done;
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
  runtime.run(T::perform([&] {
                first_done.pass();
                return here("a");
              })
                  .then(T::done(here("b")))
                  .then(T::blocking([] { return here("c"); }))
                  .then(T::perform([] { return here("d"); })));
  // Nothing after the first step starts while it is still running.
  EXPECT_EQ(runtime.process(), 0u);
  EXPECT_EQ(runtime.tasks_in_flight(), 1u);
  first_done.open();
  ASSERT_TRUE(runtime.settle());
  EXPECT_EQ(runtime.state().seen, (std::vector<std::string>{"a", "b", "b-followup", "c", "d"}));
}

TEST(Runtime, WorkerTasksRunOffTheGuiThreadAndArriveOneAtATimeInArrivalOrder) {
  Gate gates[3];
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
  // Started in the order slow, medium, fast, all three running at once; they are let finish in
  // the reverse order, each after the one before has arrived.
  const char* names[] = {"slow", "medium", "fast"};
  std::latch running(3);
  for (int i = 0; i < 3; ++i) {
    runtime.run(T::perform([&, i] {
      running.count_down();
      gates[i].pass();
      return here(names[i]);
    }));
  }
  EXPECT_EQ(runtime.tasks_in_flight(), 3u);
  running.wait();
  for (int i = 2; i >= 0; --i) {
    gates[i].open();
    ASSERT_TRUE(runtime.wait_for_results(std::chrono::seconds(10)));
    EXPECT_EQ(runtime.process(), 1u);
  }
  EXPECT_EQ(runtime.tasks_in_flight(), 0u);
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

// An update that counts the messages.
T count(int& n, Msg) {
  ++n;
  return T::none();
}

TEST(Runtime, SubscriptionIsAskedAgainAfterEveryUpdate) {
  Executor executor(1, 1);
  Runtime<int, Msg> runtime(executor, 0, count, [](const int& n) {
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

// Once its lists have grown, the runtime handles a frame's message without allocating: the queue,
// the inbox and the subscription that the update is followed by reuse what they hold.
TEST(Runtime, AMessageOfAWarmRuntimeIsHandledWithoutAllocating) {
  Executor executor(1, 1);
  Runtime<int, Msg> runtime(executor, 0, count, [](const int&) {
    return Subscription<Msg>::batch(
        {Subscription<Msg>::frames([](Instant) { return here("tick"); }),
         Subscription<Msg>::key_presses([](const KeyPressed&) { return std::optional<Msg>(); }),
         Subscription<Msg>::resizes([](Size) { return here("resized"); })});
  });
  runtime.push(here("first"));
  runtime.process();
  const long before = glint::testing::heap_allocations();
  runtime.push(here("tick"));
  EXPECT_EQ(runtime.process(), 1u);
  EXPECT_EQ(glint::testing::heap_allocations() - before, 0);
  EXPECT_EQ(runtime.subscription().sources().size(), 3u);
}

// A task whose work throws ends there: no message, the rest of its chain dropped, and the other
// tasks and the runtime go on.
TEST(Runtime, ATaskThatThrowsEndsThereAndTheOthersGoOn) {
  Executor executor(2, 1);
  Runtime<Log, Msg> runtime = recording_runtime(executor);
  runtime.run(T::perform([]() -> Msg { throw std::bad_alloc(); }).then(T::done(here("after"))));
  runtime.run(T::blocking([]() -> Msg { throw std::length_error("too long"); }));
  runtime.run(T::blocking([] { return here("saved"); }));
  ASSERT_TRUE(runtime.settle());
  EXPECT_EQ(runtime.tasks_in_flight(), 0u);
  EXPECT_EQ(runtime.state().seen, (std::vector<std::string>{"saved"}));
  runtime.run(T::perform([] { return here("computed"); }));
  ASSERT_TRUE(runtime.settle());
  EXPECT_EQ(runtime.state().seen, (std::vector<std::string>{"saved", "computed"}));
}

// The results of work that finishes while the program ends are still handled: a save asked for
// with the quit is reported, and what its handling asks for next is handled as far as it needs no
// worker.
TEST(Runtime, ResultsDeliveredWhileTheProgramEndsAreStillHandled) {
  Gate held;
  Executor executor(1, 1);
  Runtime<Log, Msg> runtime(
      executor, Log{},
      [](Log& log, Msg m) {
        log.seen.push_back(m.text);
        if (m.text == "quit") return T::exit();
        if (m.text == "saved") {
          return T::done(here("reported")).then(T::perform([] { return here("too late"); }));
        }
        return T::none();
      },
      [](const Log&) { return Subscription<Msg>::none(); });
  runtime.run(T::blocking([&] {
    held.pass();
    return here("saved");
  }));
  runtime.push(here("quit"));
  runtime.process();
  ASSERT_TRUE(runtime.exit_requested());
  testing::end_while_held(executor, held, [&] { executor.shutdown(); });
  EXPECT_EQ(runtime.finish(), 2u);
  EXPECT_EQ(runtime.state().seen, (std::vector<std::string>{"quit", "saved", "reported"}));
  EXPECT_TRUE(runtime.exit_requested());
}

// A save asked for just before the end still happens; a long computation not yet started does not
// hold the end up.
TEST(Executor, ShutdownFinishesQueuedFileJobsDropsQueuedComputeJobsAndWaitsForRunningOnes) {
  Gate held;
  Executor executor(1, 1);
  std::latch running(2);
  std::atomic<bool> compute_finished{false}, blocking_finished{false};
  std::atomic<int> later_compute{0}, later_blocking{0};
  executor.spawn([&] {
    running.count_down();
    held.pass();
    compute_finished = true;
  });
  executor.spawn_blocking([&] {
    running.count_down();
    held.pass();
    blocking_finished = true;
  });
  running.wait();
  // Both workers are busy: these wait in the queues.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(executor.spawn([&] { ++later_compute; }));
    EXPECT_TRUE(executor.spawn_blocking([&] { ++later_blocking; }));
  }
  testing::end_while_held(executor, held, [&] { executor.shutdown(); });
  EXPECT_TRUE(compute_finished);
  EXPECT_TRUE(blocking_finished);
  EXPECT_EQ(later_compute, 0);
  EXPECT_EQ(later_blocking, 3);

  // No new work once shut down.
  std::atomic<int> refused{0};
  EXPECT_FALSE(executor.spawn([&] { ++refused; }));
  EXPECT_FALSE(executor.spawn_blocking([&] { ++refused; }));
  executor.shutdown();
  EXPECT_EQ(refused, 0);
}

// Long work ends early when the program ends: the executor's stop token, which a compute task's
// work is handed, is requested as the shutdown begins, and what the work returns then is handled.
TEST(Executor, TheEndStopsLongWorkThroughItsStopToken) {
  Executor executor(1, 1);
  Runtime<Log, Msg> runtime = recording_runtime(executor);
  std::latch started(1);
  runtime.run(T::perform([&](std::stop_token stop) {
    started.count_down();
    while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return here("stopped early");
  }));
  started.wait();
  executor.shutdown();  // would never return if the work were not stopped
  EXPECT_EQ(runtime.finish(), 1u);
  EXPECT_EQ(runtime.state().seen, (std::vector<std::string>{"stopped early"}));
}

// Whether `holds` comes true within five seconds.
template <class Holds>
bool eventually(Holds holds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A file job that does not return (a read of a file that never answers) holds neither the other
// file jobs nor the end of the program, when it is one the end may leave: the pool takes another
// thread for the jobs after it, the end waits for the save in flight but not for the read, and the
// read's thread ends on its own once the read returns.
TEST(Executor, AStuckReadHoldsNeitherOtherFileJobsNorTheEnd) {
  Gate read_answers;
  std::atomic<bool> reading{false}, read_returned{false}, saved{false}, saving{false};
  {
    Executor executor(1, 1);
    ASSERT_TRUE(executor.spawn_blocking(
        [&] {
          reading = true;
          read_answers.pass();
          read_returned = true;
        },
        AtExit::abandon));
    ASSERT_TRUE(eventually([&] { return reading.load(); }));
    ASSERT_TRUE(executor.spawn_blocking([&] { saved = true; }));
    EXPECT_TRUE(eventually([&] { return saved.load(); }))
        << "a save waits behind a read that does not return";

    Gate save_runs;
    std::atomic<bool> save_finished{false};
    ASSERT_TRUE(executor.spawn_blocking([&] {
      saving = true;
      save_runs.pass();
      save_finished = true;
    }));
    ASSERT_TRUE(eventually([&] { return saving.load(); }));
    testing::end_while_held(executor, save_runs, [&] { executor.shutdown(); });
    EXPECT_TRUE(save_finished) << "the end waits for the save in flight";
    EXPECT_FALSE(read_returned) << "the end did not wait for the stuck read";
  }
  // The executor is gone; the read's thread returns and ends by itself.
  read_answers.open();
  EXPECT_TRUE(eventually([&] { return read_returned.load(); }));
}

// However many reads are stuck, a save finds a thread at once and the end does not wait for
// them: the reads take at most half the blocking threads, and those asked for beyond that wait
// in the queue and are dropped at the end.
TEST(Executor, AnyNumberOfStuckReadsHoldNeitherASaveNorTheEnd) {
  Gate reads_answer;
  std::atomic<std::size_t> reading{0}, returned{0};
  std::atomic<bool> saved{false}, ended{false};
  {
    Executor executor(1, 1);
    for (std::size_t i = 0; i < 2 * Executor::max_blocking_threads; ++i) {
      ASSERT_TRUE(executor.spawn_blocking(
          [&] {
            ++reading;
            reads_answer.pass();
            ++returned;
          },
          AtExit::abandon));
    }
    ASSERT_TRUE(eventually([&] { return reading >= Executor::max_abandonable_threads; }));
    ASSERT_TRUE(executor.spawn_blocking([&] { saved = true; }));
    EXPECT_TRUE(eventually([&] { return saved.load(); })) << "the save waits behind the reads";
    EXPECT_LE(executor.blocking_threads(), Executor::max_blocking_threads);

    std::thread ending([&] {
      executor.shutdown();
      ended = true;
    });
    EXPECT_TRUE(eventually([&] { return ended.load(); })) << "the end waits for the reads";
    reads_answer.open();  // else a failed end would never return
    ending.join();
    EXPECT_EQ(reading, Executor::max_abandonable_threads);
  }
  EXPECT_TRUE(eventually([&] { return returned == reading; }));
}

// A job that the end leaves and that returns before the end holds it up for the rest of its work
// (its result is still handed on); one that returns after the end has begun is let go of, and
// knows it.
TEST(Executor, AJobLeftAtTheEndHoldsItOnceItHasReturnedOrIsLetGo) {
  Gate first_returns, first_delivers, second_returns;
  std::atomic<bool> first_held{false}, first_done{false}, second_done{false}, ended{false};
  std::atomic<bool> second_let_go{false}, second_held{true};
  Executor executor(1, 1);
  ASSERT_TRUE(executor.spawn_blocking(
      [&] {
        first_returns.pass();
        first_held = this_job::hold_the_end();
        first_delivers.pass();
        first_done = true;
      },
      AtExit::abandon));
  std::latch second_running(1);
  ASSERT_TRUE(executor.spawn_blocking(
      [&] {
        second_running.count_down();
        second_returns.pass();
        second_let_go = this_job::let_go();
        second_held = this_job::hold_the_end();
        second_done = true;
      },
      AtExit::abandon));
  second_running.wait();
  first_returns.open();
  ASSERT_TRUE(eventually([&] { return first_held.load(); }));
  std::thread ending([&] {
    executor.shutdown();
    ended = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(ended) << "the end did not wait for the job that holds it";
  first_delivers.open();
  ending.join();
  EXPECT_TRUE(first_done);

  second_returns.open();
  ASSERT_TRUE(eventually([&] { return second_done.load(); }));
  EXPECT_TRUE(second_let_go);
  EXPECT_FALSE(second_held);
}

// The end closes the runtime's inbox: a result delivered as the end comes reaches the runtime and
// its waker before it, or never, and the waker is never called once the end has returned (the
// window shell that it wakes is shut down then). Rounds of a read left at the end and a save, each
// returning after a pause of its own, against an end after a pause of its own.
TEST(Runtime, NoResultReachesTheRuntimeOrItsWakerOnceTheEndIsThrough) {
  struct Shell {
    int wakes = 0;
  };
  std::atomic<bool> late{false};
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pause_us(0, 2000);
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    std::atomic<bool> ended{false};
    auto shell = std::make_unique<Shell>();
    auto alive = std::make_shared<int>(0);
    const std::weak_ptr<int> watched = alive;
    Executor executor(1, 1);
    Runtime<Log, Msg> runtime = recording_runtime(executor);
    runtime.set_waker([&late, &ended, s = shell.get()] {
      if (ended) late = true;
      ++s->wakes;
    });
    const std::chrono::microseconds read_pause(pause_us(random)), save_pause(pause_us(random)),
        end_pause(pause_us(random));
    runtime.run(T::blocking(
        [read_pause, alive = std::move(alive)] {
          std::this_thread::sleep_for(read_pause);
          return here("loaded");
        },
        AtExit::abandon));
    runtime.run(T::blocking([save_pause] {
      std::this_thread::sleep_for(save_pause);
      return here("saved");
    }));
    std::this_thread::sleep_for(end_pause);
    executor.shutdown();
    runtime.finish();
    ended = true;
    shell.reset();
    const std::vector<std::string> seen = runtime.state().seen;
    EXPECT_NE(std::find(seen.begin(), seen.end(), "saved"), seen.end());
    // The read's job is over once what it holds has gone.
    ASSERT_TRUE(eventually([&] { return watched.expired(); }));
    EXPECT_FALSE(runtime.wait_for_results(std::chrono::milliseconds(0)));
    EXPECT_EQ(runtime.state().seen, seen);
    EXPECT_FALSE(late);
  }
}

// After the end nothing is in flight: neither the work dropped before it began nor a read let go
// of, which would never deliver.
TEST(Runtime, AfterTheEndNoTaskIsInFlight) {
  Gate held;
  std::latch running(2);
  Executor executor(1, 1);
  Runtime<Log, Msg> runtime = recording_runtime(executor);
  runtime.run(T::perform([&] {
    running.count_down();
    held.pass();
    return here("computed");
  }));
  runtime.run(T::perform([] { return here("dropped"); }));
  std::atomic<bool> read_returned{false};
  runtime.run(T::blocking(
      [&] {
        running.count_down();
        held.pass();
        read_returned = true;
        return here("read");
      },
      AtExit::abandon));
  running.wait();
  testing::end_while_held(executor, held, [&] { executor.shutdown(); });
  runtime.finish();
  EXPECT_EQ(runtime.tasks_in_flight(), 0u);
  EXPECT_TRUE(runtime.settle(std::chrono::milliseconds(0)));
  EXPECT_TRUE(eventually([&] { return read_returned.load(); }));
}

// A task whose worker step is refused by an executor that is shutting down is not counted as in
// flight: a runtime driven to the end does not wait for it.
TEST(Executor, WorkRefusedAtShutdownIsNotInFlight) {
  Executor executor(1, 1);
  executor.shutdown();
  Runtime<Log, Msg> runtime(
      executor, Log{}, [](Log&, Msg) { return T::none(); },
      [](const Log&) { return Subscription<Msg>::none(); });
  runtime.run(T::perform([] { return here("never"); }));
  runtime.run(T::blocking([] { return here("never"); }));
  EXPECT_EQ(runtime.tasks_in_flight(), 0u);
}

}  // namespace
}  // namespace glint::ui
