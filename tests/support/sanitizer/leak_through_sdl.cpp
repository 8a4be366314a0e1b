// A program that leaks a block of 100 bytes from its own SDL audio callback, then ends. The test
// sanitizer.leak_through_sdl_is_reported expects the sanitizer build's leak check to report it:
// no suppression may hide a leak of the program's own code because its stack passes through SDL.

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<bool> called{false};

[[gnu::noinline]] void leak_a_block() {
  auto* block = static_cast<volatile char*>(std::malloc(100));
  block[0] = 1;
}

void SDLCALL fill(void*, Uint8* stream, int length) {
  SDL_memset(stream, 0, static_cast<std::size_t>(length));
  if (!called.exchange(true)) leak_a_block();
}

}  // namespace

int main() {
  if (SDL_Init(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "no audio: %s\n", SDL_GetError());
    return 1;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = 44100;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = 512;
  wanted.callback = fill;
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device == 0) {
    std::fprintf(stderr, "no audio device: %s\n", SDL_GetError());
    return 1;
  }
  SDL_PauseAudioDevice(device, 0);
  for (int i = 0; i < 500 && !called; ++i) SDL_Delay(10);
  SDL_CloseAudioDevice(device);
  SDL_Quit();
  std::puts(called ? "the callback ran" : "the callback never ran");
  return called ? 0 : 1;
}
