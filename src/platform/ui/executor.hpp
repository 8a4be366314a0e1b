#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "platform/ui/unique_function.hpp"

namespace glint::ui {

// What the end of the program does with a blocking job that has not finished: wait for it (a
// save asked for just before the end must still happen), or leave it (a read that may never
// finish must not hold the program).
enum class AtExit { finish, abandon };

// Worker threads for background tasks. Compute work and blocking work (files) go to separate
// pools, so that a long computation never holds up a file write and vice versa. The compute pool
// has a fixed number of threads. The blocking pool starts with a few and adds one whenever a job
// arrives while every thread is busy (up to max_blocking_threads), so that a job never waits
// behind one that is stuck (a read of a file that does not answer).
//
// Shutting down (explicitly or by the destructor) requests the stop token that jobs can look at
// to end early, stops taking new work, drops the compute jobs that have not started (a long
// computation must not hold up the end of the program), runs every blocking job already queued
// that is to be finished, drops the others, and waits for the running jobs, but for blocking ones
// to be abandoned: their threads are let go of, and end on their own when the job returns.
//
// A job that throws ends there: the exception is logged and the worker goes on with the next.
class Executor {
 public:
  using Job = UniqueFunction<void()>;
  static constexpr std::size_t max_blocking_threads = 16;

  explicit Executor(std::size_t compute_threads = 0, std::size_t blocking_threads = 2);
  ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  // Queues a job; false (and the job is released without running) once shutdown has begun.
  bool spawn(Job job);
  bool spawn_blocking(Job job, AtExit at_exit = AtExit::finish);

  // See the class comment; returns when every worker it waits for has ended. Calling it again
  // does nothing.
  void shutdown();

  // Requested when shutdown begins.
  std::stop_token stop_token() const { return stop_.get_token(); }

  std::size_t compute_threads() const;
  std::size_t blocking_threads() const;

 private:
  class Pool;
  std::stop_source stop_;
  std::shared_ptr<Pool> compute_;
  std::shared_ptr<Pool> blocking_;
};

// Logs that a background job ended with an exception instead of a result.
void log_job_failure(const char* what);

}  // namespace glint::ui
