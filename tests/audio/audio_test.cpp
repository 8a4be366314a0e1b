/*
 * Tests Audio against a TestPlayer whose position the test sets, and against a real device player.
 * They check that start_song queues behind what is already queued and returns the song's length,
 * and that this length matches a full decode of the soundtrack. They also check that bytes which
 * do not open as MP3 abort, and how pause, play and a played-out queue behave in real time.
 */
#include "audio/audio.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "audio/device_player.hpp"
#include "glint_soundtrack.hpp"
#include "platform/audio/mp3_decoder.hpp"
#include "test_player.hpp"
#include "tones.hpp"

namespace glint::audio {
namespace {

using namespace std::chrono_literals;
using testing::TestPlayer;
using testing::tones;

TEST(Audio, StartSongQueuesTheSongBehindWhatIsQueuedAndReturnsItsLength) {
  auto player = std::make_unique<TestPlayer>();
  TestPlayer& test = *player;
  Audio audio(std::move(player), tones());
  // tones() lasts two seconds, so each start_song returns that length.
  EXPECT_EQ(audio.start_song(), Duration::from_secs(2));
  EXPECT_EQ(test.queued(), 1u);
  EXPECT_EQ(audio.start_song(), Duration::from_secs(2));
  EXPECT_EQ(test.queued(), 2u) << "a second copy waits behind the first";
  // song_position reports the player's position as the test set it.
  test.set_position(Duration::from_millis(1500));
  EXPECT_EQ(audio.song_position(), Duration::from_millis(1500));
}

TEST(Audio, TheEmbeddedSoundTrackLastsAsLongAsItDecodes) {
  auto decoder = sound::Mp3Decoder::open(assets::soundtrack());
  ASSERT_TRUE(decoder) << decoder.error();
  const sound::StreamFormat format = decoder.value()->format();
  // Decodes the whole soundtrack in chunks of 8192 frames; read yields samples, so dividing by the
  // channel count gives frames.
  std::vector<float> buffer(8192 * format.channels);
  std::uint64_t frames = 0;
  while (const std::size_t n = decoder.value()->read(buffer)) frames += n / format.channels;

  Audio audio(std::make_unique<TestPlayer>(), assets::soundtrack());
  // The length start_song reports must equal those decoded frames at the stream's sample rate.
  EXPECT_EQ(audio.start_song(), sound::duration_of_frames(frames, format.sample_rate));
}

TEST(AudioDeathTest, AbortsWhenTheSongCannotBeOpened) {
  // Bytes that do not open as an MP3 stream.
  const std::vector<std::uint8_t> not_mp3(4096, 0x20);
  Audio audio(std::make_unique<TestPlayer>(), not_mp3);
  EXPECT_DEATH(audio.start_song(), "^Could not open song!");
}

// The application's use of the player on SDL's dummy driver, in real time: boot queues the song
// paused, "begin" plays it, a pause holds the position, and once the song has played out a
// resume starts it again from the beginning.
TEST(Audio, PlaysPausesAndRestartsAPlayedOutSongFromTheBeginning) {
  auto device = DevicePlayer::open();
  ASSERT_TRUE(device) << device.error();
  Audio audio(std::move(device).value(), tones());
  audio.start_song();
  audio.player().pause();
  // Paused before any playback, the position stays at zero through the wait.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(audio.song_position(), Duration::zero());
  EXPECT_FALSE(audio.player().empty());

  audio.player().play();
  std::this_thread::sleep_for(300ms);
  const Duration playing = audio.song_position();
  EXPECT_GT(playing, Duration::from_millis(100));
  audio.player().pause();
  const Duration held = audio.song_position();
  std::this_thread::sleep_for(200ms);
  // While paused the position does not advance.
  EXPECT_EQ(audio.song_position(), held);

  audio.player().play();
  // Waits at most ten seconds for the two-second song to drain from the queue.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!audio.player().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(audio.player().empty()) << "the song never ended";
  audio.player().pause();
  const Duration ended = audio.song_position();
  // Near the end of the two-second track.
  EXPECT_GT(ended, Duration::from_millis(1800));

  // Resuming: the queue is empty, so the song is queued again first.
  if (audio.player().empty()) audio.start_song();
  audio.player().play();
  // A song queued onto an empty queue starts again from position zero.
  EXPECT_LT(audio.song_position(), Duration::from_millis(50));
  std::this_thread::sleep_for(300ms);
  EXPECT_GT(audio.song_position(), Duration::from_millis(100));
  EXPECT_LT(audio.song_position(), Duration::from_millis(1000));
}

TEST(Audio, CreateOpensTheDefaultDeviceWithNothingQueued) {
  auto audio = Audio::create();
  ASSERT_TRUE(audio) << audio.error();
  EXPECT_TRUE(audio->player().empty());
  EXPECT_FALSE(audio->player().is_paused());
  EXPECT_EQ(audio->song_position(), Duration::zero());
  audio->start_song();
  EXPECT_FALSE(audio->player().empty());
}

}  // namespace
}  // namespace glint::audio
