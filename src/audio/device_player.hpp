#pragma once

#include <memory>
#include <string>

#include "audio/player.hpp"
#include "core/result.hpp"
#include "platform/audio/output_device.hpp"
#include "platform/audio/player.hpp"

namespace glint::audio {

// The platform's player on the default output device; the device is held for the player's whole
// life and releasing it stops all sound.
class DevicePlayer final : public Player {
 public:
  // Opens the default output device with a player attached (playing, empty).
  static Result<std::unique_ptr<DevicePlayer>, std::string> open();

  void append(std::unique_ptr<sound::Source> source) override {
    player_->append(std::move(source));
  }
  void pause() override { player_->pause(); }
  void play() override { player_->play(); }
  bool is_paused() const override { return player_->is_paused(); }
  bool empty() const override { return player_->empty(); }
  Duration position() const override { return player_->position(); }

 private:
  DevicePlayer(std::shared_ptr<sound::Player> player, std::unique_ptr<sound::OutputDevice> device)
      : player_(std::move(player)), device_(std::move(device)) {}

  std::shared_ptr<sound::Player> player_;
  std::unique_ptr<sound::OutputDevice> device_;  // closed first: it reads the player
};

}  // namespace glint::audio
