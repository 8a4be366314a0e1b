#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "platform/ui/executor.hpp"
#include "platform/ui/subscription.hpp"
#include "platform/ui/task.hpp"

namespace glint::ui {

// The message loop of an application without its window: it owns the state, calls update for
// one message at a time in order of arrival, runs the tasks the update returns (worker steps on
// the executor, their results coming back through a thread-safe inbox) and keeps the current
// subscription. Everything here runs on the GUI thread except the worker closures.
template <class State, class Message>
class Runtime {
 public:
  using Update = std::function<Task<Message>(State&, Message)>;
  using Subscribe = std::function<Subscription<Message>(const State&)>;
  using WindowControl = std::function<void(WindowMode)>;

  Runtime(Executor& executor, State state, Update update, Subscribe subscribe)
      : executor_(executor),
        state_(std::move(state)),
        update_(std::move(update)),
        subscribe_(std::move(subscribe)),
        inbox_(std::make_shared<Inbox>()) {
    subscription_ = subscribe_(state_);
  }

  // A job that the end of the program let go of may still return: nothing of it reaches the
  // runtime or its waker.
  ~Runtime() { inbox_->close(); }
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Called from worker threads after a result has been posted (the window runner wakes its
  // event loop with it), never once the end has closed the inbox (see finish): a call in progress
  // then has returned.
  void set_waker(std::function<void()> wake) {
    std::lock_guard lock(inbox_->mutex);
    if (!inbox_->closed) inbox_->wake = std::move(wake);
  }
  // The window's mode switch. A mode asked for before there was one (by the boot task) is
  // applied now.
  void set_window_control(WindowControl control) {
    window_control_ = std::move(control);
    if (window_control_ && pending_mode_) window_control_(*pending_mode_);
    pending_mode_.reset();
  }

  void run(Task<Message> task) { advance(std::move(task.steps())); }

  // A message from a widget or a subscription; it is handled after those already waiting.
  void push(Message message) { queue_.push_back(Pending{std::move(message), {}}); }

  // Handles every message that is waiting, including those that the handling itself produces
  // and worker results that have arrived meanwhile. Returns the number of updates run.
  std::size_t process() {
    std::size_t handled = 0;
    for (;;) {
      collect_inbox();
      if (queue_head_ == queue_.size() || exit_requested_) break;
      Pending next = std::move(queue_[queue_head_++]);
      if (queue_head_ == queue_.size()) {
        queue_.clear();
        queue_head_ = 0;
      }
      Task<Message> task = update_(state_, std::move(next.message));
      ++handled;
      ++updates_run_;
      // The rest of the chain that delivered this message continues first, then the new task.
      advance(std::move(next.rest));
      run(std::move(task));
      subscription_ = subscribe_(state_);
    }
    return handled;
  }

  // The end of the run, once the executor has shut down (so every file job queued and every job
  // that was running has delivered, but for those it let go of): the inbox closes, so that no
  // result reaches the runtime or its waker from now on (a call of the waker in progress has
  // returned when this returns), and the tasks still in flight, those let go of, are given up.
  // The results that arrived are handled by the update all the same, and so are the done steps
  // that follow from them; worker steps are refused by the executor by now. Returns the number of
  // updates run.
  std::size_t finish() {
    inbox_->close();
    exit_requested_ = false;
    const std::size_t handled = process();
    in_flight_ = 0;
    exit_requested_ = true;
    return handled;
  }

  // Blocks until a worker result arrives or the timeout passes; true when one is waiting.
  bool wait_for_results(std::chrono::milliseconds timeout) {
    std::unique_lock lock(inbox_->mutex);
    return inbox_->arrived.wait_for(
        lock, timeout, [&] { return !inbox_->entries.empty() || inbox_->failed != 0; });
  }

  // Handles messages, waiting for the results of worker tasks, until no task is in flight any
  // more; false when the timeout passed first. For tests and tools that drive a runtime without
  // a window.
  bool settle(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      process();
      if (in_flight_ == 0) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      wait_for_results(std::chrono::milliseconds(10));
    }
  }

  std::size_t tasks_in_flight() const { return in_flight_; }
  // Updates run since the runtime was made.
  std::size_t updates_run() const { return updates_run_; }
  bool exit_requested() const { return exit_requested_; }
  State& state() { return state_; }
  const State& state() const { return state_; }
  const Subscription<Message>& subscription() const { return subscription_; }

