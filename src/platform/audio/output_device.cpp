#include "platform/audio/output_device.hpp"

#include <SDL.h>

#include <span>

namespace glint::sound {
namespace {

// Used when the system does not say what its default device prefers.
constexpr int fallback_rate = 48'000;
constexpr int fallback_channels = 2;

}  // namespace

Result<std::unique_ptr<OutputDevice>, std::string> OutputDevice::open_default(
    std::shared_ptr<Player> player) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return Err(std::string("cannot start the audio output: ") + SDL_GetError());
  }
  std::unique_ptr<OutputDevice> device(new OutputDevice());
  device->player_ = std::move(player);

  SDL_AudioSpec preferred{};
  char* name = nullptr;
  int rate = fallback_rate;
  int channels = fallback_channels;
  if (SDL_GetDefaultAudioInfo(&name, &preferred, 0) == 0) {
    if (preferred.freq > 0) rate = preferred.freq;
    if (preferred.channels > 0) channels = preferred.channels;
    SDL_free(name);
  }

  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = static_cast<Uint8>(channels);
  wanted.samples = 0;  // the system's default buffer size
  wanted.callback = pull;
  wanted.userdata = device.get();
  SDL_AudioSpec obtained{};
  // SDL converts the sample format if the device needs another; rate, channels and buffer size
  // are the device's own.
  device->id_ =
      SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE |
                              SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device->id_ == 0) {
    std::string error = std::string("cannot open the default audio output: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return Err(std::move(error));
  }
  device->format_ = StreamFormat{static_cast<std::uint32_t>(obtained.freq), obtained.channels};
  device->buffer_frames_ = obtained.samples;
  SDL_PauseAudioDevice(device->id_, 0);
  return device;
}

OutputDevice::~OutputDevice() {
  // Waits for the device's thread to leave the player.
  SDL_CloseAudioDevice(id_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void OutputDevice::pull(void* device, std::uint8_t* stream, int bytes) {
  auto& self = *static_cast<OutputDevice*>(device);
  const std::span<float> out(reinterpret_cast<float*>(stream),
                             static_cast<std::size_t>(bytes) / sizeof(float));
  self.player_->fill(out, self.format_, Player::Clock::now());
}

}  // namespace glint::sound
