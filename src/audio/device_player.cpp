/*
 * Opens the default output device with a new platform player attached and wraps the two in a
 * DevicePlayer.
 */
#include "audio/device_player.hpp"

#include <utility>

namespace glint::audio {

Result<std::unique_ptr<DevicePlayer>, std::string> DevicePlayer::open() {
  auto player = std::make_shared<sound::Player>();
  auto device = sound::OutputDevice::open_default(player);
  // With no usable device, its error goes back to the caller and the player is dropped.
  if (!device) return Err(std::move(device).error());
  return std::unique_ptr<DevicePlayer>(
      new DevicePlayer(std::move(player), std::move(device).value()));
}

}  // namespace glint::audio
