// The CPU side of one intro frame at 1920 x 1080: the intro program's primitive (phase values,
// pose, bones, camera), the narration canvas's geometry, the primitive's prepare (three uniform
// uploads into the pipeline, which exists already) and the recording of its three passes. The GPU
// work is not measured: the recorded commands are finished and dropped, and only the uploads are
// submitted (now and then, so that they do not pile up).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "intro/intro_program.hpp"
#include "intro/narration_canvas.hpp"
#include "model/model_assets.hpp"
#include "model/model_loading.hpp"
#include "platform/gpu/context.hpp"
#include "platform/gpu/headless_environment.hpp"
#include "platform/gpu/readback.hpp"

namespace {

using namespace glint;

struct NoMessage {};

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

BindPositions embedded_bind_positions() {
  const model::BindPositions loaded = model::load_bind_positions(model::assets::character());
  BindPositions bind;
  for (std::size_t j = 0; j < bind.size(); ++j) bind[j] = {loaded[j][0], loaded[j][1]};
  return bind;
}

constexpr ui::Rectangle bounds{0, 0, 1920, 1080};
constexpr WGPUTextureFormat format = WGPUTextureFormat::RGBA8UnormSrgb;

// The headless device, the fonts and the pipeline, made once for all benchmarks.
struct Setup {
  std::shared_ptr<const gpu::Context> shared_gpu = [] {
    gpu::testing::prepare_headless_environment();
    return gpu::create_headless_context();
  }();
  const gpu::Context& gpu = *shared_gpu;
  BindPositions bind = embedded_bind_positions();
  std::vector<uint8_t> light =
      read_file(std::string(GLINT_BENCH_INCONSOLATA_DIR) + "/inconsolata-latin-300-normal.woff2");
  std::vector<uint8_t> mono = read_file(std::string(GLINT_BENCH_MAJOR_MONO_DIR) +
                                        "/major-mono-display-latin-400-normal.woff2");
  text::TextEngine engine;
  std::unique_ptr<ui::Context> ctx;
  ui::PipelineStorage storage;
  gpu::OffscreenTarget target;

  Setup() {
    (void)engine.register_font(light);
    (void)engine.register_font(mono);
    ctx = std::make_unique<ui::Context>(engine, ui::Theme::dark(), text::FontId{0}, 24.0f);
    target = gpu::create_offscreen_target(gpu, 1920, 1080, format, "Intro Bench Frame");
    intro::Primitive first = intro::draw_intro(Duration::from_secs(1), bounds, bind);
    prepare(first);
  }
  void prepare(intro::Primitive& primitive) {
    primitive.prepare(ui::PrepareInput{gpu, gpu.device(), gpu.queue(), format, storage, bounds,
                                       ui::Viewport{1920, 1080, 1.0f}});
  }
  void record(intro::Primitive& primitive) {
    gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(gpu.device(), nullptr));
    primitive.render(
        ui::RenderInput{encoder.get(), storage, target.view.get(), {0, 0, 1920, 1080}});
    const WGPUCommandBufferDescriptor descriptor{};
    gpu::CommandBuffer commands(wgpuCommandEncoderFinish(encoder.get(), &descriptor));
    benchmark::DoNotOptimize(commands.get());
  }
  // Hands the uploads so far to the queue with no commands.
  void flush_uploads() { wgpuQueueSubmit(gpu.queue(), 0, nullptr); }
};

Setup& setup() {
  static Setup s;
  return s;
}

// t = 20.5 s: three narration lines shown, the product name typed, the title typing over its
// scrambled layer; the character turned and grown.
constexpr Duration busy = Duration::from_millis(20'500);

void BM_IntroProgramDraw(benchmark::State& state) {
  Setup& s = setup();
  const intro::IntroProgram<NoMessage> program(busy, s.bind);
  for (auto _ : state) benchmark::DoNotOptimize(program.draw(ui::Cursor::unavailable(), bounds));
}
BENCHMARK(BM_IntroProgramDraw)->Unit(benchmark::kMicrosecond);

void BM_NarrationCanvasDraw(benchmark::State& state) {
  Setup& s = setup();
  const intro::NarrationCanvas<NoMessage> canvas(busy);
  for (auto _ : state)
    benchmark::DoNotOptimize(canvas.draw(*s.ctx, bounds, ui::Cursor::unavailable()));
}
BENCHMARK(BM_NarrationCanvasDraw)->Unit(benchmark::kMicrosecond);

void BM_IntroPrepareAndRecord(benchmark::State& state) {
  Setup& s = setup();
  auto primitive = std::static_pointer_cast<intro::Primitive>(
      intro::IntroProgram<NoMessage>(busy, s.bind).draw(ui::Cursor::unavailable(), bounds));
  std::size_t frames = 0;
  for (auto _ : state) {
    s.prepare(*primitive);
    s.record(*primitive);
    if (++frames % 256 == 0) s.flush_uploads();
  }
  s.flush_uploads();
}
BENCHMARK(BM_IntroPrepareAndRecord)->Unit(benchmark::kMicrosecond);

// All of it, as one frame of the view does it.
void BM_IntroFrameCpu(benchmark::State& state) {
  Setup& s = setup();
  std::size_t frames = 0;
  for (auto _ : state) {
    const intro::IntroProgram<NoMessage> program(busy, s.bind);
    const intro::NarrationCanvas<NoMessage> canvas(busy);
    auto primitive =
        std::static_pointer_cast<intro::Primitive>(program.draw(ui::Cursor::unavailable(), bounds));
    benchmark::DoNotOptimize(canvas.draw(*s.ctx, bounds, ui::Cursor::unavailable()));
    s.prepare(*primitive);
    s.record(*primitive);
    if (++frames % 256 == 0) s.flush_uploads();
  }
  s.flush_uploads();
}
BENCHMARK(BM_IntroFrameCpu)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
