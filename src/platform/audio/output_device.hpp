#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/result.hpp"
#include "platform/audio/player.hpp"
#include "platform/audio/source.hpp"

namespace glint::sound {

// The system's default audio output, opened at its own preferred rate and channel count with
// 32-bit float samples, playing one player: the device's thread asks the player for every buffer
// it plays. Closing the device (its destructor) stops all sound and the player is no longer read.
class OutputDevice {
 public:
  static Result<std::unique_ptr<OutputDevice>, std::string> open_default(
      std::shared_ptr<Player> player);

  ~OutputDevice();
  OutputDevice(const OutputDevice&) = delete;
  OutputDevice& operator=(const OutputDevice&) = delete;

  StreamFormat format() const { return format_; }
  // Frames per buffer that the device asks for.
  std::uint32_t buffer_frames() const { return buffer_frames_; }

 private:
  OutputDevice() = default;
  static void pull(void* device, std::uint8_t* stream, int bytes);

  std::uint32_t id_ = 0;
  StreamFormat format_;
  std::uint32_t buffer_frames_ = 0;
  std::shared_ptr<Player> player_;
};

}  // namespace glint::sound
