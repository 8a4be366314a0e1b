// The scene's per-frame CPU path and the cost of one shader change, on a generated script of the
// production's scale (about 170 nodes, nine goals) with six walkers precomputed over 40 s, drawn
// headless (OpenGL ES on llvmpipe here).
//
// BM_SceneFrame times update_scene_at, SceneProgram's draw, the pipeline's prepare and the
// recording of its render (encoder finished, not submitted; the GPU's own work is not timed), and
// counts the heap allocations of the scene's own part (inputs and primitive) and of the GPU part
// (prepare and recording, Dawn's included).
// BM_ShaderChange times set_shader and the fragment pipeline built on the next prepare,
// BM_SetShader the compilation alone. Every round appends a different comment to the code, so that
// the device's caches of modules and pipelines do not answer it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "nodes/graph/graph_compiler.hpp"
#include "nodes/script/graph_at.hpp"
#include "platform/gpu/context.hpp"
#include "platform/gpu/headless_environment.hpp"
#include "platform/gpu/readback.hpp"
#include "scene/pipeline/scene_pipeline.hpp"
#include "scene/scene.hpp"
#include "scene/scene_inputs.hpp"
#include "scene/scene_program.hpp"
#include "simulation/support/generated_script.hpp"
#include "support/allocation_count.hpp"

namespace glint::scene {
namespace {

constexpr Duration sim_step = Duration::from_nanos(6'944'444);
constexpr Duration track = Duration::from_secs(40);
constexpr std::uint32_t width = 1280, height = 720;

const gpu::Context& context() {
  static const std::shared_ptr<const gpu::Context> context = [] {
    gpu::testing::prepare_headless_environment();
    return gpu::create_headless_context();
  }();
  return *context;
}

struct Production {
  AnimatedGraph script = generated_script(7);
  Precomputation result;
  BindPositions bind = load_character_bind_positions();

