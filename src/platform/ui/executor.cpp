#include "platform/ui/executor.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <exception>

namespace glint::ui {

void log_job_failure(const char* what) {
  spdlog::error("A background task failed and delivers no result: {}", what);
}

void Executor::Pool::start(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    threads.emplace_back([this] {
      for (;;) {
        Job job;
        {
          std::unique_lock lock(mutex);
          wake.wait(lock, [this] { return stopping || !jobs.empty(); });
          if (jobs.empty()) return;
          job = std::move(jobs.front());
          jobs.pop_front();
        }
        try {
          job();
        } catch (const std::exception& e) {
          log_job_failure(e.what());
        } catch (...) {
          log_job_failure("an exception that is not a std::exception");
        }
      }
    });
  }
}

bool Executor::Pool::push(Job job) {
  {
    std::lock_guard lock(mutex);
    if (stopping) return false;
    jobs.push_back(std::move(job));
  }
  wake.notify_one();
  return true;
}

void Executor::Pool::close(bool finish_queued) {
  std::deque<Job> dropped;
  {
    std::lock_guard lock(mutex);
    stopping = true;
    if (!finish_queued) dropped.swap(jobs);
  }
  wake.notify_all();
  // The dropped jobs are released here, before the workers are waited for.
}

void Executor::Pool::join() {
  for (auto& t : threads) t.join();
  threads.clear();
}

Executor::Executor(std::size_t compute_threads, std::size_t blocking_threads) {
  if (compute_threads == 0) {
    compute_threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
  }
  compute_.start(compute_threads);
  blocking_.start(std::max<std::size_t>(blocking_threads, 1));
}

Executor::~Executor() { shutdown(); }

void Executor::shutdown() {
  compute_.close(false);
  blocking_.close(true);
  compute_.join();
  blocking_.join();
}

bool Executor::spawn(Job job) { return compute_.push(std::move(job)); }
bool Executor::spawn_blocking(Job job) { return blocking_.push(std::move(job)); }

}  // namespace glint::ui
