// Cost of moving the animated editor along the timeline, on a script the size of the production's
// (174 nodes, 280 links): a step within a tick (pan, zoom, positions and literals re-sampled, no
// program), the interval scan alone (over ticks where nothing begins or ends), and a backwards step
// (everything rebuilt and recompiled; the preview program is generated but its GPU compile is left
// out).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "nodes/editor/animated_editor.hpp"
#include "nodes/graph/elements/node_kinds.hpp"
#include "nodes/script/graph_at.hpp"
#include "nodes/support/preview_fixtures.hpp"

namespace glint {
namespace {

constexpr std::uint32_t last_tick = 590;

AnimatedGraph make_script(int node_count, int link_count) {
  std::mt19937 random(7);
  auto uniform = [&](std::uint32_t lo, std::uint32_t hi) {
    return std::uniform_int_distribution<std::uint32_t>(lo, hi)(random);
  };
  auto value = [&] { return std::uniform_real_distribution<float>(-8.0f, 8.0f)(random); };
  AnimatedGraph script;
  for (std::uint32_t k = 0; k <= last_tick; k += 20) {
    script.pan_history.tree[Keyframe{k}] = {value() / 8.0f, value() / 8.0f};
    script.zoom_history.tree[Keyframe{k}] = 10.0f + value();
  }
  const ShaderFunction kinds[] = {ShaderFunction::Add, ShaderFunction::Multiply,
                                  ShaderFunction::Step, ShaderFunction::Sin};
  for (int i = 0; i < node_count; ++i) {
    const ShaderFunction f = i == 0 ? ShaderFunction::Output : kinds[uniform(0, 3)];
    const std::uint32_t start = i == 0 ? 0 : uniform(0, 400);
    AnimatedNode node{f,
                      i == 0 || uniform(0, 9) != 0
                          ? Interval::infinite(Keyframe{start})
                          : Interval::finite(Keyframe{start}, Keyframe{start + uniform(1, 150)}),
                      {},
                      {}};
    for (int key = 0; key < 4; ++key) {
      node.movements.tree[Keyframe{start + uniform(0, 150)}] = {value(), value()};
    }
    for (const InputSocket& socket : input_sockets(f)) {
      auto& field = node.fields.emplace_back();
      field.tree[Keyframe{start}] = socket.literal;
      field.tree[Keyframe{start + uniform(1, 150)}] = value();
    }
    script.source.add_node(std::move(node));
  }
  // Links run from higher to lower node indices, so no cycle can form.
  while (static_cast<int>(script.source.graph().link_count()) < link_count) {
    const NodeIndex to = uniform(0, node_count - 2);
    const NodeIndex from = uniform(to + 1, node_count - 1);
    const std::size_t sockets = script.source.node_weight(to)->fields.size();
    const std::uint32_t start = uniform(0, 450);
    script.source.try_add_link(
        from, to, AnimatedLink{Interval::infinite(Keyframe{start}), uniform(0, sockets - 1)});
  }
  return script;
}

AnimatedEditor make_editor() {
  AnimatedGraph script = make_script(174, 280);
  EditorGraph graph = graph_at(script, Duration::zero());
  return AnimatedEditor{std::move(script),
                        NodeEditor(std::move(graph), PreviewShader{},
                                   std::make_shared<glint::testing::CountingPreviewCompiler>()),
                        {},
                        Duration::zero()};
}

void BM_AdvanceWithinTick(benchmark::State& state) {
  AnimatedEditor editor = make_editor();
  Duration t = time_of(Keyframe{300}) + Duration::from_nanos(1);
  advance_to(editor, t);
  for (auto _ : state) {
    t += Duration::from_nanos(1);
    benchmark::DoNotOptimize(advance_to(editor, t));
  }
}
BENCHMARK(BM_AdvanceWithinTick);

void BM_IntervalScan(benchmark::State& state) {
  const AnimatedGraph script = make_script(174, 280);
  for (auto _ : state) {
    benchmark::DoNotOptimize(visible_set_changes(script, Keyframe{1000}, Keyframe{1001}));
  }
}
BENCHMARK(BM_IntervalScan);

void BM_AdvanceBackwards(benchmark::State& state) {
  AnimatedEditor editor = make_editor();
  const Duration late = time_of(Keyframe{500});
  const Duration early = time_of(Keyframe{499});
  for (auto _ : state) {
    advance_to(editor, late);
    benchmark::DoNotOptimize(advance_to(editor, early));
  }
}
BENCHMARK(BM_AdvanceBackwards);

}  // namespace
}  // namespace glint

BENCHMARK_MAIN();
