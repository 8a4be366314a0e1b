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
  // At most `max_abandoning` of the threads run jobs that the end leaves.
  Pool(std::size_t threads, std::size_t max_threads, std::size_t max_abandoning)
      : initial_(threads), max_(std::max(threads, max_threads)), max_abandoning_(max_abandoning) {}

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
        if (w.running == Running::abandoning) {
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

  // The pool and the worker whose job the calling thread runs, if it runs one.
  struct Current {
    Pool* pool = nullptr;
    std::size_t worker = 0;
  };
  static Current& current() {
    thread_local Current current;
    return current;
  }

  bool let_go(std::size_t worker) const {
    const std::lock_guard lock(mutex_);
    return stopping_ && workers_[worker].running == Running::abandoning;
  }

  bool hold_the_end(std::size_t worker) {
    {
      const std::lock_guard lock(mutex_);
      Running& running = workers_[worker].running;
      if (running != Running::abandoning) return true;
      if (stopping_) return false;
      running = Running::finishing;
      --abandoning_;
      ++finishing_;
      // A job to be abandoned that waits may have a thread now.
      grow();
    }
    wake_.notify_one();
    return true;
  }

 private:
  struct Entry {
    Job job;
    AtExit at_exit = AtExit::finish;
  };
  enum class Running { nothing, finishing, abandoning };
  struct Worker {
    std::thread thread;
    Running running = Running::nothing;
  };

  // With the lock held: the first queued job that a thread may take now. One to be abandoned
  // waits while as many threads as it may have run such jobs.
  std::deque<Entry>::iterator next_job() {
    const bool may_abandon = abandoning_ < max_abandoning_;
    for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
      if (it->at_exit == AtExit::finish || may_abandon) return it;
    }
    return jobs_.end();
  }
  // With the lock held: how many queued jobs threads may take now.
  std::size_t takeable() const {
    std::size_t finish = 0;
    for (const Entry& e : jobs_) finish += e.at_exit == AtExit::finish;
    const std::size_t abandon = jobs_.size() - finish;
    return finish + std::min(abandon, max_abandoning_ - abandoning_);
  }

  // With the lock held: a thread more while jobs wait that no idle thread will take.
  void grow() {
    while (takeable() > idle_ && workers_.size() < max_) add_worker();
  }
  void add_worker() {
    const std::size_t index = workers_.size();
    workers_.push_back(Worker{});
    workers_.back().thread = std::thread([pool = shared_from_this(), index] { pool->work(index); });
    // Counted as idle from the start: it takes a job as soon as it runs.
    ++idle_;
  }

  void work(std::size_t index) {
    current() = Current{this, index};
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || next_job() != jobs_.end(); });
      const auto next = next_job();
      if (next == jobs_.end()) break;
      Entry entry = std::move(*next);
      jobs_.erase(next);
      --idle_;
      if (entry.at_exit == AtExit::finish) {
        workers_[index].running = Running::finishing;
        ++finishing_;
      } else {
        workers_[index].running = Running::abandoning;
        ++abandoning_;
      }
      lock.unlock();
      try {
        entry.job();
      } catch (const std::exception& e) {
        if (!let_go(index)) log_job_failure(e.what());
      } catch (...) {
        if (!let_go(index)) log_job_failure("an exception that is not a std::exception");
      }
      entry = Entry{};  // what the job holds goes before it counts as done
      lock.lock();
      ++idle_;
      if (workers_[index].running == Running::finishing) {
        --finishing_;
      } else {
        --abandoning_;
      }
      workers_[index].running = Running::nothing;
      settled_.notify_all();
    }
  }

  const std::size_t initial_;
  const std::size_t max_;
  const std::size_t max_abandoning_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;     // workers: a job is waiting, or the pool is stopping
  std::condition_variable settled_;  // join: a job has finished
  std::deque<Entry> jobs_;
  std::vector<Worker> workers_;
  std::size_t idle_ = 0;        // threads not running a job
  std::size_t finishing_ = 0;   // jobs running that join waits for
  std::size_t abandoning_ = 0;  // jobs running that the end leaves
  bool stopping_ = false;
};

namespace this_job {

bool let_go() {
  const Executor::Pool::Current& current = Executor::Pool::current();
  return current.pool != nullptr && current.pool->let_go(current.worker);
}

bool hold_the_end() {
  const Executor::Pool::Current& current = Executor::Pool::current();
  return current.pool == nullptr || current.pool->hold_the_end(current.worker);
}

}  // namespace this_job

Executor::Executor(std::size_t compute_threads, std::size_t blocking_threads) {
  if (compute_threads == 0) {
    compute_threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
  }
  blocking_threads = std::max<std::size_t>(blocking_threads, 1);
  compute_ = std::make_shared<Pool>(compute_threads, compute_threads, compute_threads);
  blocking_ =
      std::make_shared<Pool>(blocking_threads, max_blocking_threads, max_abandonable_threads);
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
