#include "platform/ui/executor.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace glint::ui {

void log_job_failure(const char* what) {
  spdlog::error("A background task failed and delivers no result: {}", what);
}

// The threads of one pool and their queue. Each thread holds the pool, so that a thread the end
// of the program let go of still finds it when its job returns.
class Executor::Pool : public std::enable_shared_from_this<Pool> {
 public:
  Pool(std::size_t threads, std::size_t max_threads)
      : initial_(threads), max_(std::max(threads, max_threads)) {}

  void start() {
    const std::lock_guard lock(mutex_);
    while (workers_.size() < initial_) add_worker();
  }

  bool push(Job job, AtExit at_exit) {
    {
      const std::lock_guard lock(mutex_);
      if (stopping_) return false;
      jobs_.push_back(Entry{std::move(job), at_exit});
      grow();
    }
    wake_.notify_one();
    return true;
  }

  // Refuses new jobs from now on; the queued ones are dropped, but for those to be finished when
  // `finish_queued`.
  void close(bool finish_queued) {
    std::deque<Entry> dropped;
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
      std::deque<Entry> kept;
      for (Entry& e : jobs_) {
        (finish_queued && e.at_exit == AtExit::finish ? kept : dropped).push_back(std::move(e));
      }
      jobs_.swap(kept);
      grow();
    }
    wake_.notify_all();
    // The dropped jobs are released here, before the workers are waited for.
  }

  // Waits until the queue is empty and no job to be finished runs; then joins the threads but
  // those running a job to be abandoned, which are let go of.
  void join() {
    std::vector<std::thread> ending;
    {
      std::unique_lock lock(mutex_);
      settled_.wait(lock, [this] { return jobs_.empty() && finishing_ == 0; });
      for (Worker& w : workers_) {
        if (!w.thread.joinable()) continue;
        if (w.abandoning) {
          w.thread.detach();
        } else {
          ending.push_back(std::move(w.thread));
        }
      }
    }
    for (std::thread& t : ending) t.join();
  }

  std::size_t thread_count() const {
    const std::lock_guard lock(mutex_);
    return workers_.size();
  }

 private:
  struct Entry {
    Job job;
    AtExit at_exit = AtExit::finish;
  };
  struct Worker {
    std::thread thread;
    bool abandoning = false;  // it runs a job that the end does not wait for
  };

  // With the lock held: a thread more while jobs wait that no idle thread will take.
  void grow() {
    while (jobs_.size() > idle_ && workers_.size() < max_) add_worker();
  }
  void add_worker() {
    const std::size_t index = workers_.size();
    workers_.push_back(Worker{});
    workers_.back().thread = std::thread([pool = shared_from_this(), index] { pool->work(index); });
    // Counted as idle from the start: it takes a job as soon as it runs.
    ++idle_;
  }

  void work(std::size_t index) {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) break;
      Entry entry = std::move(jobs_.front());
      jobs_.pop_front();
      --idle_;
      const bool finish = entry.at_exit == AtExit::finish;
      if (finish) {
        ++finishing_;
      } else {
        workers_[index].abandoning = true;
      }
      lock.unlock();
      try {
        entry.job();
      } catch (const std::exception& e) {
        log_job_failure(e.what());
      } catch (...) {
        log_job_failure("an exception that is not a std::exception");
      }
      entry = Entry{};  // what the job holds goes before it counts as done
      lock.lock();
      ++idle_;
      if (finish) {
        --finishing_;
      } else {
        workers_[index].abandoning = false;
      }
      settled_.notify_all();
    }
  }

  const std::size_t initial_;
  const std::size_t max_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;     // workers: a job is waiting, or the pool is stopping
  std::condition_variable settled_;  // join: a job has finished
  std::deque<Entry> jobs_;
  std::vector<Worker> workers_;
  std::size_t idle_ = 0;       // threads not running a job
  std::size_t finishing_ = 0;  // jobs running that join waits for
  bool stopping_ = false;
};

Executor::Executor(std::size_t compute_threads, std::size_t blocking_threads) {
  if (compute_threads == 0) {
    compute_threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
  }
  blocking_threads = std::max<std::size_t>(blocking_threads, 1);
  compute_ = std::make_shared<Pool>(compute_threads, compute_threads);
  blocking_ = std::make_shared<Pool>(blocking_threads, max_blocking_threads);
  compute_->start();
  blocking_->start();
}

Executor::~Executor() { shutdown(); }

void Executor::shutdown() {
  stop_.request_stop();
  compute_->close(false);
  blocking_->close(true);
  compute_->join();
  blocking_->join();
}

bool Executor::spawn(Job job) { return compute_->push(std::move(job), AtExit::finish); }
bool Executor::spawn_blocking(Job job, AtExit at_exit) {
  return blocking_->push(std::move(job), at_exit);
}

std::size_t Executor::compute_threads() const { return compute_->thread_count(); }
std::size_t Executor::blocking_threads() const { return blocking_->thread_count(); }

}  // namespace glint::ui
