#include "platform/audio/player.hpp"

#include <SDL_audio.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

namespace glint::sound {
namespace {

// Frames of a source read at a time when it has to be converted to the device's format.
constexpr std::size_t conversion_frames = 4096;
// The most channels a source may have.
constexpr std::size_t most_channels = 8;

}  // namespace

std::uint64_t Player::Clockwork::frames_at(Clock::time_point now) const {
  std::uint64_t played = 0;
  if (now > stamp) {
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now - stamp).count();
    played = static_cast<std::uint64_t>(static_cast<unsigned __int128>(nanos) * rate /
                                        Duration::nanos_per_second);
  }
  return base + std::min(played, buffered);
}

Player::Player() : scratch_(conversion_frames * most_channels) {}

Player::~Player() { release_current(); }

void Player::append(std::unique_ptr<Source> source) {
  std::lock_guard guard(lock_);
  if (queued_.load(std::memory_order_acquire) == 0) {
    clock_ = Clockwork{};
    clock_.stamp = Clock::now();
  }
  waiting_.push_back(std::move(source));
  queued_.fetch_add(1, std::memory_order_acq_rel);
}

void Player::pause_at(Clock::time_point now) {
  std::lock_guard guard(lock_);
  if (!paused_.load(std::memory_order_acquire)) clock_.paused_at = clock_.frames_at(now);
  paused_.exchange(true, std::memory_order_acq_rel);
}

void Player::play_at(Clock::time_point now) {
  std::lock_guard guard(lock_);
  if (paused_.exchange(false, std::memory_order_acq_rel)) {
    // The rest of the last buffer plays from now on, so the position goes on from where it
    // stood rather than jumping to the end of that buffer.
    const std::uint64_t handed = clock_.base + clock_.buffered;
    clock_.base = std::min(clock_.paused_at, handed);
    clock_.buffered = handed - clock_.base;
    clock_.stamp = now;
  }
}

Duration Player::position_at(Clock::time_point now) const {
  std::lock_guard guard(lock_);
  if (clock_.rate == 0) return Duration::zero();
  const bool paused = paused_.load(std::memory_order_acquire);
  return duration_of_frames(paused ? clock_.paused_at : clock_.frames_at(now), clock_.rate);
}

bool Player::start_next(StreamFormat format) {
  std::unique_ptr<Source> next;
  {
    std::lock_guard guard(lock_);
    if (waiting_.empty()) return false;
    next = std::move(waiting_.front());
    waiting_.pop_front();
  }
  current_ = Current{};
  current_.source = std::move(next);
  current_.device_format = format;
  const StreamFormat own = current_.source->format();
  if (own != format) {
    if (own.channels == 0 || own.channels > most_channels) {
      spdlog::error("A sound with {} channels cannot be played", own.channels);
    } else {
      current_.converter = SDL_NewAudioStream(
          AUDIO_F32SYS, static_cast<Uint8>(own.channels), static_cast<int>(own.sample_rate),
          AUDIO_F32SYS, static_cast<Uint8>(format.channels), static_cast<int>(format.sample_rate));
      if (current_.converter == nullptr) {
        spdlog::error("A sound cannot be converted for the output device: {}", SDL_GetError());
      }
    }
    // A source that cannot be converted plays as if it had ended at once.
    if (current_.converter == nullptr) current_.frames_due = 0;
  }
  return true;
}

std::size_t Player::read_current(std::span<float> out) {
  const std::size_t frame = current_.device_format.channels;
  out = out.first(out.size() / frame * frame);
  if (current_.converter == nullptr) {
    return current_.frames_due ? 0 : current_.source->read(out);
  }
  // The converter holds back the frames its filter still needs to look past; once the source has
  // ended, silence pushes them out, and the output is cut at the length of the source.
  const std::size_t own_channels = current_.source->format().channels;
  const std::span<float> chunk = std::span(scratch_).first(conversion_frames * own_channels);
  for (;;) {
    std::size_t room = out.size() / frame;
    if (current_.frames_due) {
      if (current_.frames_out >= *current_.frames_due) return 0;
      room = std::min<std::uint64_t>(room, *current_.frames_due - current_.frames_out);
    }
    const int got = SDL_AudioStreamGet(current_.converter, out.data(),
                                       static_cast<int>(room * frame * sizeof(float)));
    if (got < 0) {
      spdlog::error("Converting a sound for the output device failed: {}", SDL_GetError());
      return 0;
    }
    if (got > 0) {
      const std::size_t frames = static_cast<std::size_t>(got) / sizeof(float) / frame;
      current_.frames_out += frames;
      return frames * frame;
    }
    std::size_t samples = 0;
    if (!current_.frames_due) {
      samples = current_.source->read(chunk);
      current_.frames_in += samples / own_channels;
      if (samples == 0) {
        const StreamFormat own = current_.source->format();
        current_.frames_due =
            static_cast<std::uint64_t>(static_cast<unsigned __int128>(current_.frames_in) *
                                       current_.device_format.sample_rate / own.sample_rate);
      }
    }
    if (samples == 0) {
      std::fill(chunk.begin(), chunk.end(), 0.0f);
      samples = chunk.size();
    }
    if (SDL_AudioStreamPut(current_.converter, chunk.data(),
                           static_cast<int>(samples * sizeof(float))) != 0) {
      spdlog::error("Converting a sound for the output device failed: {}", SDL_GetError());
      return 0;
    }
  }
}

void Player::release_current() {
  if (current_.converter != nullptr) SDL_FreeAudioStream(current_.converter);
  current_ = Current{};
}

void Player::fill(std::span<float> out, StreamFormat format, Clock::time_point now) {
  std::size_t written = 0;
  if (!paused_.load(std::memory_order_acquire) && format.channels > 0) {
    // The source whose frames were handed over last in this buffer: its frames before the
    // buffer and its frames up to the end of what it handed over.
    bool played = false;
    std::uint64_t played_base = current_.frames_handed;
    std::uint64_t played_total = current_.frames_handed;
    std::size_t finished = 0;
    while (written < out.size()) {
      if (!current_.source) {
        if (!start_next(format)) break;
        played = true;
        played_base = 0;
        played_total = 0;
      }
      const std::size_t got = read_current(out.subspan(written));
      if (got == 0) {
        release_current();
        ++finished;
        continue;
      }
      written += got;
      current_.frames_handed += got / format.channels;
      played = true;
      played_total = current_.frames_handed;
    }
    if (played || finished > 0) {
      std::lock_guard guard(lock_);
      if (played) {
        clock_.base = played_base;
        clock_.buffered = played_total - played_base;
        clock_.rate = format.sample_rate;
        clock_.stamp = now;
      }
      queued_.fetch_sub(finished, std::memory_order_acq_rel);
    }
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(written), out.end(), 0.0f);
}

}  // namespace glint::sound
