// Laying out and making glyph quads for a screenful of text, as a frame does once the atlas holds
// the glyphs.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/text/text_engine.hpp"

namespace {

using namespace glint::text;

// Reads the whole file as bytes; a file that cannot be opened yields an empty vector, and the
// benchmarks skip when registration then gives no id.
std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kParagraph =
    "The walkers cross the plain while the shader graph rebuilds itself, node by node, "
    "and the sound track keeps the time for everything that moves on the screen.";

void BM_LayoutAndQuads(benchmark::State& state) {
  // Static, so the font is read from disk once per process and shared by every run of this
  // benchmark.
  static const auto font =
      read_file(std::string(GLINT_BENCH_INCONSOLATA_DIR) + "/inconsolata-latin-300-normal.woff2");
  TextEngine engine;
  const auto id = engine.register_font(font);
  if (!id) {
    state.SkipWithError("font missing");
    return;
  }
  const TextStyle style{.font = *id, .size = 24, .line_height = 1.2f, .max_width = 400};
  Layout layout;
  std::vector<GlyphQuad> quads;
  // The argument gives how many paragraphs make up one frame: 1 or 50, each laid out 30 units
  // below the previous one.
  const int texts = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Clearing keeps the vector's capacity, so later rounds append into storage already grown by
    // the first.
    quads.clear();
    for (int i = 0; i < texts; ++i) {
      // The same Layout object is passed to every call, and its quads are appended before the next
      // layout overwrites it.
      engine.layout(kParagraph, style, 10, 30.0f * static_cast<float>(i), layout);
      engine.append_quads(layout, 1.5f, quads);
    }
    benchmark::DoNotOptimize(quads.data());
  }
  // Items are characters: iterations × paragraphs × paragraph length.
  state.SetItemsProcessed(state.iterations() * texts * static_cast<int64_t>(kParagraph.size()));
}
BENCHMARK(BM_LayoutAndQuads)->Arg(1)->Arg(50);

void BM_Measure(benchmark::State& state) {
  static const auto font =
      read_file(std::string(GLINT_BENCH_INCONSOLATA_DIR) + "/inconsolata-latin-300-normal.woff2");
  TextEngine engine;
  const auto id = engine.register_font(font);
  if (!id) {
    state.SkipWithError("font missing");
    return;
  }
  // Measures the paragraph alone, with no quads, at a larger size and a narrower width than the
  // layout benchmark.
  const TextStyle style{.font = *id, .size = 35, .line_height = 1.3f, .max_width = 300};
  for (auto _ : state) benchmark::DoNotOptimize(engine.measure(kParagraph, style));
}
BENCHMARK(BM_Measure);

// A code listing of 200 lines, as a read-only editor shows it.
void BM_LayoutListing(benchmark::State& state) {
  static const auto font =
      read_file(std::string(GLINT_BENCH_INCONSOLATA_DIR) + "/inconsolata-latin-300-normal.woff2");
  TextEngine engine;
  const auto id = engine.register_font(font);
  if (!id) {
    state.SkipWithError("font missing");
    return;
  }
  // The listing is built once, outside the loop: 200 lines that differ only in their numbers.
  std::string listing;
  for (int i = 0; i < 200; ++i) {
    listing += "    let v" + std::to_string(i) + ": vec4<f32> = sin(nodes[" + std::to_string(i) +
               "u] * 0.5) + vec4<f32>(1.0);\n";
  }
  // No max_width is set here, unlike the paragraph styles, so the listing is laid out with the
  // style's default for that field.
  const TextStyle style{.font = *id, .size = 16, .line_height = 1.3f};
  Layout layout;
  std::vector<GlyphQuad> quads;
  for (auto _ : state) {
    quads.clear();
    engine.layout(listing, style, 0, 0, layout);
    engine.append_quads(layout, 1, quads);
    benchmark::DoNotOptimize(quads.data());
  }
  // Reported as bytes of listing text laid out per iteration.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(listing.size()));
}
BENCHMARK(BM_LayoutListing);

}  // namespace

BENCHMARK_MAIN();
