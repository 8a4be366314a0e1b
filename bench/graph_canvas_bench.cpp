// One frame of the node graph canvas at the production's scale: the overlay is rebuilt from the
// editor state, moved into the draw list and every text is laid out into glyph quads, as the 2D
// renderer does on the CPU before it uploads. About 170 nodes with a few hundred literal labels, a
// help box with socket names, and six timed texts on screen, all of them mid-typing.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "node_view/graph_canvas.hpp"
#include "nodes/support/preview_fixtures.hpp"
#include "platform/ui/draw_list.hpp"

namespace {

using namespace glint;

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string fonts = GLINT_BENCH_INCONSOLATA_DIR;

// 170 nodes on a grid, cycling through the kinds with inputs; every third input is fed by the
// node to its left.
AnimatedEditor production_scale() {
  constexpr ShaderFunction kinds[] = {
      ShaderFunction::Add,   ShaderFunction::Multiply, ShaderFunction::Divide,
      ShaderFunction::Step,  ShaderFunction::Modulo,   ShaderFunction::Sin,
      ShaderFunction::Atan2, ShaderFunction::LineStep, ShaderFunction::Cube};
  AnimatedEditor animated{AnimatedGraph{},
                          NodeEditor{EditorGraph{}, PreviewShader{},
                                     std::make_shared<glint::testing::CountingPreviewCompiler>()},
                          {},
                          Duration::from_millis(20'495)};
  EditorGraph& g = animated.editor.graph;
  std::vector<NodeIndex> nodes;
  int socket_count = 0;
  for (int i = 0; i < 170; ++i) {
    const auto kind = kinds[i % std::size(kinds)];
    const NodeIndex n =
        g.add_node(kind, -24.0f + 3.0f * float(i % 17), 12.0f - 2.5f * float(i / 17));
    for (std::uint32_t s = 0; s < g.node(n)->sockets.size(); ++s) {
      if (++socket_count % 3 == 0 && !nodes.empty()) (void)g.connect(nodes.back(), n, s);
    }
    nodes.push_back(n);
  }
  animated.editor.zoom = 14;
  // The pointer rests on the help button of a line step.
  const NodeIndex hovered = nodes[7];
  animated.editor.interaction =
      OverNode{hovered, g.node(hovered)->position, HitRegion::HelpButton, 0};
  for (int i = 0; i < 6; ++i) {
    TimedText t;
    t.content =
        "the walkers cross the plain\nwhile the graph rebuilds itself, line " + std::to_string(i);
    t.appear = Duration::from_millis(20'000 - 50 * std::uint64_t(i));
    t.position = {80.0f + 250.0f * float(i % 3), 120.0f + 400.0f * float(i / 3)};
    t.background = i % 2 == 0;
    t.title_font = i == 5;
    animated.timed_texts.push_back(t);
  }
  return animated;
}

void BM_GraphCanvasFrame(benchmark::State& state) {
  static const auto light = read_file(fonts + "/inconsolata-latin-300-normal.woff2");
  static const auto bold = read_file(fonts + "/inconsolata-latin-700-normal.woff2");
  static const auto mono = read_file(std::string(GLINT_BENCH_MAJOR_MONO_DIR) +
                                     "/major-mono-display-latin-400-normal.woff2");
  text::TextEngine engine;
  for (const auto* bytes : {&light, &mono, &bold}) {
    if (!engine.register_font(*bytes)) {
      state.SkipWithError("font missing");
      return;
    }
  }
  ui::Context ctx(engine, ui::Theme::dark(), text::FontId{0}, 24.0f);
  const AnimatedEditor animated = production_scale();
  const nodes::GraphCanvas canvas(animated);
  const ui::Rectangle bounds{0, 0, 1920, 1080};
  ui::DrawList list;
  std::vector<text::GlyphQuad> quads;
  std::size_t texts = 0;
  for (auto _ : state) {
    list.clear({1920, 1080});
    quads.clear();
    for (const ui::Geometry& g : canvas.draw(ctx, bounds, ui::Cursor::unavailable()))
      ui::draw_geometry(list, g, bounds);
    texts = 0;
    for (const ui::DrawItem& item : list.items()) {
      if (const auto* t = std::get_if<ui::TextItem>(&item)) {
        engine.append_quads(t->content, t->style, t->anchor.x, t->anchor.y, 1.0f, quads);
        ++texts;
      }
    }
    benchmark::DoNotOptimize(quads.data());
  }
  state.counters["texts"] = double(texts);
  state.counters["quads"] = double(quads.size());
}
BENCHMARK(BM_GraphCanvasFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
