/*
 * Plays the embedded soundtrack through the audio device. create opens a device player and pairs
 * it with the soundtrack's bytes, returning the device error if opening fails. start_song then
 * decodes those bytes as MP3, hands the decoder to the player and returns the song's length; a
 * song that cannot be opened or measured is fatal.
 */
#include "audio/audio.hpp"

#include <utility>

#include "audio/device_player.hpp"
#include "core/fatal.hpp"
#include "glint_soundtrack.hpp"
#include "platform/audio/mp3_decoder.hpp"

namespace glint::audio {

Result<Audio, std::string> Audio::create() {
  auto player = DevicePlayer::open();
  if (!player) return Err(std::move(player).error());
  return Audio(std::move(player).value(), assets::soundtrack());
}

Audio::Audio(std::unique_ptr<Player> player, std::span<const std::uint8_t> song)
    : player_(std::move(player)), song_(song) {}

Duration Audio::start_song() {
  auto decoder = sound::Mp3Decoder::open(song_);
  if (!decoder) fatal("Could not open song!: " + decoder.error());
  // The length is read before the decoder is moved into the player.
  const std::optional<Duration> length = decoder.value()->total_duration();
  if (!length) fatal("Could not get song length!");
  player_->append(std::move(decoder).value());
  return *length;
}

}  // namespace glint::audio
