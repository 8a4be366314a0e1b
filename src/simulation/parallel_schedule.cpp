#include "simulation/parallel_schedule.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace glint::simulation {

namespace {

// Steps after which a thread looks whether the walkers it moves have parted.
constexpr std::uint64_t steps_per_turn = 32;
// Steps after which a thread hands its walkers on to wait for a thread again, where others wait.
constexpr std::uint64_t steps_per_shift = 9 * steps_per_turn;

// Walkers on one cell at step `next`, waiting for a thread or moved by one.
struct Group {
  std::vector<std::size_t> walkers;
  std::uint64_t next = 0;
};

// A group's walkers and trails, moved to the thread that moves them, away from their neighbours,
// and put back before any of them is handed on; with pointers to them as simulate_walkers takes
// them.
struct GroupAtHand {
  std::vector<Walker> walkers;
  std::vector<Trail> trails;
  std::vector<Walker*> walker_pointers;
  std::vector<Trail*> trail_pointers;

  void take(const Group& group, std::vector<Walker>& all, std::vector<Trail>& all_trails) {
    walkers.clear();
    trails.clear();
    for (std::size_t w : group.walkers) {
      walkers.push_back(std::move(all[w]));
      trails.push_back(std::move(all_trails[w]));
    }
    walker_pointers.clear();
    trail_pointers.clear();
    for (std::size_t g = 0; g < walkers.size(); ++g) {
      walker_pointers.push_back(&walkers[g]);
      trail_pointers.push_back(&trails[g]);
    }
  }
  void put_back(const Group& group, std::vector<Walker>& all, std::vector<Trail>& all_trails) {
    for (std::size_t g = 0; g < walkers.size(); ++g) {
      all[group.walkers[g]] = std::move(walkers[g]);
      all_trails[group.walkers[g]] = std::move(trails[g]);
    }
  }
};

// The queue of groups waiting for a thread, and what each thread does with it.
class Schedule {
 public:
  Schedule(const PrecomputeInput& input, const std::vector<Segment>& segments,
           PreparedTrack& prepared, std::vector<Walker>& walkers, std::vector<Trail>& trails,
           std::uint64_t from, std::uint64_t count)
      : input_(input),
        segments_(segments),
        prepared_(prepared),
        walkers_(walkers),
        trails_(trails),
        count_(count) {
    std::vector<std::size_t> all(walkers.size());
    for (std::size_t w = 0; w < all.size(); ++w) all[w] = w;
    for (Group& g : by_cell(all, from)) waiting_.push_back(std::move(g));
    waiting_count_ = waiting_.size();
  }

  // One thread's part: groups taken from the queue and moved, until every walker is at the end
  // or the crew is stopped.
  void run_thread(const std::stop_token& stop) {
    WalkerContext context;
    context.stop = stop;
    context.prepared = &prepared_;
    GroupAtHand at_hand;
    std::unique_lock lock(mutex_);
    while (std::optional<Group> mine = next_group(lock, context)) {
      lock.unlock();
      move(std::move(*mine), at_hand, context);
      lock.lock();
      --moving_;
      if (moving_ == 0 && waiting_.empty()) handed_out_.notify_all();
    }
  }

