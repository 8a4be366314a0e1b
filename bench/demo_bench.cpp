// The whole application headless at 1920 x 1080 on the production's own script and track
// (OpenGL ES on llvmpipe here), the sound track's clock replaced by one the benchmark sets.
//
// BM_TickFrame: one frame at the script's busiest moment (the most nodes and links on screen,
// with the shader text shown):
// the frame subscription's Tick and its follow-up through the update, the view rebuilt and laid
// out, the draw list, every primitive's prepare and the recording and submission of the frame.
// The time is the GUI thread's own CPU time outside the queue submission: the application's
// update, view and prepare and Dawn's recording of the passes. Inside the submission Dawn's
// OpenGL back end replays the frame into the driver, where the software GPU shades the vertices
// on the calling thread; that is the GPU's work, a counter of its own ("submit/frame (ms)"), as
// is the wall time of the frame with every wait included. The GPU's work is waited for after each
// frame, outside the timing. The growth of the live heap after the first 30 frames is counted,
// and so are the heap allocations that Dawn makes inside the submission. After the timed frames
// the same frames are played again, untimed, with the call stack of every heap allocation walked:
// those made while a function of Dawn's library is running are Dawn's (the WebGPU
// implementation's own, from recording the passes to replaying them), the rest are the program's
// own, "allocations/frame", of them those of the update apart.
// BM_StartToBegin: boot and the first precomputation of the whole track, until "begin" is offered.
// BM_StructuralEdit: a node deleted while paused, up to the next frame drawn with the recompiled
// shader (the record of the edit, the recompilation, the copy of the script for the restarted
// precomputation, the scene shader's compilation and its pipeline); the precomputation itself
// runs in the background and is BM_StartToBegin's larger part.
// BM_SaveKey: F5 on a script whose text is 100 MB (a chain of Add nodes): what the update's Save
// arm costs the GUI thread, up to the save task it hands to the runtime. The task is dropped
// untimed, without being run.
#include <benchmark/benchmark.h>
#include <link.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>
#include <unwind.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "demo/demo.hpp"
#include "demo/settings.hpp"
#include "glint_demo_script.hpp"
#include "glint_soundtrack.hpp"
#include "nodes/editor/view_coordinates.hpp"
#include "nodes/graph/graph_compiler.hpp"
#include "nodes/script/graph_at.hpp"
#include "nodes/script/script_reader.hpp"
#include "nodes/script/script_writer.hpp"
#include "platform/gpu/headless_environment.hpp"
#include "platform/gpu/readback.hpp"
#include "platform/ui/session.hpp"
#include "scene/pipeline/scene_pipeline.hpp"
#include "scene/scene.hpp"
#include "scene/scene_program.hpp"
#include "scene/scene_shader.hpp"
#include "simulation/support/generated_script.hpp"
#include "support/allocation_count.hpp"
#include "test_player.hpp"

// CPU time the calling thread has used.
std::chrono::nanoseconds thread_cpu_time() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The queue submissions of the program's own libraries (linked with --wrap=wgpuQueueSubmit) are
// timed on the way through.
std::atomic<std::int64_t> submit_nanos{0};
// The heap allocations made on the way through (Dawn's own, replaying the frame).
std::atomic<std::int64_t> submit_allocations{0};
extern "C" void __real_wgpuQueueSubmit(WGPUQueue queue, size_t count,
                                       const WGPUCommandBuffer* commands);
extern "C" void __wrap_wgpuQueueSubmit(WGPUQueue queue, size_t count,
                                       const WGPUCommandBuffer* commands) {
  const auto begin = thread_cpu_time();
  const long allocations = glint::testing::heap_allocations();
  __real_wgpuQueueSubmit(queue, count, commands);
  submit_allocations.fetch_add(glint::testing::heap_allocations() - allocations,
                               std::memory_order_relaxed);
  submit_nanos.fetch_add((thread_cpu_time() - begin).count(), std::memory_order_relaxed);
}

