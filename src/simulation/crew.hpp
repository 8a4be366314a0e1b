#pragma once

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace glint::simulation {

// The threads of one precomputation, started once and given one piece of work after another:
// run(work) calls work(t) on thread t for every t below size() (the calling thread is thread 0)
// and returns when all have returned.
class Crew {
 public:
  explicit Crew(std::size_t size) : size_(std::max<std::size_t>(size, 1)), sync_(size_) {
    for (std::size_t t = 1; t < size_; ++t) {
      helpers_.emplace_back([this, t] {
        while (true) {
          sync_.arrive_and_wait();  // work is there, or the crew is done
          if (done_) return;
          (*work_)(t);
          sync_.arrive_and_wait();
        }
      });
    }
  }
  ~Crew() {
    done_ = true;
    if (size_ > 1) sync_.arrive_and_wait();
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  std::size_t size() const { return size_; }

  // Calls job(i, t) for every i below count, each once, on thread t: the threads take the next
  // i whenever they are free, so that items of uneven cost are shared out evenly.
  template <class Job>
  void share(std::size_t count, Job&& job) {
    std::atomic<std::size_t> next{0};
    run([&](std::size_t t) {
      for (std::size_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
           i = next.fetch_add(1, std::memory_order_relaxed)) {
        job(i, t);
      }
    });
  }

  template <class Work>
  void run(Work&& work) {
    std::function<void(std::size_t)> job = std::ref(work);
    work_ = &job;
    if (size_ > 1) sync_.arrive_and_wait();
    work(0);
    if (size_ > 1) sync_.arrive_and_wait();
    work_ = nullptr;
  }

 private:
  std::size_t size_;
  std::barrier<> sync_;
  std::function<void(std::size_t)>* work_ = nullptr;
  bool done_ = false;
  std::vector<std::jthread> helpers_;  // last: joined before the barrier goes
};

}  // namespace glint::simulation
