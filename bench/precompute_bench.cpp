// The whole-track walker precomputation on a generated script of the production's scale: the
// plain per-step procedure, the production version on one and on all threads, and the sampling
// of all nine cells of every moving walker at every step on a program compiled once.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "nodes/graph/cpu_program.hpp"
#include "nodes/graph/graph_compiler.hpp"
#include "nodes/script/graph_at.hpp"
#include "simulation/support/generated_script.hpp"
#include "simulation/support/reference_precomputation.hpp"
#include "support/allocation_count.hpp"

namespace glint {
namespace {

constexpr Duration sim_step = Duration::from_nanos(6'944'444);

PrecomputeInput track_input() {
  return PrecomputeInput{generated_walkers({4104, 4104, 4104, 4104, 4104, 4104}),
                         generated_script(7),
                         sim_step,
                         Vec2{0.0f, 0.0f},
                         3673,
                         1080.0f,
                         Duration::from_millis(143'500)};
}

std::size_t result_bytes(const Precomputation& p) {
  std::size_t bytes = p.camera_path.size() * sizeof(Vec2) + p.goals.size() * sizeof(GoalState);
  for (const Walker& w : p.walkers)
    bytes += sizeof(Walker) + w.character.steps.size() * sizeof(StepRecord);
  return bytes;
}

template <class Run>
void measure(benchmark::State& state, Run run) {
  const PrecomputeInput input = track_input();
  std::size_t size = 0;
  std::int64_t peak_over_input = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PrecomputeInput copy = input;
    const std::int64_t before = testing::heap_live_bytes();
    testing::reset_heap_peak();
    state.ResumeTiming();
    Precomputation out = run(std::move(copy));
    state.PauseTiming();
    size = result_bytes(out);
    peak_over_input = testing::heap_peak_bytes() - before;
    benchmark::DoNotOptimize(out);
    state.ResumeTiming();
  }
  state.counters["result_MB"] = static_cast<double>(size) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(peak_over_input) / 1e6;
}

void BM_Reference(benchmark::State& state) {
  measure(state, [](PrecomputeInput in) { return precompute_timeline_reference(std::move(in)); });
}

void BM_Production(benchmark::State& state) {
  const auto threads = static_cast<std::size_t>(state.range(0));
  measure(state,
          [threads](PrecomputeInput in) { return precompute_timeline(std::move(in), threads); });
}

// All nine cells of the 3x3 grid of every moving walker at every step, at the walkers' recorded
// positions, on one program compiled once (at 40 s, its literals held): the cost of the plain
// procedure's sampling without its recompiling. The production version costs less than this,
// for it evaluates only the cells the walker's rule reads and shares them between walkers on
// one cell.
void BM_NineCellsPerWalkerStep(benchmark::State& state) {
  const PrecomputeInput input = track_input();
  const Precomputation result = precompute_timeline(input);
  const EditorGraph graph = graph_at(input.animation, Duration::from_secs(40));
  CompiledGraph compiled = compile_graph(graph);
  CpuProgram program{compiled.instructions, compiled.stack, collect_literals(graph)};
  const std::uint64_t count = input.total.as_nanos() / input.step.as_nanos();
  std::vector<Vec2> starts;
  for (const Walker& w : input.walkers) {
    const GridPosition g = fresh_character(w.position).grid_position;
    starts.push_back(
        {static_cast<float>(g.x) / input.scale, static_cast<float>(g.y) / input.scale});
  }
  for (auto _ : state) {
    std::uint32_t checksum = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
      const float ts = (input.step * static_cast<std::uint32_t>(i)).as_secs_f32();
      for (std::size_t n = 0; n < result.walkers.size(); ++n) {
        const Walker& w = result.walkers[n];
        if (i < w.start_step) continue;
        // The centre before step i: the previous record's position, or the start.
        const std::uint64_t r = i - w.start_step;
        const Vec2 centre = r == 0 ? starts[n] : w.character.steps[r - 1].position;
        const auto grid = sample_grid_3x3(program, centre.x, centre.y, ts, input.scale);
        checksum += grid[4];
      }
    }
    benchmark::DoNotOptimize(checksum);
  }
}

BENCHMARK(BM_Reference)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Production)
    ->Arg(1)
    ->Arg(static_cast<std::int64_t>(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_NineCellsPerWalkerStep)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace glint

BENCHMARK_MAIN();
