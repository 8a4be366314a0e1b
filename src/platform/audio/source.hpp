#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/duration.hpp"

namespace glint::sound {

// The shape of a stream of interleaved 32-bit float samples: frames per second and samples per
// frame.
struct StreamFormat {
  std::uint32_t sample_rate = 0;
  std::uint32_t channels = 0;

  bool operator==(const StreamFormat&) const = default;
};

// The time that a number of frames lasts at a sample rate, to the nanosecond below.
constexpr Duration duration_of_frames(std::uint64_t frames, std::uint32_t sample_rate) {
  const std::uint64_t whole = frames / sample_rate;
  const std::uint64_t rest = frames % sample_rate;
  return Duration::from_secs(whole) +
         Duration::from_nanos(rest * Duration::nanos_per_second / sample_rate);
}

// A sound to play: decoded on demand, a buffer at a time, by whoever plays it.
class Source {
 public:
  virtual ~Source() = default;

  // Fixed for the whole source.
  virtual StreamFormat format() const = 0;
  // Writes the next whole frames into `out` (as many as fit) and returns the number of samples
  // written; fewer than fit only at the end, and 0 once the source has ended.
  virtual std::size_t read(std::span<float> out) = 0;
  // How long the whole source plays, when the source can tell.
  virtual std::optional<Duration> total_duration() const = 0;
};

}  // namespace glint::sound
