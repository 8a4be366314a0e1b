/*
 * Plays the tones track in real time through a Player attached to the default output device and
 * checks the player's position against the wall clock. The position advances while playing and
 * holds while paused. It stops at the track's end and starts again from zero for a new track.
 * Decoding keeps pace with playback rather than running ahead of it.
 */
#include "platform/audio/output_device.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "platform/audio/mp3_decoder.hpp"
#include "test_sources.hpp"

// These tests play in real time on SDL's dummy driver (SDL_AUDIODRIVER=dummy), which takes each
// buffer and waits as long as it would play.
namespace glint::sound {
namespace {

using namespace std::chrono_literals;

std::unique_ptr<Source> tones() {
  auto decoder = Mp3Decoder::open(testing::tones_mp3());
  // A failed open is recorded as a non-fatal test failure here rather than stopping the helper.
  if (!decoder) ADD_FAILURE() << decoder.error();
  return std::move(decoder).value();
}

// Owns a player and the device opened on it; the device stays null when opening fails, and each
// test asserts on it before touching the player.
struct Playing {
  std::shared_ptr<Player> player = std::make_shared<Player>();
  std::unique_ptr<OutputDevice> device;
  Playing() {
    auto opened = OutputDevice::open_default(player);
    if (!opened) {
      ADD_FAILURE() << opened.error();
      return;
    }
    device = std::move(opened).value();
  }
};

// The buffers the device asks for, as a time: the position may lag the wall clock by that much.
Duration buffer_time(const OutputDevice& device) {
  return duration_of_frames(device.buffer_frames(), device.format().sample_rate);
}

TEST(OutputDevice, OpensTheDefaultDevice) {
  Playing p;
  ASSERT_TRUE(p.device);
  EXPECT_GT(p.device->format().sample_rate, 0u);
  EXPECT_GT(p.device->format().channels, 0u);
  EXPECT_GT(p.device->buffer_frames(), 0u);
}

TEST(OutputDevice, PositionAdvancesWhilePlayingAndStopsWhilePaused) {
  Playing p;
  ASSERT_TRUE(p.device);
  p.player->append(tones());
  // Wall time is measured around the sleep, so the upper bound allows for a sleep that overruns.
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(400ms);
  const Duration played = p.player->position();
  const auto wall = Duration::from_nanos(static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
          .count()));
  // Of the 400 ms slept, at least 100 ms must have played, which leaves room for the device to
  // start.
  EXPECT_GT(played, Duration::from_millis(100));
  EXPECT_LE(played, wall + buffer_time(*p.device));

  p.player->pause();
  const Duration held = p.player->position();
  // After pausing, the position is frozen at the pause moment, which can be no earlier than the
  // earlier reading.
  EXPECT_GE(held, played);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(p.player->position(), held);

  p.player->play();
  std::this_thread::sleep_for(300ms);
  EXPECT_GT(p.player->position(), held + Duration::from_millis(100));
}

TEST(OutputDevice, APlayedOutTrackStaysAtItsEndAndAFreshOnePlaysFromZero) {
  Playing p;
  ASSERT_TRUE(p.device);
  p.player->append(tones());
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Polls with a 10 s cap, so a track that never ends fails the test instead of hanging it; the
  // track itself is 2 s.
  while (!p.player->empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(p.player->empty()) << "the two-second track never ended";
  // The position reaches the end as the last buffer plays, and stays there.
  const auto last_buffer = std::chrono::nanoseconds(buffer_time(*p.device).as_nanos());
  std::this_thread::sleep_for(last_buffer + 50ms);
  EXPECT_EQ(p.player->position(), Duration::from_secs(2));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(p.player->position(), Duration::from_secs(2));

  p.player->append(tones());
  // Appending to a player that has played out resets the position at once, before the device has
  // pulled anything of the new track.
  EXPECT_EQ(p.player->position(), Duration::zero());
  std::this_thread::sleep_for(300ms);
  EXPECT_GT(p.player->position(), Duration::from_millis(100));
  EXPECT_LT(p.player->position(), Duration::from_millis(1000));
}

TEST(OutputDevice, DecodesWhilePlayingNotAhead) {
  Playing p;
  ASSERT_TRUE(p.device);
  auto counted = std::make_unique<testing::CountingSource>(tones());
  // The counter is shared, so it can still be read after the source has moved into the player.
  const auto read = counted->frames_read;
  p.player->append(std::move(counted));
  std::this_thread::sleep_for(300ms);
  const std::uint64_t frames = *read;
  EXPECT_GT(frames, 0u);
  // After 0.3 s of a 2 s track, decoding far ahead of playback would show up as 44,100 or more
  // frames read.
  EXPECT_LT(frames, testing::tones_frames / 2) << "half the track decoded after 0.3 s";
}

}  // namespace
}  // namespace glint::sound
