// The sound track player's costs: opening the embedded song (at boot and at every restart), one
// device buffer on the output thread (decoding and converting to the device's rate) and reading
// the position on the GUI thread (once per frame).
#include <benchmark/benchmark.h>

#include <vector>

#include "glint_soundtrack.hpp"
#include "platform/audio/mp3_decoder.hpp"
#include "platform/audio/player.hpp"

namespace {

using glint::sound::Mp3Decoder;
using glint::sound::Player;
using glint::sound::StreamFormat;

std::unique_ptr<Mp3Decoder> open_song() {
  return Mp3Decoder::open(glint::assets::soundtrack()).value();
}

void BM_OpenSong(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(open_song());
}
BENCHMARK(BM_OpenSong)->Unit(benchmark::kMillisecond);

// One buffer of 1024 frames for a 48 kHz stereo device.
void BM_FillBuffer(benchmark::State& state) {
  Player player;
  std::vector<float> buffer(2 * 1024);
  const StreamFormat device{48'000, 2};
  const auto now = Player::Clock::now();
  player.append(open_song());
  for (auto _ : state) {
    if (player.empty()) {
      state.PauseTiming();
      player.append(open_song());
      state.ResumeTiming();
    }
    player.fill(buffer, device, now);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_FillBuffer)->Unit(benchmark::kMicrosecond);

void BM_Position(benchmark::State& state) {
  Player player;
  for (auto _ : state) benchmark::DoNotOptimize(player.position());
}
BENCHMARK(BM_Position);

}  // namespace

BENCHMARK_MAIN();
