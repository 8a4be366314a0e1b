// Per-frame CPU work of the node graph view for a graph of the production's scale (170 nodes,
// 280 links, one new link being dragged out of an output, a menu of eight kinds): the program's
// draw (every instance list built from the editor state), the pipeline's prepare (uploads,
// uniforms, literals) and the recording of its render passes, each alone and together. Counters:
// heap allocations per frame (operator new, the GPU library's own included) and the link segments
// uploaded.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>

#include "node_view/graph_program.hpp"
#include "node_view/pipeline/node_pipeline.hpp"
#include "node_view/pipeline/preview_compiler.hpp"
#include "nodes/graph/preview_shader.hpp"
#include "nodes/support/preview_fixtures.hpp"
#include "platform/gpu/headless_environment.hpp"
#include "platform/gpu/readback.hpp"
#include "support/allocation_count.hpp"

namespace glint::nodes {
namespace {

using Clock = std::chrono::steady_clock;

const ui::Rectangle bounds{0, 0, 1920, 1080};
// The GPU draws into a small frame: the CPU work measured here does not depend on its size.
constexpr std::uint32_t frame_width = 320, frame_height = 180;

// 170 nodes of every kind in 17 columns of 10, 4 graph units apart across and 2.5 down, and
// 280 links from each node to one of the nodes in the next two columns and the neighbouring rows.
EditorGraph production_graph() {
  std::mt19937 random(11);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  constexpr int columns = 17, rows = 10;
  EditorGraph graph;
  for (int i = 0; i < columns * rows; ++i) {
    const int column = i / rows, row = i % rows;
    auto kind = static_cast<ShaderFunction>(pick(0, 15));
    if (kind == ShaderFunction::Output) kind = ShaderFunction::Add;
    if (i == columns * rows - 1) kind = ShaderFunction::Output;
    const NodeIndex n = graph.add_node(kind, -32.0f + 4.0f * static_cast<float>(column),
                                       -11.0f + 2.5f * static_cast<float>(row));
    EditorNode& node = *graph.node(n);
    node.created = {};
    node.preview = i % 40 == 7;
    if (kind == ShaderFunction::Output) graph.output = n;
  }
  for (int links = 0; links < 280;) {
    const int column = pick(0, columns - 2), row = pick(0, rows - 1);
    const int to_column = std::min(columns - 1, column + pick(1, 2));
    const int to_row = std::clamp(row + pick(-1, 1), 0, rows - 1);
    const auto from = static_cast<NodeIndex>(column * rows + row);
    const auto to = static_cast<NodeIndex>(to_column * rows + to_row);
    const std::size_t sockets = graph.node(to)->sockets.size();
    if (sockets == 0) continue;
    if (graph.connect(from, to, static_cast<std::uint32_t>(pick(0, int(sockets) - 1)))) ++links;
  }
  return graph;
}

struct Fixture {
  std::shared_ptr<const gpu::Context> shared_context = [] {
    gpu::testing::prepare_headless_environment();
    return gpu::create_headless_context();
  }();
  const gpu::Context& context = *shared_context;
  NodeEditor editor{production_graph(), PreviewShader{},
                    std::make_shared<glint::testing::CountingPreviewCompiler>()};
  NodePipeline pipeline = NodePipeline::create(context, WGPUTextureFormat::RGBA8UnormSrgb);
  gpu::OffscreenTarget target = gpu::create_offscreen_target(context, frame_width, frame_height,
                                                             WGPUTextureFormat::RGBA8UnormSrgb);

  Fixture() {
    // The context outlives the fixture's compiler; the compiler's pointer owns nothing.
    const auto compiler = gpu_preview_compiler(
        std::shared_ptr<const gpu::Context>(std::shared_ptr<void>(), &context));
    editor.preview_shader = std::make_shared<const PreviewShader>(
        initial_preview_shader(*compiler, editor.graph, Clock::now()));
    editor.zoom = 36;
    editor.menu = {ShaderFunction::Add,    ShaderFunction::Multiply, ShaderFunction::Sin,
                   ShaderFunction::Step,   ShaderFunction::InputX,   ShaderFunction::InputY,
                   ShaderFunction::InputT, ShaderFunction::LineStep};
    editor.selection = {3, 40, 41};
    editor.interaction = LinkingFromOutput{20, std::nullopt};
    editor.pointer_graph = {3, 4};
  }

  GraphPrimitive draw() { return draw_graph(editor, bounds, Clock::now()); }
  void prepare(const GraphPrimitive& p) {
    pipeline.prepare(p, context, bounds, ui::Viewport{1920, 1080, 1});
  }
  // Records the passes and ends the encoder.
  gpu::CommandBuffer record() {
    gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(context.device(), nullptr));
    pipeline.render(target.view.get(), encoder.get(), {0, 0, frame_width, frame_height});
    return gpu::CommandBuffer(wgpuCommandEncoderFinish(encoder.get(), nullptr));
  }
  void run(const gpu::CommandBuffer& commands) {
    WGPUCommandBuffer raw = commands.get();
    wgpuQueueSubmit(context.queue(), 1, &raw);
    context.wait_idle();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

enum Part { Draw = 1, Prepare = 2, Record = 4 };

// Every frame runs all three parts; only the parts asked for are timed and their allocations
// counted. The recorded commands are dropped: the software renderer would take far longer to draw
// a frame than the CPU takes to prepare it, and it shares the CPU with the measurement.
void frame(benchmark::State& state, int parts) {
  Fixture& f = fixture();
  // One frame first, so that the targets have their size and the preview pipeline is built.
  f.prepare(f.draw());
  f.run(f.record());
  long allocated = 0;
  std::size_t segments = 0;
  for (auto _ : state) {
    double elapsed = 0;
    auto measure = [&](Part part, auto&& work) {
      const long before = testing::heap_allocations();
      const auto start = Clock::now();
      work();
      if (parts & part) {
        elapsed += std::chrono::duration<double>(Clock::now() - start).count();
        allocated += testing::heap_allocations() - before;
      }
    };
    GraphPrimitive primitive;
    gpu::CommandBuffer commands;
    measure(Draw, [&] { primitive = f.draw(); });
    measure(Prepare, [&] { f.prepare(primitive); });
    measure(Record, [&] { commands = f.record(); });
    state.SetIterationTime(elapsed);
    segments = primitive.links.size();
  }
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
  state.counters["link_segments"] = static_cast<double>(segments);
}

void BM_Draw(benchmark::State& state) { frame(state, Draw); }
void BM_Prepare(benchmark::State& state) { frame(state, Prepare); }
void BM_RecordRender(benchmark::State& state) { frame(state, Record); }
void BM_DrawPrepareRecord(benchmark::State& state) { frame(state, Draw | Prepare | Record); }

BENCHMARK(BM_Draw)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Prepare)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordRender)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawPrepareRecord)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace glint::nodes

BENCHMARK_MAIN();
