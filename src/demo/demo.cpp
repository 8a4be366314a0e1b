/*
 * Boots the demo state and launches the walker precomputations. create parses the script and
 * builds the editor graph and its preview. It then compiles the scene shader from that graph and
 * opens the audio, paused. Finally it fills Demo with fresh walkers, bones and uniforms and
 * returns it with the first precomputation task. spawn_precompute stops whichever precomputation
 * is running and raises a serial so that stale results can be told apart. It runs the simulation
 * as a background task that always answers with Precomputed, which has `stopped` set when the run
 * was cut short.
 */
#include "demo/demo.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>
#include <utility>

#include "core/fatal.hpp"
#include "glint_demo_script.hpp"
#include "node_view/pipeline/preview_compiler.hpp"
#include "nodes/graph/graph_compiler.hpp"
#include "nodes/graph/preview_shader.hpp"
#include "nodes/script/graph_at.hpp"
#include "nodes/script/script_reader.hpp"

namespace glint::demo {
namespace {

// The six walkers: one start, each with its own threshold.
constexpr Vec2 walker_start{0.25f, 0.75f};
constexpr std::uint64_t walker_start_step = 4104;
constexpr std::uint8_t walker_thresholds[] = {64, 128, 32, 96, 160, 192};

// Makes one walker per entry of walker_thresholds, in that order; they differ only in their
// threshold.
std::vector<Walker> boot_walkers() {
  std::vector<Walker> walkers;
  for (const std::uint8_t threshold : walker_thresholds) {
    walkers.push_back(Walker{fresh_character(walker_start), walker_start, walker_start_step,
                             AutomatonState{0, true, threshold}});
  }
  return walkers;
}

// The resting pose of a fresh character at the walkers' start, once for every character the
// scene has room for.
std::vector<Bone> boot_bones(const BindPositions& bind) {
  // The pose is taken at time zero, so every character slot starts from identical bones.
  const Bones rest =
      pose_at(fresh_character(walker_start), Duration::zero(), simulation_step, bind);
  std::vector<Bone> bones;
  bones.reserve(scene::max_bones);
  // Copies the rest pose once per character slot, giving max_characters × rest.size() bones;
  // reserve affects only capacity, never the contents.
  for (std::size_t c = 0; c < scene::max_characters; ++c)
    bones.insert(bones.end(), rest.begin(), rest.end());
  return bones;
}

scene::Uniforms boot_uniforms() {
  constexpr float far = std::numeric_limits<float>::infinity();
  scene::Uniforms u;
  u.time = 0;
  u.character_size = character_size;
  u.camera_position = {0, 0};
  u.character_position = walker_start;
  u.aspect_ratio = 16.0f / 9.0f;
  u.numeral_size = 0;
  u.inspector_uvs_strong = {far, far};
  u.inspector_uvs_soft = {far, far};
  u.offset = {0, 0};
  u.quadtree = 0;
  return u;
}

// How many threads one precomputation moves its walkers on: half the machine, so that playback
// and editing keep a core.
std::size_t precompute_threads(std::size_t walkers) {
  // hardware_concurrency may report 0, and 0/2 or 1/2 is 0, so max lifts the result to 1; the
  // clamp then caps it at the walker count. For example, 16 hardware threads and 6 walkers give
  // min(8, 6) = 6, and 2 hardware threads give 1.
  const std::size_t half = std::max(1u, std::thread::hardware_concurrency() / 2);
  return std::clamp<std::size_t>(half, 1, std::max<std::size_t>(walkers, 1));
}

}  // namespace

BootAssets production_assets() {
  const std::span<const std::uint8_t> script = assets::animation();
  return BootAssets{std::string_view(reinterpret_cast<const char*>(script.data()), script.size()),
                    [] { return audio::Audio::create(); }, load_character_bind_positions()};
}

std::pair<Demo, Task> Demo::create(std::shared_ptr<const gpu::Context> gpu,
                                   const BootAssets& assets) {
  auto script = parse_animation(assets.script);
  if (!script) {
    fatal("Failed to load animation data. Please contact tobrin!: " + script.error().to_string());
  }
  // Aborts with "Could not convert animation graph to editor!" when the graph is unusable.
  EditorGraph graph = graph_at(*script, Duration::zero());
  std::shared_ptr<const PreviewCompiler> compiler = nodes::gpu_preview_compiler(gpu);
  auto preview = initial_preview_shader(*compiler, graph, std::chrono::steady_clock::now());
  NodeEditor editor(std::move(graph), std::move(preview), std::move(compiler));
  std::vector<TimedText> texts = runtime_texts(script->texts);
  AnimatedEditor animated_editor{std::move(script).value(), std::move(editor), std::move(texts),
                                 Duration::zero()};

  // The scene shader is compiled from the same graph the editor shows, so both start from one
  // source.
  const std::string output_code = compile_graph(animated_editor.editor.graph).shader;
  auto scene = scene::Scene::create(*gpu, boot_uniforms(), output_code, {}, 1920, 1080,
                                    boot_bones(assets.bind_positions), {});
  if (!scene) fatal("Default shader is invalid!: " + scene.error());

  auto audio = assets.open_audio();
  if (!audio) fatal("Failed to initialise audio!: " + audio.error());
  // Paused before the song is queued, so that the device never plays a buffer of it before the
  // title screen.
  audio->player().pause();
  // The returned length later becomes the precomputation's `total`.
  const Duration song_length = audio->start_song();

  Demo demo{.walkers = boot_walkers(),
            .camera_path = {},
            .last_precomputation = nullptr,
            .precompute_serial = 0,
            .precompute_stop = {},
            .animated_editor = std::move(animated_editor),
            .scene = std::move(scene).value(),
            .look_ahead = {},
            .goals = {},
            .audio = std::move(audio).value(),
            .step = simulation_step,
            .song_length = song_length,
            .position = Duration::zero(),
            .shader_text = ui::EditorContent(),
            .fullscreen = true,
            .started = false,
            .ready = false,
            .gpu = std::move(gpu),
            .bind_positions = assets.bind_positions};
  // This runs only after Demo is built, because spawn_precompute reads its walkers, step and
  // animation and writes its stop source and serial.
  Task first = spawn_precompute(demo);
  return {std::move(demo), std::move(first)};
}

scene::SceneSources Demo::scene_sources() const {
  return scene::SceneSources{step, camera_path, walkers, goals, song_length, bind_positions};
}

std::vector<TimedText> runtime_texts(std::span<const AnimatedText> texts) {
  std::vector<TimedText> timed;
  timed.reserve(texts.size());
  for (const AnimatedText& text : texts) {
    // Any colour other than White becomes black, and alpha is always 1.
    const float shade = text.colour == TextColour::White ? 1.0f : 0.0f;
    timed.push_back(TimedText{text.content,
                              time_of(text.appear),
                              time_of(text.disappear),
                              text.position,
                              {shade, shade, shade, 1.0f},
                              text.background,
                              text.title_font});
  }
  return timed;
}

Task spawn_precompute(Demo& demo) {
  // A zero step would divide by zero in the ceiling division of hold_steps below.
  if (demo.step == Duration::zero()) fatal("The simulation step must not be zero!");
  const std::uint64_t step = demo.step.as_nanos();
  // hold_steps is the intro rounded up to whole steps: 25,500,000,000 ns divided by 6,944,444 ns
  // is 3672 with remainder 1,632, so the result is 3673.
  PrecomputeInput input{.walkers = reset_walkers(demo.walkers),
                        .animation = demo.animated_editor.animation,
                        .step = demo.step,
                        .hold_camera = {0, 0},
                        .hold_steps = (intro_length.as_nanos() + step - 1) / step,
                        .scale = 1080.0f,
                        .total = demo.song_length};
  const std::size_t threads = precompute_threads(input.walkers.size());
  // The running task keeps a token of the old source, so it sees this stop even after the source
  // is replaced.
  demo.precompute_stop.request_stop();
  demo.precompute_stop = std::stop_source();
  // The serial is raised before capture; Precomputed carries it back so a result can be matched
  // against precompute_serial.
  const std::uint64_t serial = ++demo.precompute_serial;
  return Task::perform([input = std::move(input), earlier = demo.last_precomputation, threads,
                        serial, superseded = demo.precompute_stop.get_token()](
                           std::stop_token exiting) mutable -> DemoMessage {
    // Stopped by a newer precomputation or by the end of the program, whichever comes first.
    std::stop_source stop;
    // Folds both stop causes into one token, and a cause already set fires at once. The callbacks
    // are declared after `stop`, so they are destroyed first and never touch a dead source.
    const std::stop_callback on_newer(superseded, [&stop] { stop.request_stop(); });
    const std::stop_callback on_exit(exiting, [&stop] { stop.request_stop(); });
    spdlog::debug("Simulation {} of the walkers started", serial);
    const auto began = std::chrono::steady_clock::now();
    const auto milliseconds = [&began] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now() - began)
          .count();
    };
    try {
      // The lambda is mutable so that it can move its captured input and history into the run.
      ResumablePrecomputation done = precompute_timeline_resuming(
          std::move(input), std::move(earlier), threads, stop.get_token());
      spdlog::debug("Simulation {} of the walkers finished after {} ms", serial, milliseconds());
      return message::Precomputed{std::move(done.result), std::move(done.history), serial};
    } catch (const PrecomputationStopped&) {
      spdlog::debug("Simulation {} of the walkers stopped after {} ms", serial, milliseconds());
      return message::Precomputed{
          .result = {}, .history = nullptr, .serial = serial, .stopped = true};
    }
  });
}

}  // namespace glint::demo
