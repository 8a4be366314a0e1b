// Parsing the embedded models: the node body and the tray are loaded when the node pipeline is
// created, the character by the scene, the intro and the bind positions, each parsing anew.
#include <benchmark/benchmark.h>

#include "model/model_assets.hpp"
#include "model/model_loading.hpp"

namespace {

using namespace glint::model;

void BM_LoadNodeBody(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(load_static_model(assets::node_body()));
}
BENCHMARK(BM_LoadNodeBody)->Unit(benchmark::kMicrosecond);

void BM_LoadPreviewTray(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(load_morph_model(assets::preview_tray()));
}
BENCHMARK(BM_LoadPreviewTray)->Unit(benchmark::kMicrosecond);

void BM_LoadCharacter(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(load_skinned_model(assets::character()));
}
BENCHMARK(BM_LoadCharacter)->Unit(benchmark::kMicrosecond);

void BM_LoadBindPositions(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(load_bind_positions(assets::character()));
}
BENCHMARK(BM_LoadBindPositions)->Unit(benchmark::kMicrosecond);

void BM_LoadAllSymbols(benchmark::State& state) {
  for (auto _ : state) {
    for (std::size_t k = 0; k < 16; ++k) benchmark::DoNotOptimize(load_symbol_model(k));
  }
}
BENCHMARK(BM_LoadAllSymbols)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
