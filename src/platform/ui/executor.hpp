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
// The destructor drops the jobs that have not started, waits for the running ones and joins the
// threads, so that an application can end while background work is still queued.
class Executor {
 public:
  using Job = UniqueFunction<void()>;

  explicit Executor(std::size_t compute_threads = 0, std::size_t blocking_threads = 2);
  ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  void spawn(Job job);
  void spawn_blocking(Job job);

  std::size_t compute_threads() const { return compute_.threads.size(); }

 private:
  struct Pool {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;
    std::vector<std::thread> threads;
    void start(std::size_t count);
    void push(Job job);
    void stop();
  };
  Pool compute_;
  Pool blocking_;
};

}  // namespace glint::ui
