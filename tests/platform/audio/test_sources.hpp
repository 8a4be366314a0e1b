#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/source.hpp"

namespace glint::sound::testing {

// The bytes of tests/audio/fixtures/tones.mp3: 2 s of four notes at 44,100 Hz in stereo.
const std::vector<std::uint8_t>& tones_mp3();
inline constexpr std::uint64_t tones_frames = 88'200;

// A source of `frames` frames in which every sample of frame i is `first + i * step`; it counts
// the frames read from it.
class RampSource final : public Source {
 public:
  RampSource(StreamFormat format, std::uint64_t frames, float first = 0.0f, float step = 1.0f)
      : format_(format), frames_(frames), first_(first), step_(step) {}

  StreamFormat format() const override { return format_; }
  std::size_t read(std::span<float> out) override;
  std::optional<Duration> total_duration() const override {
    return duration_of_frames(frames_, format_.sample_rate);
  }
  // Shared with the test, which keeps it after the source has gone to a player.
  std::shared_ptr<std::uint64_t> frames_read = std::make_shared<std::uint64_t>(0);

 private:
  StreamFormat format_;
  std::uint64_t frames_;
  float first_;
  float step_;
};

// Wraps a source and counts the frames read from it.
class CountingSource final : public Source {
 public:
  explicit CountingSource(std::unique_ptr<Source> inner) : inner_(std::move(inner)) {}
  StreamFormat format() const override { return inner_->format(); }
  std::size_t read(std::span<float> out) override {
    const std::size_t n = inner_->read(out);
    *frames_read += n / inner_->format().channels;
    return n;
  }
  std::optional<Duration> total_duration() const override { return inner_->total_duration(); }
  // Read by the test while the device's thread plays the source.
  std::shared_ptr<std::atomic<std::uint64_t>> frames_read =
      std::make_shared<std::atomic<std::uint64_t>>(0);

 private:
  std::unique_ptr<Source> inner_;
};

}  // namespace glint::sound::testing