// Whose the heap allocations are: Dawn's, made while a function of its library is on the call
// stack, or the program's own.
namespace attribution {

struct Segment {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
};
// Where Dawn's library is loaded; filled in before the observing starts.
std::vector<Segment> dawn_segments;
std::atomic<std::int64_t> dawn{0};
std::atomic<std::int64_t> own{0};

// The loaded segments of the shared library whose path contains `name`.
std::vector<Segment> segments_of(std::string_view name) {
  struct Search {
    std::string_view name;
    std::vector<Segment> found;
  } search{name, {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto& s = *static_cast<Search*>(data);
        if (info->dlpi_name == nullptr ||
            std::string_view(info->dlpi_name).find(s.name) == std::string_view::npos)
          return 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& header = info->dlpi_phdr[i];
          if (header.p_type != PT_LOAD) continue;
          const std::uintptr_t begin = info->dlpi_addr + header.p_vaddr;
          s.found.push_back({begin, begin + header.p_memsz});
        }
        return 1;
      },
      &search);
  return search.found;
}

// Stops the walk at the first return address inside Dawn.
_Unwind_Reason_Code find_dawn(_Unwind_Context* context, void* found) {
  const std::uintptr_t address = _Unwind_GetIP(context);
  for (const Segment& s : dawn_segments) {
    if (address >= s.begin && address < s.end) {
      *static_cast<bool*>(found) = true;
      return _URC_NORMAL_STOP;
    }
  }
  return _URC_NO_REASON;
}

void count_allocation() {
  bool in_dawn = false;
  _Unwind_Backtrace(find_dawn, &in_dawn);
  (in_dawn ? dawn : own).fetch_add(1, std::memory_order_relaxed);
}

}  // namespace attribution

