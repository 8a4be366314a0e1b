// The whole-track walker precomputation, on the production's own script (the embedded one, over
// its 144.5 s track) and on a generated script of the production's scale: the plain per-step
// procedure, the production version on one and on all threads, the same after an edit at 100 s
// from scratch and resumed from the run before the edit, the edited script's first 100 s alone
// (what the resumed run takes over), the whole track with one walker alone (the least any number
// of threads can take), and the sampling of all nine cells of every moving walker at every step
// on a program compiled once; and how soon a run stops once asked to, at several moments of it.
//
// Wall time is the Time column; CPU is the CPU time of the whole process, all threads together.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string_view>
#include <thread>

#include "glint_demo_script.hpp"
#include "nodes/graph/cpu_program.hpp"
#include "nodes/graph/graph_compiler.hpp"
#include "nodes/script/graph_at.hpp"
#include "nodes/script/script_reader.hpp"
#include "simulation/camera_and_goals.hpp"
#include "simulation/support/generated_script.hpp"
#include "simulation/support/reference_precomputation.hpp"
#include "support/allocation_count.hpp"

namespace glint {
namespace {

constexpr Duration sim_step = Duration::from_nanos(6'944'444);

enum class Script { Production, Generated };

AnimatedGraph production_script() {
  const std::span<const std::uint8_t> bytes = assets::animation();
  auto parsed =
      parse_animation(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!parsed) std::abort();
  return std::move(*parsed);
}

// The walkers as the application starts them, on the production's 144.5 s track or on the
// generated script's 143.5 s.
PrecomputeInput track_input(Script script) {
  const bool production = script == Script::Production;
  return PrecomputeInput{generated_walkers({4104, 4104, 4104, 4104, 4104, 4104}),
                         production ? production_script() : generated_script(7),
                         sim_step,
                         Vec2{0.0f, 0.0f},
                         3673,
                         1080.0f,
                         Duration::from_millis(production ? 144'500 : 143'500)};
}

// The edit at 100 s: a link, as the editor records it, from a node shown then onto a socket the
// program reads as a literal, so the program differs from the first step of tick 400
// on and is about as costly as before.
PrecomputeInput edited_at_100s(PrecomputeInput input) {
  const Keyframe k{400};
  AnimatedGraph& script = input.animation;
  const EditorGraph graph = graph_at(script, time_of(k));
  const auto& g = graph.stable_graph();
  const std::vector<Instruction> program = compile_instructions(graph);
  std::vector<std::pair<NodeIndex, std::uint32_t>> owner;  // by literal slot
  for (NodeIndex n = 0; n < g.node_bound(); ++n) {
    if (const EditorNode* node = g.node_weight(n)) {
      for (std::uint32_t s = 0; s < node->sockets.size(); ++s) owner.emplace_back(n, s);
    }
  }
  for (auto ins = program.rbegin(); ins != program.rend(); ++ins) {
    for (const Operand& op : ins->operands) {
      if (op.kind != Operand::Kind::Literal) continue;
      const auto [target, socket] = owner.at(op.index);
      for (NodeIndex source = 0; source < g.node_bound(); ++source) {
        if (source == target || source == graph.output || !g.contains_node(source)) continue;
        if (script.source.try_add_link(source, target,
                                       AnimatedLink{Interval::infinite(k), socket})) {
          return input;
        }
      }
    }
  }
  std::abort();
}

std::size_t result_bytes(const Precomputation& p) {
  std::size_t bytes = p.camera_path.size() * sizeof(Vec2) + p.goals.size() * sizeof(GoalState);
  for (const Walker& w : p.walkers)
    bytes += sizeof(Walker) + w.character.steps.size() * sizeof(StepRecord);
  return bytes;
}

// The mean number of distinct cells the walkers stand on over the steps in which they move: how
// many of them can be moved apart at most, for walkers on one cell read the same cells.
double mean_cells(const Precomputation& p) {
  std::uint64_t from = UINT64_MAX;
  std::size_t steps = 0;
  for (const Walker& w : p.walkers) {
    from = std::min(from, w.start_step);
    steps = std::max(steps, w.character.steps.size());
  }
  double sum = 0.0;
  for (std::size_t r = 0; r < steps; ++r) {
    std::set<std::pair<float, float>> cells;
    for (const Walker& w : p.walkers) {
      const std::uint64_t i = from + r;
      if (i < w.start_step || i - w.start_step >= w.character.steps.size()) continue;
      const Vec2 at = w.character.steps[i - w.start_step].position;
      cells.insert({at.x, at.y});
    }
    sum += static_cast<double>(cells.size());
  }
  return steps == 0 ? 0.0 : sum / static_cast<double>(steps);
}

// Times `run` on copies of the input made outside the timing; the result is let go outside it
// too. The peak of the heap over the input's copy is measured in one more run after the timed
// ones, for following it makes every allocation of every thread add to one shared counter.
template <class Run>
void measure(benchmark::State& state, const PrecomputeInput& input, Run run) {
  std::size_t size = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<Precomputation> out;
    {
      PrecomputeInput copy = input;
      state.ResumeTiming();
      out.emplace(run(std::move(copy)));
      state.PauseTiming();
    }
    size = result_bytes(*out);
    benchmark::DoNotOptimize(*out);
    out.reset();
    state.ResumeTiming();
  }
  PrecomputeInput copy = input;
  const std::int64_t before = testing::heap_live_bytes();
  testing::reset_heap_peak();
  const Precomputation out = run(std::move(copy));
  testing::end_heap_peak();
  state.counters["result_MB"] = static_cast<double>(size) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(testing::heap_peak_bytes() - before) / 1e6;
}

const PrecomputeInput& input_of(Script script) {
  static const std::map<Script, PrecomputeInput> inputs = {
      {Script::Production, track_input(Script::Production)},
      {Script::Generated, track_input(Script::Generated)}};
  return inputs.at(script);
}

void BM_Reference(benchmark::State& state, Script script) {
  measure(state, input_of(script),
          [](PrecomputeInput in) { return precompute_timeline_reference(std::move(in)); });
}

void BM_Production(benchmark::State& state, Script script) {
  const auto threads = static_cast<std::size_t>(state.range(0));
  measure(state, input_of(script),
          [threads](PrecomputeInput in) { return precompute_timeline(std::move(in), threads); });
  state.counters["cells_per_step"] = mean_cells(precompute_timeline(input_of(script), threads));
}

// The script after the edit at 100 s, simulated from scratch.
void BM_WholeAfterEditAt100s(benchmark::State& state, Script script) {
  const auto threads = static_cast<std::size_t>(state.range(0));
  measure(state, edited_at_100s(input_of(script)),
          [threads](PrecomputeInput in) { return precompute_timeline(std::move(in), threads); });
}

// The same, resumed from the run of the script before the edit, as the application does.
void BM_ResumedAfterEditAt100s(benchmark::State& state, Script script) {
  const auto threads = static_cast<std::size_t>(state.range(0));
  const std::shared_ptr<const PrecomputeHistory> before =
      precompute_timeline_resuming(input_of(script), nullptr, threads).history;
  std::uint64_t from = 0;
  measure(state, edited_at_100s(input_of(script)), [&](PrecomputeInput in) {
    ResumablePrecomputation done = precompute_timeline_resuming(std::move(in), before, threads);
    from = first_simulated_step(*done.history);
    return std::move(done.result);
  });
  state.counters["resumed_at_s"] = (sim_step * from).as_secs_f32();
}

// The edited script's track cut at 100 s: what the resumed run takes over rather than simulates,
// so that the whole run less this is about the least a resumed run can cost.
void BM_FirstHundredSeconds(benchmark::State& state, Script script) {
  const auto threads = static_cast<std::size_t>(state.range(0));
  PrecomputeInput input = edited_at_100s(input_of(script));
  input.total = Duration::from_secs(100);
  measure(state, input,
          [threads](PrecomputeInput in) { return precompute_timeline(std::move(in), threads); });
}

// The whole track with the first walker alone, on one thread: a walker's steps follow one another,
// so this is about the least the run of all walkers can take on any number of threads.
void BM_OneWalker(benchmark::State& state, Script script) {
  PrecomputeInput input = input_of(script);
  input.walkers.resize(1);
  measure(state, input, [](PrecomputeInput in) { return precompute_timeline(std::move(in), 1); });
}

// All nine cells of the 3x3 grid of every moving walker at every step, at the walkers' recorded
// positions, on one program compiled once (at 40 s, its literals held): the cost of the plain
// procedure's sampling without its recompiling. The production version costs less than this,
// for it evaluates only the cells the walker's rule reads and shares them between walkers on
// one cell.
void BM_NineCellsPerWalkerStep(benchmark::State& state) {
  const PrecomputeInput& input = input_of(Script::Generated);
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

// The time from a request to stop to the end of the run, the request made `delay` ms after the run
// began (while the programs are built, or while the walkers move): on the generated script, and
// on a chain of 20,000 nodes, whose steps are long.
void BM_StopLatency(benchmark::State& state, bool chain) {
  static const PrecomputeInput chain_input{generated_walkers({4104, 4104, 4104, 4104, 4104, 4104}),
                                           chain_script(20'000),
                                           sim_step,
                                           Vec2{0.0f, 0.0f},
                                           3673,
                                           1080.0f,
                                           Duration::from_millis(143'500)};
  const PrecomputeInput& input = chain ? chain_input : input_of(Script::Generated);
  const auto threads = static_cast<std::size_t>(state.range(0));
  const auto delay = std::chrono::milliseconds(state.range(1));
  std::size_t finished_first = 0;
  for (auto _ : state) {
    std::stop_source stop;
    auto run = std::async(std::launch::async, [&, copy = input]() mutable {
      try {
        (void)precompute_timeline(std::move(copy), threads, stop.get_token());
        return false;
      } catch (const PrecomputationStopped&) {
        return true;
      }
    });
    std::this_thread::sleep_for(delay);
    const auto asked = std::chrono::steady_clock::now();
    stop.request_stop();
    if (!run.get()) ++finished_first;
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
  }
  state.counters["finished_first"] = static_cast<double>(finished_first);
}

const std::int64_t all_threads =
    static_cast<std::int64_t>(std::max(1u, std::thread::hardware_concurrency()));

// The fastest of the repetitions (--benchmark_repetitions=N), beside mean and median.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void register_all() {
  for (const auto& [name, chain] : {std::pair{"generated", false}, std::pair{"chain", true}}) {
    benchmark::RegisterBenchmark((std::string("BM_StopLatency/") + name).c_str(), BM_StopLatency,
                                 chain)
        ->ArgsProduct({{1, all_threads}, {5, 50, 300}})
        ->ArgNames({"threads", "after_ms"})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5)
        ->UseManualTime();
  }
  for (const auto& [name, script] :
       {std::pair{"production", Script::Production}, std::pair{"generated", Script::Generated}}) {
    const std::string suffix = std::string("/") + name;
    benchmark::RegisterBenchmark(("BM_Reference" + suffix).c_str(), BM_Reference, script)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->ComputeStatistics("min", fastest);
    for (auto* b :
         {benchmark::RegisterBenchmark(("BM_Production" + suffix).c_str(), BM_Production, script),
          benchmark::RegisterBenchmark(("BM_WholeAfterEditAt100s" + suffix).c_str(),
                                       BM_WholeAfterEditAt100s, script),
          benchmark::RegisterBenchmark(("BM_ResumedAfterEditAt100s" + suffix).c_str(),
                                       BM_ResumedAfterEditAt100s, script),
          benchmark::RegisterBenchmark(("BM_FirstHundredSeconds" + suffix).c_str(),
                                       BM_FirstHundredSeconds, script)}) {
      b->Arg(1)
          ->Arg(all_threads)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(1.0)
          ->MeasureProcessCPUTime()
          ->UseRealTime()
          ->ComputeStatistics("min", fastest);
    }
    benchmark::RegisterBenchmark(("BM_OneWalker" + suffix).c_str(), BM_OneWalker, script)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->ComputeStatistics("min", fastest);
  }
  benchmark::RegisterBenchmark("BM_NineCellsPerWalkerStep", BM_NineCellsPerWalkerStep)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(1.0);
}

}  // namespace
}  // namespace glint

int main(int argc, char** argv) {
  // Freed memory stays with the process, so that every run writes its 6.5 MB of records into
  // pages the process already has, as in a program that runs precomputation after
  // precomputation: a fresh page costs tens of microseconds on its first write on some virtual
  // machines, which would swamp the figures and vary with the allocator's history.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  glint::register_all();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
