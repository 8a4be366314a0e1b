#pragma once

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace glint::simulation {

// The threads of one precomputation, started once and given one piece of work after another:
// run(work) calls work(t) on thread t for every t below size() (the calling thread is thread 0)
// and returns when all have returned.
//
// A piece of work that throws on any thread stops the others early: the crew's stop token (see
// stop_token()) is requested, so that threads that wait for each other, or loop over items, can
// look at it and leave. Once every thread has left the piece, run rethrows the first exception;
// the crew can then be given more work or destroyed. The stop token given to the crew (a run that
// is no longer wanted) stops every piece in the same way.
class Crew {
 public:
  explicit Crew(std::size_t size, std::stop_token stop = {})
      : size_(std::max<std::size_t>(size, 1)), stop_(std::move(stop)), sync_(size_) {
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

  // Requested when a thread of the piece that runs now has thrown, or when the crew's own stop
  // token has been. Valid while a piece runs, on every thread of it.
  std::stop_token stop_token() const { return piece_stop_->get_token(); }
  // While a piece runs, whether its token is requested; between pieces, whether the crew's own
  // is (a piece stopped by it has returned with its work undone).
  bool stop_requested() const {
    return stop_.stop_requested() || (piece_stop_ != nullptr && piece_stop_->stop_requested());
  }

  // Calls job(i, t) for every i below count, each once, on thread t: the threads take the next
  // i whenever they are free, so that items of uneven cost are shared out evenly. The threads
  // take no more items once the crew is stopped.
  template <class Job>
  void share(std::size_t count, Job&& job) {
    std::atomic<std::size_t> next{0};
    run([&](std::size_t t) {
      for (std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
           i < count && !stop_requested(); i = next.fetch_add(1, std::memory_order_relaxed)) {
        job(i, t);
      }
    });
  }

  template <class Work>
  void run(Work&& work) {
    std::stop_source piece_stop;
    // The crew's stop reaches the piece's (at once, when it was requested before).
    const std::stop_callback forward(stop_, [&piece_stop] { piece_stop.request_stop(); });
    std::exception_ptr first;
    std::mutex first_mutex;
    std::function<void(std::size_t)> job = [&](std::size_t t) {
      try {
        work(t);
      } catch (...) {
        {
          const std::lock_guard lock(first_mutex);
          if (!first) first = std::current_exception();
        }
        piece_stop.request_stop();
      }
    };
    piece_stop_ = &piece_stop;
    work_ = &job;
    if (size_ > 1) sync_.arrive_and_wait();
    job(0);
    if (size_ > 1) sync_.arrive_and_wait();
    work_ = nullptr;
    piece_stop_ = nullptr;
    if (first) std::rethrow_exception(first);
  }

 private:
  std::size_t size_;
  std::stop_token stop_;
  std::barrier<> sync_;
  std::function<void(std::size_t)>* work_ = nullptr;
  std::stop_source* piece_stop_ = nullptr;
  bool done_ = false;
  std::vector<std::jthread> helpers_;  // last: joined before the barrier goes
};

}  // namespace glint::simulation
