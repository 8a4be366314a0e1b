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

// What a job asks of the executor about itself, on the thread that runs it. Called anywhere else
// (a test that runs a job's work on its own thread), the answers are those for a job that the end
// of the program waits for.
namespace this_job {

// Whether the job is one that the end leaves (AtExit::abandon) and the end has begun: it has been
// let go of, or is about to be. Work that reads on after a read that returned looks at it, to stop
// there.
bool let_go();

// For a job that the end leaves, once the part of it that may not return has returned: whether
// it goes on. True when the end has not begun: from now on the end waits for the job as for one
// to be finished, so that the rest of it (short work, and handing its result on) is done before
// the program ends. False when the end has begun and let the job go: it is to return at once,
// touching nothing but its own memory. Asked again, the answer stays; for any other job, true.
bool hold_the_end();

}  // namespace this_job

// Worker threads for background tasks. Compute work and blocking work (files) go to separate
// pools, so that a long computation never holds up a file write and vice versa. The compute pool
// has a fixed number of threads. The blocking pool starts with a few and adds one whenever a job
// arrives while every thread is busy (up to max_blocking_threads), so that a job never waits
// behind one that is stuck (a read of a file that does not answer). Jobs that the end leaves take
// at most max_abandonable_threads of them: however many of those are stuck, the jobs to be
// finished (saves) still find threads, and the others wait in the queue for one of their own.
//
// Shutting down (explicitly or by the destructor) requests the stop token that jobs can look at
// to end early, stops taking new work, drops the compute jobs that have not started (a long
// computation must not hold up the end of the program), runs every blocking job already queued
// that is to be finished, drops the others, and waits for the running jobs, but for blocking ones
// to be abandoned: their threads are let go of, and end on their own when the job returns.
// A job let go of is to return without touching anything but its own memory (see this_job above).
//
// A job that throws ends there: the exception is logged (but for a job let go of) and the worker
// goes on with the next.
class Executor {
 public:
  using Job = UniqueFunction<void()>;
  static constexpr std::size_t max_blocking_threads = 16;
  static constexpr std::size_t max_abandonable_threads = max_blocking_threads / 2;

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
  friend bool this_job::let_go();
  friend bool this_job::hold_the_end();

  std::stop_source stop_;
  std::shared_ptr<Pool> compute_;
  std::shared_ptr<Pool> blocking_;
};

// Logs that a background job ended with an exception instead of a result.
void log_job_failure(const char* what);

}  // namespace glint::ui