 private:
  using Step = typename Task<Message>::Step;
  struct Pending {
    Message message;
    // The steps of its chain still to run once the message has been handled.
    std::vector<Step> rest;
  };
  struct Inbox {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Pending> entries;
    // Tasks that ended with an exception: no message, and the rest of their chain is dropped.
    std::size_t failed = 0;
    std::function<void()> wake;
    // Set by the end: what is posted from then on is dropped, and nothing is woken.
    bool closed = false;
    void post(Pending p) {
      deliver([&] { entries.push_back(std::move(p)); });
    }
    void post_failure() {
      deliver([&] { ++failed; });
    }
    // The waker is called with the lock held, so that closing waits for a call in progress.
    template <class F>
    void deliver(F&& add) {
      {
        std::lock_guard lock(mutex);
        if (closed) return;
        add();
        if (wake) wake();
      }
      arrived.notify_all();
    }
    void close() {
      std::function<void()> gone;
      {
        std::lock_guard lock(mutex);
        closed = true;
        gone = std::move(wake);
        wake = nullptr;
      }
    }
  };

  void collect_inbox() {
    {
      std::lock_guard lock(inbox_->mutex);
      arrived_.swap(inbox_->entries);
      in_flight_ -= std::exchange(inbox_->failed, 0);
    }
    for (auto& p : arrived_) {
      --in_flight_;
      queue_.push_back(std::move(p));
    }
    arrived_.clear();
  }

  // Runs the immediate steps of a chain; stops at the first step whose completion is a message
  // (the chain continues once that message has been handled) and at an exit.
  void advance(std::vector<Step> chain) {
    for (std::size_t i = 0; i < chain.size(); ++i) {
      Step step = std::move(chain[i]);
      if (!std::visit(StepHandler{*this, chain, i + 1}, step)) return;
    }
  }

  // One arm per kind of step and no fallback, so that a new kind of step does not compile until
  // it is handled here. An arm returns whether the chain goes on at once with its next step.
  struct StepHandler {
    Runtime& runtime;
    std::vector<Step>& chain;
    // Where the rest of the chain begins.
    std::size_t next;

    // The steps after this one, in the chain's own storage.
    std::vector<Step> rest() const {
      chain.erase(chain.begin(), chain.begin() + std::ptrdiff_t(next));
      return std::move(chain);
    }

    bool operator()(typename Task<Message>::Done& done) const {
      runtime.queue_.push_back(Pending{std::move(done.message), rest()});
      return false;
    }
    bool operator()(typename Task<Message>::Perform& perform) const {
      runtime.spawn([work = std::move(perform.work),
                     stop = runtime.executor_.stop_token()]() mutable { return work(stop); },
                    rest(), false, AtExit::finish);
      return false;
    }
// GCC 12 takes the member of a step moved out of the chain for one that may be uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    bool operator()(typename Task<Message>::Blocking& blocking) const {
      runtime.spawn(std::move(blocking.work), rest(), true, blocking.at_exit);
      return false;
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    bool operator()(typename Task<Message>::SetWindowMode& mode) const {
      if (runtime.window_control_) {
        runtime.window_control_(mode.mode);
      } else {
        runtime.pending_mode_ = mode.mode;
      }
      return true;
    }
    bool operator()(typename Task<Message>::Exit&) const {
      runtime.exit_requested_ = true;
      return false;
    }
  };

  // On the blocking pool, with what the end of the program does with it, or on the compute pool.
  void spawn(UniqueFunction<Message()> work, std::vector<Step> rest, bool blocking,
             AtExit at_exit) {
    // A task whose work throws ends there (logged); it delivers no message. One that the end of the
    // program let go of (its work returned after the end began) delivers nothing, logs nothing,
    // and only frees what it holds.
    auto job = [inbox = inbox_, work = std::move(work), rest = std::move(rest)]() mutable {
      std::optional<Message> result;
      try {
        result.emplace(work());
      } catch (const std::exception& e) {
        if (this_job::hold_the_end()) log_job_failure(e.what());
      } catch (...) {
        if (this_job::hold_the_end()) log_job_failure("an exception that is not a std::exception");
      }
      if (!this_job::hold_the_end()) return;
      if (result) {
        inbox->post(Pending{std::move(*result), std::move(rest)});
      } else {
        inbox->post_failure();
      }
    };
    // An executor that is shutting down takes no more work: the task ends there.
    const bool queued = blocking ? executor_.spawn_blocking(std::move(job), at_exit)
                                 : executor_.spawn(std::move(job));
    if (queued) ++in_flight_;
  }

  Executor& executor_;
  State state_;
  Update update_;
  Subscribe subscribe_;
  Subscription<Message> subscription_;
  WindowControl window_control_;
  std::optional<WindowMode> pending_mode_;
  std::shared_ptr<Inbox> inbox_;
  // Between frames: the storage of the worker results taken out of the inbox, empty.
  std::vector<Pending> arrived_;
  // The messages waiting for the update, the oldest at queue_head_ (those before it have been
  // taken). Emptied once every message in it has been taken, so that its storage serves the
  // messages of every frame.
  std::vector<Pending> queue_;
  std::size_t queue_head_ = 0;
  std::size_t in_flight_ = 0;
  std::size_t updates_run_ = 0;
  bool exit_requested_ = false;
};

}  // namespace glint::ui
