/*
 * Counts appended sources, resetting the position to zero when the queue was empty.
 */
#include "test_player.hpp"

namespace glint::audio::testing {

void TestPlayer::append(std::unique_ptr<sound::Source>) {
  if (queued_ == 0) position_ = Duration::zero();
  ++queued_;
  ++appended_;
}

}  // namespace glint::audio::testing
