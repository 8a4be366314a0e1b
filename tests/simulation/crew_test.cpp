// The crew's threads: every piece of work reaches every thread once, one piece after the other,
// and shared items are each taken once, whatever the crew's size and however soon it goes.
#include "simulation/crew.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <vector>

namespace glint::simulation {
namespace {

TEST(Crew, EveryPieceReachesEveryThreadOnceAndInOrder) {
  for (std::size_t size = 1; size <= 9; ++size) {
    Crew crew(size);
    ASSERT_EQ(crew.size(), size);
    // Each thread writes only its own entries; a piece sees the whole of the piece before it.
    std::vector<int> pieces_seen(size, 0);
    std::vector<std::thread::id> ids(size);
    for (int piece = 1; piece <= 50; ++piece) {
      crew.run([&](std::size_t t) {
        for (std::size_t other = 0; other < size; ++other) {
          EXPECT_EQ(pieces_seen[other], piece - 1) << "crew of " << size << ", thread " << t;
        }
        ids[t] = std::this_thread::get_id();
      });
      crew.run([&](std::size_t t) { pieces_seen[t] = piece; });
    }
    EXPECT_EQ(ids[0], std::this_thread::get_id()) << "the calling thread is thread 0";
    EXPECT_EQ(std::set(ids.begin(), ids.end()).size(), size) << "a thread of its own each";
  }
}

TEST(Crew, SharedItemsAreEachTakenOnce) {
  Crew crew(5);
  std::vector<std::atomic<int>> taken(1000);
  std::vector<int> by_thread(crew.size(), 0);
  crew.share(taken.size(), [&](std::size_t i, std::size_t t) {
    taken[i].fetch_add(1);
    ++by_thread[t];
  });
  for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i].load(), 1) << i;
  int total = 0;
  for (int n : by_thread) total += n;
  EXPECT_EQ(total, 1000);
  crew.share(0, [&](std::size_t, std::size_t) { ADD_FAILURE() << "no items"; });
}

// A piece that throws on one thread while the others wait for something that thread was to do:
// the others are woken by the crew's stop token, the first exception reaches the caller once all
// have left, and the crew takes the next piece (or goes) as usual.
TEST(Crew, AThrowOnAnyThreadReachesTheCallerAndTheCrewGoesOn) {
  for (const std::size_t thrower : {std::size_t{0}, std::size_t{2}}) {
    Crew crew(3);
    std::atomic<int> left{0};
    std::mutex mutex;
    std::condition_variable_any never;
    auto piece = [&](std::size_t t) {
      if (t == thrower) throw std::length_error("thread " + std::to_string(t));
      std::unique_lock lock(mutex);
      never.wait(lock, crew.stop_token(), [] { return false; });
      ++left;
    };
    try {
      crew.run(piece);
      ADD_FAILURE() << "the exception of thread " << thrower << " did not reach the caller";
    } catch (const std::length_error& e) {
      EXPECT_EQ(std::string(e.what()), "thread " + std::to_string(thrower));
    }
    EXPECT_EQ(left.load(), 2) << "both other threads left the piece before run returned";
    std::vector<int> ran(crew.size(), 0);
    crew.run([&](std::size_t t) { ran[t] = 1; });
    EXPECT_EQ(ran, std::vector<int>(crew.size(), 1)) << "the next piece reaches every thread";
    EXPECT_FALSE(crew.stop_requested());
  }
}

TEST(Crew, ItsStopTokenStopsEveryPiece) {
  std::stop_source stop;
  Crew crew(4, stop.get_token());
  std::atomic<int> started{0};
  std::thread asking([&] {
    while (started.load() < 4) std::this_thread::yield();
    stop.request_stop();
  });
  // Without the stop, every thread would wait for ever.
  crew.run([&](std::size_t) {
    ++started;
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    never.wait(lock, crew.stop_token(), [] { return false; });
  });
  asking.join();
  EXPECT_TRUE(crew.stop_requested());
  std::atomic<int> items{0};
  crew.share(100, [&](std::size_t, std::size_t) { ++items; });
  EXPECT_EQ(items.load(), 0) << "a stopped crew takes no items";
}

TEST(Crew, ACrewThatGoesAtOnceEndsItsThreads) {
  for (int round = 0; round < 20; ++round) {
    Crew crew(8);  // its threads may still be starting each other when it goes
  }
}

}  // namespace
}  // namespace glint::simulation
