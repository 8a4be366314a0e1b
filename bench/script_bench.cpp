// Timeline sampling (per node, per playback step) and reading and writing a script of the size
// of the production's own. Allocations are counted: sampling must make none.
#include <benchmark/benchmark.h>

#include <string>

#include "nodes/script/script_reader.hpp"
#include "nodes/script/script_writer.hpp"
#include "nodes/script/timeline.hpp"
#include "script_fixtures.hpp"
#include "support/allocation_count.hpp"

namespace glint {
namespace {

// Builds thirty keys at 122, 136, … up to 528 (122 + 29 × 14), each holding x = k and y = k mod 7,
// so the sampled value differs from key to key.
Timeline<Vec2> thirty_keys() {
  Timeline<Vec2> t;
  for (std::uint32_t k = 0; k < 30; ++k) {
    t.tree[Keyframe{122 + k * 14}] = Vec2{static_cast<float>(k), static_cast<float>(k % 7)};
  }
  return t;
}

// The sample time steps by about 7.8 ms and wraps at 150 s, so successive calls land in different
// spans of the timeline; the heap counter is read around the whole loop, and any allocation made
// by value_at shows up as a nonzero counter.
void BM_ValueAt(benchmark::State& state) {
  const Timeline<Vec2> t = thirty_keys();
  std::uint64_t nanos = 0;
  const long before = glint::testing::heap_allocations();
  for (auto _ : state) {
    nanos = (nanos + 7'777'777) % 150'000'000'000;
    benchmark::DoNotOptimize(t.value_at(Duration::from_nanos(nanos)));
  }
  state.counters["allocations"] = static_cast<double>(glint::testing::heap_allocations() - before);
}
BENCHMARK(BM_ValueAt);

void BM_VisibilityAt(benchmark::State& state) {
  Timeline<bool> t;
  // Five keys alternate by parity: 0 false, 167 true, 202 false, 319 true, 360 false.
  for (std::uint32_t k : {0u, 167u, 202u, 319u, 360u}) t.tree[Keyframe{k}] = k % 2 == 1;
  std::uint64_t nanos = 0;
  const long before = glint::testing::heap_allocations();
  for (auto _ : state) {
    nanos = (nanos + 7'777'777) % 150'000'000'000;
    benchmark::DoNotOptimize(t.visibility_at(Duration::from_nanos(nanos)));
  }
  state.counters["allocations"] = static_cast<double>(glint::testing::heap_allocations() - before);
}
BENCHMARK(BM_VisibilityAt);

void BM_WriteAnimation(benchmark::State& state) {
  const AnimatedGraph a = testing::generated_script(7, 174);
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Every round writes the same script, so the length kept from the last round stands for every
    // iteration when bytes are reported.
    const std::string text = write_animation(a);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_WriteAnimation);

void BM_ParseAnimation(benchmark::State& state) {
  // The text is written once, outside the timed loop, so only parsing is measured; a refusal marks
  // the run as errored.
  const std::string text = write_animation(testing::generated_script(7, 174));
  for (auto _ : state) {
    auto read = parse_animation(text);
    if (!read) state.SkipWithError("the script did not read");
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_ParseAnimation);

}  // namespace
}  // namespace glint

BENCHMARK_MAIN();
