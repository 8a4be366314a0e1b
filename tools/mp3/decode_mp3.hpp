#pragma once

// Decodes a whole MP3 held in memory with libmpg123, gapless: the encoder's delay and padding,
// which the Info header records, are cut, so the result is exactly as long as what was encoded.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace glint::tools {

struct DecodedMp3 {
  long rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved
  std::string error;           // empty when the whole stream decoded

  std::size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

DecodedMp3 decode_mp3(std::span<const std::uint8_t> bytes);

// The stream's length in frames as its Info header gives it, read without decoding (what a
// player reports as the song's length); -1 when it cannot tell.
long long mp3_length(std::span<const std::uint8_t> bytes, long* rate = nullptr);

}  // namespace glint::tools
