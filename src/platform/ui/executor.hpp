#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ui/unique_function.hpp"

namespace glint::ui {

// A fixed pool of worker threads for background tasks. Compute work and blocking work (files) go
// to separate pools, so that a long computation never holds up a file write and vice versa.
//
// Shutting down (explicitly or by the destructor) stops taking new work, drops the compute jobs
// that have not started (a long computation must not hold up the end of the program), runs every
// blocking job already queued (file work is short, and a save asked for just before the end must
// still happen), waits for the running jobs and joins the threads.
//
// A job that throws ends there: the exception is logged and the worker goes on with the next.
class Executor {
 public:
  using Job = UniqueFunction<void()>;

  explicit Executor(std::size_t compute_threads = 0, std::size_t blocking_threads = 2);
  ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  // Queues a job; false (and the job is released without running) once shutdown has begun.
  bool spawn(Job job);
  bool spawn_blocking(Job job);

  // See the class comment; returns when every worker has ended. Calling it again does nothing.
  void shutdown();

  std::size_t compute_threads() const { return compute_.threads.size(); }

 private:
  struct Pool {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;
    std::vector<std::thread> threads;
    void start(std::size_t count);
    bool push(Job job);
    // Refuses new jobs from now on; the queued ones are dropped unless `finish_queued`.
    void close(bool finish_queued);
    void join();
  };
  Pool compute_;
  Pool blocking_;
};

// Logs that a background job ended with an exception instead of a result.
void log_job_failure(const char* what);

}  // namespace glint::ui
