// Cost of one toolkit frame: view rebuilt, laid out, drawn into the draw list and rendered by the
// 2D renderer into an offscreen target (headless OpenGL ES here), waiting for the GPU each time.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gpu/headless_environment.hpp"
#include "platform/gpu/readback.hpp"
#include "platform/ui/session.hpp"
#include "platform/ui/widgets/button.hpp"
#include "platform/ui/widgets/container.hpp"
#include "platform/ui/widgets/flex.hpp"
#include "platform/ui/widgets/text.hpp"
#include "platform/ui/widgets/text_editor.hpp"

namespace {

using namespace glint;
using namespace glint::ui;

// Reads the whole file as bytes; a file that cannot be opened yields an empty vector.
std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The application's model: a count of the messages update has handled.
struct Frames {
  int count = 0;
};
enum class Msg { Tick, Press };

// Builds sixty lines of shader-like text for the editor to show and highlight.
std::string listing() {
  std::string s;
  for (int i = 0; i < 60; ++i)
    s += "  let v" + std::to_string(i) + " = sin(uv.x * " + std::to_string(i) + ".0) + literals[" +
         std::to_string(i % 128) + "].x; // line\n";
  return s;
}

void BM_ToolkitFrame(benchmark::State& bench) {
  gpu::testing::prepare_headless_environment();
  // The context and both fonts are static, so they are created or read once even when the
  // benchmark is run several times.
  static const std::shared_ptr<const gpu::Context> gpu = gpu::create_headless_context();
  static const auto light =
      read_file(std::string(GLINT_BENCH_INCONSOLATA_DIR) + "/inconsolata-latin-300-normal.woff2");
  static const auto mono = read_file(std::string(GLINT_BENCH_MAJOR_MONO_DIR) +
                                     "/major-mono-display-latin-400-normal.woff2");
  const EditorContent content(listing());
  Application<Frames, Msg> app;
  app.name = "bench";
  // Boot ignores the GPU context and starts from a zero count with no task.
  app.boot = [](std::shared_ptr<const gpu::Context>) {
    return std::pair{Frames{}, Task<Msg>::none()};
  };
  // Every message, Tick or Press, bumps the count, so the "frame N" text changes from one frame to
  // the next.
  app.update = [](Frames& f, Msg) {
    ++f.count;
    return Task<Msg>::none();
  };
  // The view captures the editor content by value and rebuilds the whole tree from the model: a
  // centred column taking two fill portions beside a highlighted editor.
  app.view = [content](const Frames& f) {
    return Element<Msg>(
        Row<Msg>()
            .push(Container<Msg>(
                      Column<Msg>()
                          .push(Text<Msg>("glintmoor").font({"Major Mono Display"}).size(72))
                          .push(Text<Msg>("frame " + std::to_string(f.count)))
                          .push(Button<Msg>("begin").on_press(Msg::Press))
                          .push(Button<Msg>("quit").style(ButtonStyle::Danger).on_press(Msg::Press))
                          .align_items(Alignment::Center))
                      .width(Length::fill_portion(2))
                      .height(Length::fill())
                      .center())
            .push(
                TextEditor<Msg>(content).highlight("wgsl", HighlightTheme::Base16OceanDark, 0.2f)));
  };
  // Asks for a Tick on every frame, which is what keeps the count and the view changing.
  app.subscription = [](const Frames&) {
    return Subscription<Msg>::frames([](Instant) { return Msg::Tick; });
  };
  Settings settings;
  settings.fonts = {light, mono};
  settings.default_font = {"Inconsolata", text::Weight::Light};
  settings.default_text_size = 24;
  // A 1920 × 1080 session at scale 1.0; if it cannot be created, the benchmark is skipped with the
  // session's own error text.
  auto session = Session<Frames, Msg>::create(std::move(app), settings, {1920, 1080}, 1.0f, gpu,
                                              WGPUTextureFormat::RGBA8Unorm);
  if (!session) {
    bench.SkipWithError(session.error().c_str());
    return;
  }
  auto& s = *session.value();
  gpu::OffscreenTarget target = gpu::create_offscreen_target(*gpu, 1920, 1080);
  // One iteration is one frame in order: frame event, message processing, drawing into the target,
  // then waiting for the GPU so that its work is part of the time.
  for (auto _ : bench) {
    s.on_frame(Instant{});
    s.process();
    s.draw(target.view.get(), 1920, 1080);
    gpu->wait_idle();
  }
  // Read once after the loop, so it reports the renderer's total rather than a per-frame figure.
  bench.counters["gpu_allocations"] = double(s.renderer().gpu_allocations());
}
BENCHMARK(BM_ToolkitFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
