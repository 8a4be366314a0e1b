/*
 * Loads the MP3 fixture and implements RampSource::read, which writes whole frames and advances a
 * counter it shares with the test.
 */
#include "test_sources.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace glint::sound::testing {

const std::vector<std::uint8_t>& tones_mp3() {
  // The file is read on the first call and kept for the rest of the process; a missing file throws
  // rather than giving an empty track.
  static const std::vector<std::uint8_t> bytes = [] {
    std::ifstream file(GLINT_TONES_MP3, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " GLINT_TONES_MP3);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
  }();
  return bytes;
}

std::size_t RampSource::read(std::span<float> out) {
  const std::uint64_t room = out.size() / format_.channels;
  // Only whole frames are written; for example, room for 7 floats in stereo holds 3 frames, and
  // the count also stops at the frames left.
  const std::uint64_t count = std::min(room, frames_ - *frames_read);
  for (std::uint64_t f = 0; f < count; ++f) {
    // The value comes from the frame's index in the whole stream, not in this read, so the ramp
    // continues across reads.
    const float value = first_ + static_cast<float>(*frames_read + f) * step_;
    for (std::uint32_t c = 0; c < format_.channels; ++c) out[f * format_.channels + c] = value;
  }
  *frames_read += count;
  return static_cast<std::size_t>(count * format_.channels);
}

}  // namespace glint::sound::testing
