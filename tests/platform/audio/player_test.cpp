/*
 * Drives a Player with no device: each call to fill is one device buffer, and every position is
 * asked for at an explicit time, so no test depends on real time. The tests cover silence when the
 * player is empty and gapless queueing. They also cover the position within the last buffer, pause
 * and resume, and the end position of a finished source. Conversion to the device's format and
 * decoding only on demand are tested too.
 */
#include "platform/audio/player.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/mp3_decoder.hpp"
#include "test_sources.hpp"

namespace glint::sound {
namespace {

using testing::RampSource;
using namespace std::chrono_literals;

constexpr StreamFormat stereo_48k{48'000, 2};
// A fixed instant 1000 s past the clock's epoch; every time in the tests is an offset from it.
const Player::Clock::time_point t0 = Player::Clock::time_point() + 1000s;

// Frames at 48 kHz as a duration; for example, 192 frames is 4 ms.
Duration frames_at_48k(std::uint64_t frames) { return duration_of_frames(frames, 48'000); }

// One device buffer of `frames` frames.
std::vector<float> pull(Player& player, std::size_t frames, Player::Clock::time_point at,
                        StreamFormat format = stereo_48k) {
  // Prefilled with -1 so that any sample the player leaves unwritten shows up, since the player's
  // silence is 0.
  std::vector<float> out(frames * format.channels, -1.0f);
  player.fill(out, format, at);
  return out;
}

TEST(Player, StartsPlayingAndEmptyAndGivesSilence) {
  Player player;
  EXPECT_FALSE(player.is_paused());
  EXPECT_TRUE(player.empty());
  EXPECT_EQ(player.position_at(t0), Duration::zero());
  for (float s : pull(player, 64, t0)) ASSERT_EQ(s, 0.0f);
  EXPECT_EQ(player.position_at(t0 + 1s), Duration::zero());
}

TEST(Player, PlaysItsSourcesOneAfterTheOtherWithoutAGap) {
  Player player;
  player.append(std::make_unique<RampSource>(stereo_48k, 300, 1000.0f));
  player.append(std::make_unique<RampSource>(stereo_48k, 100, 5000.0f));
  EXPECT_EQ(player.queued(), 2u);

  std::vector<float> played;
  std::vector<std::size_t> queued;
  for (int b = 0; b < 4; ++b) {
    // Four 128-frame buffers, 512 frames in all, handed over 10 ms apart.
    const std::vector<float> out = pull(player, 128, t0 + b * 10ms);
    played.insert(played.end(), out.begin(), out.end());
    queued.push_back(player.queued());
  }
  for (std::size_t f = 0; f < 512; ++f) {
    // Frames 0 to 299 come from the first ramp (1000 + f) and frames 300 to 399 from the second
    // (5000 + f - 300). Frames 400 to 511 are silence; for example, frame 300 is 5000.
    const float want = f < 300 ? 1000.0f + f : f < 400 ? 5000.0f + (f - 300) : 0.0f;
    ASSERT_EQ(played[2 * f], want) << "frame " << f;
    ASSERT_EQ(played[2 * f + 1], want) << "frame " << f;
  }
  // The first source ends in the third buffer, the second in the fourth.
  EXPECT_EQ(queued, (std::vector<std::size_t>{2, 2, 1, 0}));
}

TEST(Player, PositionFollowsTheFramesHandedToTheDeviceAndTheClockWithinTheLastBuffer) {
  Player player;
  player.append(std::make_unique<RampSource>(stereo_48k, 48'000));
  pull(player, 480, t0);  // 10 ms
  EXPECT_EQ(player.position_at(t0), Duration::zero());
  // 4 ms into a buffer handed over at t0 is 0.004 * 48,000 = 192 frames.
  EXPECT_EQ(player.position_at(t0 + 4ms), frames_at_48k(192));
  EXPECT_EQ(player.position_at(t0 + 500ms), frames_at_48k(480))
      << "never past what was handed over";
  pull(player, 480, t0 + 10ms);
  EXPECT_EQ(player.position_at(t0 + 10ms), frames_at_48k(480));
  // The 480 frames handed over earlier plus 5 ms (240 frames) into the second buffer give 720.
  EXPECT_EQ(player.position_at(t0 + 15ms), frames_at_48k(720));
}

TEST(Player, StandsStillWhilePausedAndGoesOnWhereItStopped) {
  Player player;
  auto source = std::make_unique<RampSource>(stereo_48k, 48'000);
  const auto read = source->frames_read;
  player.append(std::move(source));
  pull(player, 480, t0);
  player.pause_at(t0 + 4ms);
  EXPECT_TRUE(player.is_paused());
  EXPECT_EQ(player.position_at(t0 + 4ms), frames_at_48k(192));

  // Buffers pulled while paused are silent and read nothing, so the source's count stays at the
  // first buffer's 480.
  for (float s : pull(player, 480, t0 + 10ms)) ASSERT_EQ(s, 0.0f);
  EXPECT_EQ(*read, 480u) << "nothing is decoded while paused";
  EXPECT_EQ(player.position_at(t0 + 1s), frames_at_48k(192));
  EXPECT_EQ(player.position_at(t0 + 1h), frames_at_48k(192));

  // The rest of the buffer handed over before the pause plays first.
  player.play_at(t0 + 1h);
  EXPECT_FALSE(player.is_paused());
  EXPECT_EQ(player.position_at(t0 + 1h), frames_at_48k(192));
  // 2 ms after resuming adds 96 frames to 192, giving 288; the clock cannot carry the position
  // past the 480 frames handed over before the pause.
  EXPECT_EQ(player.position_at(t0 + 1h + 2ms), frames_at_48k(288));
  EXPECT_EQ(player.position_at(t0 + 1h + 1s), frames_at_48k(480));
  const std::vector<float> out = pull(player, 480, t0 + 1h + 6ms);
  // Each ramp sample equals its frame index, so 480 shows that the next buffer starts where the
  // first one ended.
  EXPECT_EQ(out[0], 480.0f) << "playback continues with the next frame";
  EXPECT_EQ(player.position_at(t0 + 1h + 6ms), frames_at_48k(480));
}

TEST(Player, KeepsTheEndPositionOfAPlayedOutSourceAndRestartsAtZeroWhenOneIsAppended) {
  Player player;
  player.append(std::make_unique<RampSource>(stereo_48k, 1000));
  // Three 480-frame buffers (1440 frames) drain the 1000-frame source within the third buffer.
  for (int b = 0; b < 3; ++b) pull(player, 480, t0 + b * 10ms);
  EXPECT_TRUE(player.empty());
  EXPECT_EQ(player.position_at(t0 + 1h), frames_at_48k(1000));

  player.append(std::make_unique<RampSource>(stereo_48k, 1000));
  EXPECT_FALSE(player.empty());
  EXPECT_EQ(player.position_at(t0 + 1h), Duration::zero()) << "before the device takes it up";
  pull(player, 480, t0 + 1h);
  // 5 ms after the new buffer is 240 frames, counted from the start of the new source.
  EXPECT_EQ(player.position_at(t0 + 1h + 5ms), frames_at_48k(240));
}

TEST(Player, ConvertsASourceToTheDevicesRateAndChannels) {
  Player player;
  constexpr StreamFormat mono_22k{22'050, 1};
  // A step of 0 makes every sample 0.25, so conversion should leave the value unchanged.
  auto source = std::make_unique<RampSource>(mono_22k, 22'050, 0.25f, 0.0f);  // 1 s of 0.25
  player.append(std::move(source));
  std::uint64_t frames = 0;
  std::vector<float> middle;
  // Buffers are 1 s apart, so the clock never holds the position back. The cap of 200 buffers
  // keeps a player that never empties from looping forever.
  for (int b = 0; !player.empty() && b < 200; ++b) {
    const std::vector<float> out = pull(player, 1024, t0 + b * 1s);
    // Buffer 10 covers device frames 10,240 to 11,263, well inside the converted second and away
    // from both of its ends.
    if (b == 10) middle = out;
    frames += 1024;
  }
  ASSERT_TRUE(player.empty());
  // Both channels carry the mono signal.
  for (float s : middle) ASSERT_NEAR(s, 0.25f, 1e-3f);
  // One second of the source is one second at the device's rate.
  EXPECT_EQ(player.position_at(t0 + 1000s), Duration::from_secs(1));
  // At least 48,000 device frames were pulled for 22,050 source frames at 22,050 Hz.
  EXPECT_GE(frames, 48'000u);
}

TEST(Player, DecodesOnlyWhatItPlays) {
  Player player;
  auto decoder = Mp3Decoder::open(testing::tones_mp3());
  ASSERT_TRUE(decoder) << decoder.error();
  auto counted = std::make_unique<testing::CountingSource>(std::move(decoder).value());
  const auto read = counted->frames_read;
  player.append(std::move(counted));
  EXPECT_EQ(*read, 0u);
  // The device format matches the MP3's 44,100 Hz stereo, so four 1024-frame buffers read exactly
  // 4096 frames.
  for (int b = 0; b < 4; ++b) pull(player, 1024, t0 + b * 20ms, StreamFormat{44'100, 2});
  EXPECT_EQ(*read, 4096u);
}

}  // namespace
}  // namespace glint::sound
