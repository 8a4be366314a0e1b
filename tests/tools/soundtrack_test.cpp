// The committed sound track, decoded by the player's own decoder (libmpg123).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "arrangement/arrangement.hpp"
#include "production_data.hpp"

namespace glint {
namespace {

using test::decoded_soundtrack;

TEST(Soundtrack, DecodesToTheEndAtTheArrangementsLength) {
  const test::DecodedSoundtrack& d = decoded_soundtrack();
  EXPECT_EQ(d.rate, 44100u);
  EXPECT_EQ(d.channels, 2u);
  // The length the player reports before decoding is the length it decodes: nothing breaks off.
  ASSERT_TRUE(d.total_frames.has_value());
  EXPECT_EQ(*d.total_frames, d.frames());
  ASSERT_TRUE(d.length.has_value());
  EXPECT_NEAR(d.length->as_secs_f64(), arrangement::length_seconds, arrangement::seconds_per_tick);
}

TEST(Soundtrack, StartsWithATagNamingTheProductionThenAnInfoHeader) {
  const auto& bytes = test::soundtrack();
  ASSERT_GT(bytes.size(), 1000u);
  const std::string_view head(reinterpret_cast<const char*>(bytes.data()), 4096);
  ASSERT_EQ(head.substr(0, 3), "ID3");
  const std::size_t tag = 10 + (std::size_t{bytes[6]} << 21 | std::size_t{bytes[7]} << 14 |
                                std::size_t{bytes[8]} << 7 | std::size_t{bytes[9]});
  EXPECT_NE(head.substr(0, tag).find("glintmoor"), std::string_view::npos);
  // The first frame after the tag is MPEG-1 Layer III and carries the Info header.
  ASSERT_LT(tag + 200, head.size());
  EXPECT_EQ(bytes[tag], 0xFF);
  EXPECT_EQ(bytes[tag + 1] & 0xFE, 0xFA);
  EXPECT_NE(head.substr(tag, 200).find("Info"), std::string_view::npos);
}

// Energy above about 2 kHz in a stretch of the track, from a one-pole high-pass of the mix.
std::vector<float> high_band(const test::DecodedSoundtrack& d) {
  std::vector<float> out(d.frames());
  const float a = std::exp(-2.0f * 3.14159265f * 2000.0f / 44100.0f);
  float low = 0.0f;
  for (std::size_t f = 0; f < d.frames(); ++f) {
    const float x = 0.5f * (d.samples[2 * f] + d.samples[2 * f + 1]);
    low = a * low + (1.0f - a) * x;
    out[f] = x - low;
  }
  return out;
}

double mean_square(const std::vector<float>& x, double from, double to) {
  const auto lo = static_cast<std::size_t>(from * 44100.0);
  const auto hi = std::min(x.size(), static_cast<std::size_t>(to * 44100.0));
  double sum = 0;
  for (std::size_t i = lo; i < hi; ++i) sum += static_cast<double>(x[i]) * x[i];
  return sum / static_cast<double>(std::max<std::size_t>(1, hi - lo));
}

// Each time the walkers reach a goal, the bells ring: the high band jumps.
TEST(Soundtrack, RingsAtEveryGoalReached) {
  const std::vector<float> high = high_band(decoded_soundtrack());
  const auto& goals = test::goal_reach_times();
  ASSERT_EQ(goals.size(), 9u);
  for (const auto& g : goals) {
    const double t = g.reached.as_secs_f64();
    const double rise =
        10.0 * std::log10(mean_square(high, t, t + 0.08) / mean_square(high, t - 0.25, t - 0.01));
    EXPECT_GT(rise, 5.0) << "goal reached at " << t << " s";
  }
}

TEST(Soundtrack, EndsInSilence) {
  const test::DecodedSoundtrack& d = decoded_soundtrack();
  ASSERT_GT(d.frames(), 44100u);
  const auto last = d.samples.end() - 2 * 22050;
  EXPECT_LT(*std::max_element(last, d.samples.end(),
                              [](float a, float b) { return std::fabs(a) < std::fabs(b); }),
            1e-3f);
}

}  // namespace
}  // namespace glint