namespace glint::demo {
namespace {

constexpr std::uint32_t width = 1920, height = 1080;
constexpr Duration frame_time = Duration::from_nanos(16'666'667);

std::shared_ptr<const gpu::Context> context() {
  static const std::shared_ptr<const gpu::Context> context = [] {
    gpu::testing::prepare_headless_environment();
    return std::shared_ptr<const gpu::Context>(gpu::create_headless_context());
  }();
  return context;
}

std::string_view production_script() {
  const std::span<const std::uint8_t> bytes = assets::animation();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The embedded assets with a player whose clock the benchmark sets.
BootAssets assets(audio::testing::TestPlayer*& player) {
  return BootAssets{production_script(),
                    [&player]() -> Result<audio::Audio, std::string> {
                      auto owned = std::make_unique<audio::testing::TestPlayer>();
                      player = owned.get();
                      return audio::Audio(std::move(owned), assets::soundtrack());
                    },
                    load_character_bind_positions()};
}

// The busiest moment after the intro: the most nodes and links visible, and among the ticks
// that have as many, the first at which the shader text is fully shown (the ticks are searched
// from the end of the intro to the end of the track).
Keyframe busiest_tick(const AnimatedGraph& script, Duration length) {
  const auto& graph = script.source.graph();
  Keyframe best{0};
  std::size_t most = 0;
  bool shown = false;
  for (Keyframe k = tick_of(intro_length); k < tick_of(length); ++k.tick) {
    std::size_t visible = 0;
    for (NodeIndex n = 0; n < graph.node_bound(); ++n)
      if (const AnimatedNode* node = graph.node_weight(n); node && node->visible.contains(k))
        ++visible;
    for (LinkIndex l = 0; l < graph.link_bound(); ++l)
      if (const auto* link = graph.link(l); link && link->weight.visible.contains(k)) ++visible;
    const bool text = script.shader_visibility_history.visibility_at(time_of(k)) == 1.0f;
    if (visible > most || (visible == most && text && !shown)) {
      most = visible;
      best = k;
      shown = text;
    }
  }
  return best;
}

using DemoSession = ui::Session<Demo, DemoMessage>;

// The application in a session without a window, booted, precomputed and started.
struct Running {
  audio::testing::TestPlayer* player = nullptr;
  std::unique_ptr<DemoSession> session;
  std::uint32_t target_width;
  std::uint32_t target_height;
  gpu::OffscreenTarget target;

  explicit Running(std::uint32_t w = width, std::uint32_t h = height)
      : target_width(w),
        target_height(h),
        target(gpu::create_offscreen_target(*context(), w, h, WGPUTextureFormat::RGBA8UnormSrgb)) {
    ui::Application<Demo, DemoMessage> app{
        .name = "glintmoor",
        .boot =
            [this](std::shared_ptr<const gpu::Context> gpu) {
              return Demo::create(std::move(gpu), assets(player));
            },
        .update = [](Demo& demo, DemoMessage m) { return demo.update(std::move(m)); },
        .view = [](const Demo& demo) { return demo.view(); },
        .subscription = Demo::subscription};
    auto created = DemoSession::create(std::move(app), application_settings(), {float(w), float(h)},
                                       1.0f, context(), WGPUTextureFormat::RGBA8UnormSrgb);
    if (!created) std::abort();
    session = std::move(created).value();
    while (session->runtime().tasks_in_flight() > 0) {
      session->runtime().wait_for_results(std::chrono::milliseconds(50));
      session->process();
    }
    session->runtime().push(message::Begin{});
    session->process();
  }
  Demo& demo() { return session->state(); }
  void frame(Duration t) {
    update(t);
    draw();
  }
  // The frame's messages: the Tick and its follow-ups.
  void update(Duration t) {
    player->set_position(t);
    session->on_frame(std::chrono::steady_clock::now());
    session->process();
  }
  // The view, its layout and draw list, every primitive's prepare, the recording and submission.
  void draw() { session->draw(target.view.get(), target_width, target_height); }
  // The frames of the second before `t`, so that the editor, the pipelines and the buffers are as
  // they are while playing; then the GPU's work of them is waited for.
  void play_up_to(Duration t) {
    for (Duration s = t - Duration::from_secs(1); s < t; s += frame_time) frame(s);
    context()->wait_idle();
  }
};

void BM_TickFrame(benchmark::State& state) {
  Running app;
  const Duration start =
      time_of(busiest_tick(app.demo().animated_editor.animation, app.demo().song_length));
  // The timed frames play on from the second before (going round the same stretch would rebuild
  // the shaders at every jump back).
  app.play_up_to(start);

  // The live heap after the first 30 timed frames against the end: what the later frames keep.
  constexpr std::uint64_t round = 30;
  std::uint64_t frames = 0;
  std::int64_t live_after_first_round = 0;
  double wall = 0;
  const std::int64_t submit_before = submit_nanos.load();
  const std::int64_t submit_allocations_before = submit_allocations.load();
  for (auto _ : state) {
    const Duration t = start + frame_time * frames;
    const auto wall_begin = std::chrono::steady_clock::now();
    const std::int64_t submit0 = submit_nanos.load();
    const auto begin = thread_cpu_time();
    app.update(t);
    app.draw();
    const auto end = thread_cpu_time();
    const std::chrono::nanoseconds submitted(submit_nanos.load() - submit0);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_begin).count();
    state.SetIterationTime(std::chrono::duration<double>(end - begin - submitted).count());
    context()->wait_idle();
    if (++frames == round) live_after_first_round = glint::testing::heap_live_bytes();
  }
  const std::int64_t live_at_end = glint::testing::heap_live_bytes();
  const double submit = double(submit_nanos.load() - submit_before) * 1e-9;
  const std::int64_t submit_allocations_counted =
      submit_allocations.load() - submit_allocations_before;

  // The timed frames again, untimed, with the allocations attributed: the editor goes back to the
  // second before them (its graph and shader are rebuilt once, on the way back) and plays up to
  // them as before.
  const std::uint64_t attributed = frames;
  app.play_up_to(start);
  attribution::dawn_segments = attribution::segments_of("libwebgpu_wrapper.so");
  if (attribution::dawn_segments.empty()) std::abort();
  std::int64_t own_in_update = 0;
  const std::int64_t own_before = attribution::own.load(), dawn_before = attribution::dawn.load();
  for (std::uint64_t i = 0; i < attributed; ++i) {
    const Duration t = start + frame_time * i;
    glint::testing::observe_allocations(attribution::count_allocation);
    const std::int64_t own0 = attribution::own.load();
    app.update(t);
    own_in_update += attribution::own.load() - own0;
    app.draw();
    glint::testing::observe_allocations(nullptr);
    context()->wait_idle();
  }
  const Demo& demo = app.demo();
  // The program's own allocations, of them those of the update (Tick and follow-ups); Dawn's, of
  // them those of its replay of the frame (submit, counted over the timed frames).
  state.counters["allocations/frame"] =
      double(attribution::own.load() - own_before) / double(attributed);
  state.counters["update allocations/frame"] = double(own_in_update) / double(attributed);
  state.counters["Dawn allocations/frame"] =
      double(attribution::dawn.load() - dawn_before) / double(attributed);
  state.counters["submit allocations/frame"] = double(submit_allocations_counted) / double(frames);
  if (frames > round) {
    state.counters["live heap growth/frame (B)"] =
        double(live_at_end - live_after_first_round) / double(frames - round);
  }
  state.counters["wall/frame (ms)"] = 1000.0 * wall / double(frames);
  state.counters["submit/frame (ms)"] = 1000.0 * submit / double(frames);
  state.counters["at (s)"] = start.as_secs_f64();
  state.counters["nodes"] = double(demo.animated_editor.editor.graph.graph.graph().node_count());
  state.counters["goals"] = double(demo.goals.size());
  state.counters["texts"] = double(demo.animated_editor.timed_texts.size());
  state.counters["shader text (bytes)"] = double(demo.shader_text.text().size());
}
BENCHMARK(BM_TickFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(90);

void BM_StartToBegin(benchmark::State& state) {
  for (auto _ : state) {
    audio::testing::TestPlayer* player = nullptr;
    auto [demo, first] = Demo::create(context(), assets(player));
    auto* precompute = std::get_if<Task::Perform>(&first.steps().front());
    if (precompute == nullptr) std::abort();
    demo.update(precompute->work(std::stop_token{}));
    if (!demo.ready) std::abort();
  }
}
BENCHMARK(BM_StartToBegin)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_StructuralEdit(benchmark::State& state) {
  Running app;
  Demo& demo = app.demo();
  const Duration at = time_of(busiest_tick(demo.animated_editor.animation, demo.song_length));
  app.frame(at);
  app.frame(at + frame_time);
  app.session->runtime().push(message::TogglePause{});
  app.session->process();
  const AnimatedGraph before = demo.animated_editor.animation;

  // The last node added to the graph that is not the output, under the pointer.
  const EditorGraph& graph = demo.animated_editor.editor.graph;
  NodeIndex victim = no_index;
  for (NodeIndex n : graph.graph.topological_order())
    if (n != graph.output) victim = n;
  const NodeEditor& editor = demo.animated_editor.editor;
  const float aspect = float(height) / float(width);
  const Vec2 ndc = graph_to_ndc(graph.graph.node_weight(victim)->position + Vec2{0.25f, 0},
                                editor.pan, editor.zoom, aspect);
  const DemoMessage pointer =
      message::EditorEvent{PointerMoved{true, {(ndc.x + 1.0f) / aspect, ndc.y - 1.0f}, aspect}};

  for (auto _ : state) {
    demo.update(pointer);
    Task edit = demo.update(message::EditorEvent{DeletePressed{}});
    if (edit.steps().size() != 2) std::abort();  // ShaderChanged, then the precomputation
    demo.update(std::get<Task::Done>(edit.steps()[0]).message);
    // A message through the runtime, so that the session rebuilds the view.
    app.session->runtime().push(message::LoadFailed{});
    app.session->process();
    app.session->draw(app.target.view.get(), width, height);
    state.PauseTiming();
    context()->wait_idle();
    demo.animated_editor.animation = before;
    sync_editor(demo.animated_editor);
    state.ResumeTiming();
  }
  state.counters["nodes"] = double(graph.graph.graph().node_count());
}
BENCHMARK(BM_StructuralEdit)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The process's resident memory in MB.
double live_heap_mb() {
  const struct mallinfo2 heap = mallinfo2();
  return double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
}

double resident_mb() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  long size = 0, resident = 0;
  const int read = std::fscanf(statm, "%ld %ld", &size, &resident);
  std::fclose(statm);
  return read == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The resident memory over the production played through at 1280 x 720, one frame per tick (so
// that every graph the script shows is drawn, with every shader it needs), after which 100 edits
// while paused each delete a node that the output is made from, so that each one changes both
// the scene shader and the preview program. The figures: the memory in the scene's first
// seconds (30 s, as the frame-gap tool takes it), at the end of the track, and what the edits
// added.
void BM_PlayThroughMemory(benchmark::State& state) {
  for (auto _ : state) {
    Running app(1280, 720);
    Demo& demo = app.demo();
    const Duration scene_start = Duration::from_secs(30);
    double at_scene_start = 0;
    for (Duration t = Duration::zero(); t < demo.song_length;
         t += Duration::from_nanos(nanos_per_tick)) {
      app.frame(t);
      // The window shell has Dawn free what finished frames released after every present.
      context()->process_events();
      if (at_scene_start == 0 && t >= scene_start) {
        at_scene_start = resident_mb();
        state.counters["heap at 30 s"] = live_heap_mb();
      }
    }
    context()->wait_idle();
    const double at_end = resident_mb();
    state.counters["heap at the end"] = live_heap_mb();

    app.session->runtime().push(message::TogglePause{});
    app.session->process();
    const float aspect = 720.0f / 1280.0f;
    int edits = 0;
    for (; edits < 100; ++edits) {
      const EditorGraph& graph = demo.animated_editor.editor.graph;
      NodeIndex victim = no_index;
      for (NodeIndex n : graph.graph.topological_order())
        if (n != graph.output) victim = n;
      if (victim == no_index) break;
      const NodeEditor& editor = demo.animated_editor.editor;
      const Vec2 ndc = graph_to_ndc(graph.graph.node_weight(victim)->position + Vec2{0.25f, 0},
                                    editor.pan, editor.zoom, aspect);
      demo.update(message::EditorEvent{
          PointerMoved{true, {(ndc.x + 1.0f) / aspect, ndc.y - 1.0f}, aspect}});
      Task edit = demo.update(message::EditorEvent{DeletePressed{}});
      if (edit.steps().empty()) std::abort();
      // The new shaders; the simulation the edit also starts is left out.
      if (auto* done = std::get_if<Task::Done>(&edit.steps()[0])) demo.update(done->message);
      app.session->runtime().push(message::LoadFailed{});
      app.session->process();
      app.draw();
      context()->process_events();
    }
    context()->wait_idle();
    const double after_edits = resident_mb();
    state.counters["heap after edits"] = live_heap_mb();
    malloc_trim(0);
    state.counters["MB after trim"] = resident_mb();
    state.counters["MB at 30 s"] = at_scene_start;
    state.counters["MB at the end"] = at_end;
    state.counters["end / 30 s"] = at_end / std::max(at_scene_start, 1.0);
    state.counters["edits"] = edits;
    state.counters["MB the edits added"] = after_edits - at_end;
  }
}
BENCHMARK(BM_PlayThroughMemory)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The production's largest scene shaders: the output code of the ten longest graphs the track
// shows, each different from the others.
std::vector<std::string> largest_output_codes() {
  auto script = parse_animation(production_script());
  if (!script) std::abort();
  std::vector<std::string> codes;
  for (Keyframe k{0}; k < tick_of(Duration::from_secs(144)); ++k.tick) {
    auto graph = try_graph_at(*script, time_of(k));
    if (!graph) continue;
    std::string code = compile_graph(graph.value()).shader;
    if (std::find(codes.begin(), codes.end(), code) == codes.end())
      codes.push_back(std::move(code));
  }
  std::sort(codes.begin(), codes.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  codes.resize(std::min<std::size_t>(codes.size(), 10));
  return codes;
}

// A change of the scene's shader to one of the production's largest, timed from set_shader to
// the end of the first frame drawn with it (on an 8 x 8 target, so that drawing costs little and
// the driver's compilation at the pipeline's first draw is most of it). Argument 0: the shader
// comes unannounced, as an edit's does; 1: it was listed as upcoming and one frame was drawn
// before the change (untimed), as while the track plays. The shaders are taken in turn, more of
// them than the pipeline keeps, so that none is found kept. The driver keeps compiled code in its
// disk cache across runs: MESA_SHADER_CACHE_DISABLE=true shows a first run's cost.
void BM_LargestShaderChangeToFirstFrame(benchmark::State& state) {
  const bool prepared = state.range(0) == 1;
  const std::vector<std::string> codes = largest_output_codes();
  std::vector<std::shared_ptr<const std::string>> texts;
  for (const std::string& code : codes) {
    texts.push_back(std::make_shared<const std::string>(
        scene::scene_shader_text(scene::varying_interpolation(*context()), code)));
  }
  auto made = scene::Scene::create(*context(), scene::Uniforms{}, codes.back(), {}, 8, 8,
                                   std::vector<Bone>(scene::max_bones), {});
  if (!made) std::abort();
  scene::Scene scene = std::move(made).value();
  scene::ScenePipeline pipeline =
      scene::ScenePipeline::create(*context(), WGPUTextureFormat::RGBA8UnormSrgb);
  const gpu::OffscreenTarget target =
      gpu::create_offscreen_target(*context(), 8, 8, WGPUTextureFormat::RGBA8UnormSrgb);
  auto frame = [&] {
    pipeline.prepare(*scene::draw_scene(scene, scene::Scene::Clock::now()), *context(),
                     {0, 0, 8, 8});
    gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(context()->device(), nullptr));
    pipeline.render(encoder.get(), target.view.get(), {0, 0, 8, 8});
    gpu::submit(*context(), std::move(encoder));
    context()->wait_idle();
  };
  // The fixed pipelines are drawn ahead in the first frames.
  for (int i = 0; i < 8; ++i) frame();

  std::size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::size_t i = next++ % codes.size();
    scene.upcoming_shaders.clear();
    if (prepared) {
      scene.upcoming_shaders.push_back(texts[i]);
      frame();
      scene.upcoming_shaders.clear();
    }
    state.ResumeTiming();
    if (!scene.set_shader(*context(), codes[i])) std::abort();
    frame();
  }
  state.counters["shader (bytes)"] = double(texts.front()->size());
}
BENCHMARK(BM_LargestShaderChangeToFirstFrame)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30)
    ->UseRealTime();

void BM_SaveKey(benchmark::State& state) {
  audio::testing::TestPlayer* player = nullptr;
  auto [demo, first] = Demo::create(context(), assets(player));
  // A chain long enough for a text of 100 MB, measured on a shorter one.
  constexpr std::size_t target = std::size_t{100} << 20;
  constexpr std::uint32_t probe = 10'000;
  const std::size_t probe_size = write_animation(chain_script(probe)).size();
  demo.animated_editor.animation = chain_script(std::uint32_t(target / probe_size * probe + probe));
  const std::size_t size = write_animation(demo.animated_editor.animation).size();
  for (auto _ : state) {
    Task save = demo.update(message::Save{});
    state.PauseTiming();
    save = Task::none();
    state.ResumeTiming();
  }
  state.counters["script (MB)"] = double(size) / double(1 << 20);
}
BENCHMARK(BM_SaveKey)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace glint::demo

BENCHMARK_MAIN();
