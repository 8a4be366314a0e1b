#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "audio/player.hpp"
#include "core/duration.hpp"
#include "core/result.hpp"

namespace glint::audio {

// The sound track player and the production's master clock: the embedded song on a player.
class Audio {
 public:
  // The embedded sound track on the default output device. Fails with the platform's error when
  // there is no usable output device.
  static Result<Audio, std::string> create();

  // A song on a given player (tests give a player whose position they set). The song's bytes
  // must outlive the Audio.
  Audio(std::unique_ptr<Player> player, std::span<const std::uint8_t> song);

  // Queues the song from its beginning behind anything still queued and returns its length.
  // Aborts with "Could not open song!" when the song cannot be decoded and with "Could not get
  // song length!" when its length cannot be told.
  Duration start_song();
  // The playback position within the current song.
  Duration song_position() const { return player_->position(); }

  // Pause and resume, the pause flag and the empty queue, for the application to use directly.
  Player& player() { return *player_; }
  const Player& player() const { return *player_; }

 private:
  std::unique_ptr<Player> player_;
  std::span<const std::uint8_t> song_;
};

}  // namespace glint::audio