  Production() {
    result =
        precompute_timeline(PrecomputeInput{generated_walkers({4104, 4104, 4104, 4104, 4104, 4104}),
                                            script, sim_step, Vec2{0, 0}, 3673, 1080.0f, track},
                            3);
  }
  SceneSources sources() const {
    return {
        sim_step, result.camera_path, result.walkers, result.goals, Duration::from_millis(143'500),
        bind};
  }
};

const Production& production() {
  static const Production p;
  return p;
}

Scene make_scene(const EditorGraph& graph) {
  auto scene = Scene::create(context(), Uniforms{}, compile_graph(graph).shader, {}, width, height,
                             std::vector<Bone>(max_bones), collect_literals(graph));
  if (!scene) std::abort();
  return std::move(scene).value();
}

void BM_SceneFrame(benchmark::State& state) {
  const Production& p = production();
  const Duration start = Duration::from_secs(30);
  const EditorGraph graph = graph_at(p.script, start);
  Scene scene = make_scene(graph);
  ScenePipeline pipeline = ScenePipeline::create(context(), WGPUTextureFormat::RGBA8UnormSrgb);
  const gpu::OffscreenTarget target = gpu::create_offscreen_target(
      context(), width, height, WGPUTextureFormat::RGBA8UnormSrgb, "Scene Bench Frame");
  const ui::Rectangle bounds{0, 0, float(width), float(height)};
  const ui::ClipBounds clip{0, 0, width, height};
  const SceneSources sources = p.sources();

  std::int64_t scene_allocations = 0, gpu_allocations = 0;
  std::uint64_t frame = 0;
  for (auto _ : state) {
    const Duration t = start + Duration::from_nanos(16'666'667) * (frame % 540);
    const auto begin = std::chrono::steady_clock::now();
    const std::int64_t a0 = glint::testing::heap_allocations();
    update_scene_at(sources, scene, t);
    auto primitive = draw_scene(scene, Scene::Clock::now());
    const std::int64_t a1 = glint::testing::heap_allocations();
    pipeline.prepare(*primitive, context(), bounds);
    gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(context().device(), nullptr));
    pipeline.render(encoder.get(), target.view.get(), clip);
    gpu::CommandBuffer commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
    const std::int64_t a2 = glint::testing::heap_allocations();
    primitive.reset();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    scene_allocations += a1 - a0;
    gpu_allocations += a2 - a1;
    // The queued uploads are flushed now and then, outside the timing, without drawing.
    if (++frame % 64 == 0) {
      wgpuQueueSubmit(context().queue(), 0, nullptr);
      context().wait_idle();
    }
  }
  state.counters["scene allocations/frame"] =
      benchmark::Counter(double(scene_allocations) / double(frame));
  state.counters["gpu allocations/frame"] =
      benchmark::Counter(double(gpu_allocations) / double(frame));
  state.counters["goals"] = double(scene.goal_instances.size());
  state.counters["walkers"] = double(scene.visible_characters);
}
BENCHMARK(BM_SceneFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ShaderChange(benchmark::State& state) {
  const Production& p = production();
  const EditorGraph graph = graph_at(p.script, Duration::from_secs(30));
  const CompiledGraph compiled = compile_graph(graph);
  Scene scene = make_scene(graph);
  ScenePipeline pipeline = ScenePipeline::create(context(), WGPUTextureFormat::RGBA8UnormSrgb);
  const ui::Rectangle bounds{0, 0, float(width), float(height)};
  pipeline.prepare(*draw_scene(scene, Scene::Clock::now()), context(), bounds);

  std::uint64_t round = 0;
  for (auto _ : state) {
    const std::string code = compiled.shader + "\n// round " + std::to_string(++round);
    if (!scene.set_shader(context(), code)) std::abort();
    pipeline.prepare(*draw_scene(scene, Scene::Clock::now()), context(), bounds);
    benchmark::DoNotOptimize(pipeline.fragment_pipeline());
  }
  state.counters["nodes"] = double(graph.graph.graph().node_count());
  state.counters["emitted nodes"] = double(compiled.instructions.size());
  state.counters["code bytes"] = double(compiled.shader.size());
}
BENCHMARK(BM_ShaderChange)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// A change up to its first frame drawn (on 8 x 8 targets, so that the GPU's drawing costs little):
// the driver finishes some of its compilation only when the pipeline first draws. Argument 0 draws
// the same frames without a change, for comparison.
void BM_ShaderChangeToFirstFrame(benchmark::State& state) {
  const Production& p = production();
  const EditorGraph graph = graph_at(p.script, Duration::from_secs(30));
  const CompiledGraph compiled = compile_graph(graph);
  Scene scene = make_scene(graph);
  scene.scene_buffer_size = {8, 8};
  ScenePipeline pipeline = ScenePipeline::create(context(), WGPUTextureFormat::RGBA8UnormSrgb);
  const gpu::OffscreenTarget target = gpu::create_offscreen_target(
      context(), 8, 8, WGPUTextureFormat::RGBA8UnormSrgb, "Scene Bench Frame");
  const ui::Rectangle bounds{0, 0, 8, 8};
  std::uint64_t round = 0;
  const bool change = state.range(0) != 0;
  for (auto _ : state) {
    if (change) {
      const std::string code = compiled.shader + "\n// round " + std::to_string(++round);
      if (!scene.set_shader(context(), code)) std::abort();
    }
    pipeline.prepare(*draw_scene(scene, Scene::Clock::now()), context(), bounds);
    gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(context().device(), nullptr));
    pipeline.render(encoder.get(), target.view.get(), {0, 0, 8, 8});
    gpu::submit(context(), std::move(encoder));
    context().wait_idle();
  }
}
BENCHMARK(BM_ShaderChangeToFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The compilation part of a change alone: set_shader without the pipeline build.
void BM_SetShader(benchmark::State& state) {
  const EditorGraph graph = graph_at(production().script, Duration::from_secs(30));
  const CompiledGraph compiled = compile_graph(graph);
  Scene scene = make_scene(graph);
  std::uint64_t round = 0;
  for (auto _ : state) {
    const std::string code = compiled.shader + "\n// round " + std::to_string(++round);
    if (!scene.set_shader(context(), code)) std::abort();
  }
}
BENCHMARK(BM_SetShader)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace glint::scene

BENCHMARK_MAIN();
