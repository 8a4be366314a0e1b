#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "core/duration.hpp"
#include "platform/audio/source.hpp"

struct _SDL_AudioStream;

namespace glint::sound {

// A queue of sources played one after the other, shared between the thread that controls it and
// the output thread that pulls samples from it (OutputDevice). A new player is playing (not
// paused) and empty.
//
// The controlling thread appends sources, sets and clears the pause flag and reads the position;
// the output thread calls `fill` for every buffer the device asks for. They share an atomic pause
// flag, an atomic count of queued sources and, behind a short lock, the waiting sources and the
// position. Sources are decoded on the output thread as they play, outside the lock.
class Player {
 public:
  using Clock = std::chrono::steady_clock;

  Player();
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Queues a source behind those still queued. Appended to an empty queue, it is the current
  // song from now on and the position is 0.
  void append(std::unique_ptr<Source> source);
  void pause() { pause_at(Clock::now()); }
  void play() { play_at(Clock::now()); }
  // The same at a given time of the clock that `fill` is given.
  void pause_at(Clock::time_point now);
  void play_at(Clock::time_point now);
  bool is_paused() const { return paused_.load(std::memory_order_acquire); }
  // The number of sources queued, the one playing included; it falls by one when a source has
  // been played to its end.
  std::size_t queued() const { return queued_.load(std::memory_order_acquire); }
  bool empty() const { return queued() == 0; }

  // The playback position within the current source, measured from the frames handed to the
  // device: the frames before the last buffer handed over, plus as much of that buffer as the
  // clock says has played since (never more than the buffer). It stands still while paused, and
  // goes on from there when playback resumes; after the last source has ended it stays at that
  // source's end.
  Duration position() const { return position_at(Clock::now()); }
  Duration position_at(Clock::time_point now) const;

  // The output thread: fills `out` with interleaved frames of `format` from the queued sources,
  // one after the other without a gap, converting each to the format; silence while paused and
  // once the queue is empty. `now` is the time at which the buffer starts to play.
  void fill(std::span<float> out, StreamFormat format, Clock::time_point now);

 private:
  // What the output thread alone touches: the source playing and its converter.
  struct Current {
    std::unique_ptr<Source> source;
    _SDL_AudioStream* converter = nullptr;  // when the source's format is not the device's
    StreamFormat device_format;
    std::uint64_t frames_handed = 0;  // device frames handed over before this buffer
    // Through the converter: source frames put in, device frames taken out, and once the source
    // has ended, the device frames that it lasts.
    std::uint64_t frames_in = 0;
    std::uint64_t frames_out = 0;
    std::optional<std::uint64_t> frames_due;
  };
  // The position as of the last buffer: `base` frames of the current source before it and
  // `buffered` frames in it, handed over at `stamp` at `rate` frames per second; and where it
  // stood when the player was paused.
  struct Clockwork {
    std::uint64_t base = 0;
    std::uint64_t buffered = 0;
    std::uint32_t rate = 0;
    Clock::time_point stamp;
    std::uint64_t paused_at = 0;
    std::uint64_t frames_at(Clock::time_point now) const;
  };

  bool start_next(StreamFormat format);
  std::size_t read_current(std::span<float> out);
  void release_current();

  std::atomic<bool> paused_{false};
  std::atomic<std::size_t> queued_{0};

  mutable std::mutex lock_;
  std::deque<std::unique_ptr<Source>> waiting_;  // behind the current source
  Clockwork clock_;

  Current current_;             // output thread only
  std::vector<float> scratch_;  // output thread only: a source's samples before conversion
};

}  // namespace glint::sound
