#pragma once

#include <cstddef>
#include <memory>

#include "audio/player.hpp"

namespace glint::audio::testing {

// A player without a device whose clock the test sets: it keeps count of the sources appended
// and queued, and plays a queued song to its end only when the test says so.
class TestPlayer final : public Player {
 public:
  // As the device's player: appended to an empty queue, a source starts at position 0.
  void append(std::unique_ptr<sound::Source> source) override;
  void pause() override { paused_ = true; }
  void play() override { paused_ = false; }
  bool is_paused() const override { return paused_; }
  bool empty() const override { return queued_ == 0; }
  Duration position() const override { return position_; }

  void set_position(Duration position) { position_ = position; }
  // Every queued source has played to its end; the position stays where it is.
  void finish() { queued_ = 0; }
  std::size_t queued() const { return queued_; }
  std::size_t appended() const { return appended_; }

 private:
  bool paused_ = false;
  std::size_t queued_ = 0;
  std::size_t appended_ = 0;
  Duration position_;
};

}  // namespace glint::audio::testing
