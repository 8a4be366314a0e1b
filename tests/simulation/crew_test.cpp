// The crew's threads: every piece of work reaches every thread once, one piece after the other,
// and shared items are each taken once, whatever the crew's size and however soon it goes.
#include "simulation/crew.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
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

TEST(Crew, ACrewThatGoesAtOnceEndsItsThreads) {
  for (int round = 0; round < 20; ++round) {
    Crew crew(8);  // its threads may still be starting each other when it goes
  }
}

}  // namespace
}  // namespace glint::simulation
