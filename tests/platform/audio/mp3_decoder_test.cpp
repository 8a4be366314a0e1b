#include "platform/audio/mp3_decoder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "test_sources.hpp"

namespace glint::sound {
namespace {

using testing::tones_frames;
using testing::tones_mp3;

// Every sample of the stream, read `chunk` samples at a time.
std::vector<float> decode_all(Mp3Decoder& decoder, std::size_t chunk) {
  std::vector<float> all;
  std::vector<float> buffer(chunk);
  for (;;) {
    const std::size_t n = decoder.read(buffer);
    EXPECT_EQ(n % decoder.format().channels, 0u) << "a read must end on a whole frame";
    if (n == 0) break;
    all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return all;
}

// Sign changes of one channel over frames [from, to).
int zero_crossings(const std::vector<float>& samples, int channel, int from, int to) {
  int crossings = 0;
  for (int f = from + 1; f < to; ++f) {
    if ((samples[2 * (f - 1) + channel] < 0) != (samples[2 * f + channel] < 0)) ++crossings;
  }
  return crossings;
}

TEST(Mp3Decoder, ReportsTheExactLengthOfTheStreamWithoutDecodingIt) {
  auto decoder = Mp3Decoder::open(tones_mp3());
  ASSERT_TRUE(decoder) << decoder.error();
  EXPECT_EQ(decoder.value()->format(), (StreamFormat{44'100, 2}));
  EXPECT_EQ(decoder.value()->total_frames(), tones_frames);
  EXPECT_EQ(decoder.value()->total_duration(), Duration::from_secs(2));
}

TEST(Mp3Decoder, DecodesAsManyFramesAsItsLengthSaysInAnyChunkSize) {
  for (std::size_t chunk : {3u, 1000u, 8193u}) {
    auto decoder = Mp3Decoder::open(tones_mp3());
    ASSERT_TRUE(decoder) << decoder.error();
    const std::vector<float> all = decode_all(*decoder.value(), chunk);
    EXPECT_EQ(all.size(), 2 * tones_frames) << "chunk " << chunk;
    std::vector<float> more(64);
    EXPECT_EQ(decoder.value()->read(more), 0u) << "an ended stream stays ended";
  }
}

TEST(Mp3Decoder, GivesBackTheNotesThatWereEncoded) {
  auto decoder = Mp3Decoder::open(tones_mp3());
  ASSERT_TRUE(decoder) << decoder.error();
  const std::vector<float> all = decode_all(*decoder.value(), 4096);
  ASSERT_EQ(all.size(), 2 * tones_frames);
  // Inside each half-second note, a sine of f Hz crosses zero 2f times a second: the left
  // channel plays A4, C#5, E5, A5 and the right one a fifth above.
  const double notes[] = {440.0, 554.365, 659.255, 880.0};
  for (int n = 0; n < 4; ++n) {
    const int from = n * 22'050 + 2'205;  // 0.05 s into the note, away from the fades
    const int to = from + 17'640;         // 0.4 s
    EXPECT_NEAR(zero_crossings(all, 0, from, to), 2 * notes[n] * 0.4, 3) << "left, note " << n;
    EXPECT_NEAR(zero_crossings(all, 1, from, to), 3 * notes[n] * 0.4, 3) << "right, note " << n;
  }
  float peak = 0;
  for (float s : all) peak = std::max(peak, std::abs(s));
  EXPECT_NEAR(peak, 0.3f, 0.05f);
}

TEST(Mp3Decoder, RefusesBytesThatHoldNoMpegAudio) {
  const std::string text(20'000, 'x');
  const std::vector<std::uint8_t> cases[] = {
      {},
      std::vector<std::uint8_t>(text.begin(), text.end()),
      std::vector<std::uint8_t>(tones_mp3().begin(), tones_mp3().begin() + 3),
  };
  for (const auto& bytes : cases) {
    auto decoder = Mp3Decoder::open(bytes);
    ASSERT_FALSE(decoder) << bytes.size() << " bytes";
    EXPECT_FALSE(decoder.error().empty());
  }
}

}  // namespace
}  // namespace glint::sound