 private:
  // The walkers given grouped by the cell they stand on, each group at step `next`.
  std::vector<Group> by_cell(const std::vector<std::size_t>& ws, std::uint64_t next) const {
    std::vector<Group> groups;
    for (std::size_t w : ws) {
      auto same = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
        return walkers_[g.walkers.front()].character.grid_position ==
               walkers_[w].character.grid_position;
      });
      if (same == groups.end()) {
        groups.push_back({{w}, next});
      } else {
        same->walkers.push_back(w);
      }
    }
    return groups;
  }

  // With the lock held: the group that this thread moves next, taken from the queue; while none
  // waits, the thread prepares rows ahead of the walkers or waits for a group to be handed out.
  // None once no group waits and none is moved, or once the crew is stopped.
  std::optional<Group> next_group(std::unique_lock<std::mutex>& lock, WalkerContext& context) {
    while (!context.stop.stop_requested()) {
      if (!waiting_.empty()) {
        Group mine = std::move(waiting_.front());
        waiting_.pop_front();
        waiting_count_ = waiting_.size();
        ++moving_;
        return mine;
      }
      if (moving_ == 0) return std::nullopt;
      lock.unlock();
      const bool made = prepared_.make_next(context.maker, context.stop);
      lock.lock();
      // Whatever was handed out or finished meanwhile has been said while this thread held no
      // lock: look again before waiting to hear of it.
      if (!made && waiting_.empty() && moving_ != 0) {
        handed_out_.wait(lock, context.stop, [&] { return !waiting_.empty() || moving_ == 0; });
      }
    }
    return std::nullopt;
  }

  // Moves a group turn by turn to the end of the track, handing walkers on between turns.
  void move(Group mine, GroupAtHand& at_hand, WalkerContext& context) {
    at_hand.take(mine, walkers_, trails_);
    while (mine.next < count_) {
      const std::uint64_t end = std::min(count_, (mine.next / steps_per_turn + 1) * steps_per_turn);
      simulate_walkers(input_, segments_, at_hand.walker_pointers, at_hand.trail_pointers,
                       mine.next, end, context);
      mine.next = end;
      if (mine.next < count_) hand_on(mine, at_hand);
    }
    at_hand.put_back(mine, walkers_, trails_);
  }

  // At the end of a turn: the walkers that have parted from the first of the group wait for a
  // thread, and at the end of a shift, where groups wait, the group goes to the end of the queue
  // and the thread takes the first. `mine` and `at_hand` are then the group the thread moves on.
  void hand_on(Group& mine, GroupAtHand& at_hand) {
    const GridPosition cell = at_hand.walkers.front().character.grid_position;
    const bool parted =
        !std::all_of(at_hand.walkers.begin(), at_hand.walkers.end(),
                     [&](const Walker& w) { return w.character.grid_position == cell; });
    const bool shift_over = mine.next % steps_per_shift == 0 && waiting_count_ > 0;
    if (!parted && !shift_over) return;
    at_hand.put_back(mine, walkers_, trails_);
    {
      std::lock_guard lock(mutex_);
      if (parted) {
        // Keep the first walker's cell; the others wait for a thread.
        std::vector<Group> groups = by_cell(mine.walkers, mine.next);
        mine = std::move(groups.front());
        for (std::size_t g = 1; g < groups.size(); ++g) waiting_.push_back(std::move(groups[g]));
      }
      if (mine.next % steps_per_shift == 0 && !waiting_.empty()) {
        waiting_.push_back(std::move(mine));
        mine = std::move(waiting_.front());
        waiting_.pop_front();
      }
      waiting_count_ = waiting_.size();
    }
    handed_out_.notify_all();
    at_hand.take(mine, walkers_, trails_);
  }

  const PrecomputeInput& input_;
  const std::vector<Segment>& segments_;
  PreparedTrack& prepared_;
  std::vector<Walker>& walkers_;
  std::vector<Trail>& trails_;
  const std::uint64_t count_;

  std::mutex mutex_;
  std::deque<Group> waiting_;               // groups waiting for a thread
  std::atomic<std::size_t> waiting_count_;  // their number, read without the lock
  std::size_t moving_ = 0;                  // threads moving a group
  // Waits end when walkers are handed out or finish, and when the crew is stopped (a thread has
  // thrown, or the run is no longer wanted).
  std::condition_variable_any handed_out_;
};

}  // namespace

void simulate_in_parallel(const PrecomputeInput& input, const std::vector<Segment>& segments,
                          PreparedTrack& prepared, std::vector<Walker>& walkers,
                          std::vector<Trail>& trails, std::uint64_t from, std::uint64_t count,
                          Crew& crew, std::size_t threads) {
  Schedule schedule(input, segments, prepared, walkers, trails, from, count);
  crew.run([&](std::size_t thread) {
    if (thread < threads) schedule.run_thread(crew.stop_token());
  });
}

}  // namespace glint::simulation
