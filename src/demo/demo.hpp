#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/audio.hpp"
#include "character/skeleton.hpp"
#include "core/duration.hpp"
#include "core/result.hpp"
#include "core/vec2.hpp"
#include "demo/demo_message.hpp"
#include "demo/look_ahead.hpp"
#include "nodes/editor/animated_editor.hpp"
#include "platform/gpu/context.hpp"
#include "platform/ui/subscription.hpp"
#include "platform/ui/task.hpp"
#include "platform/ui/widget.hpp"
#include "platform/ui/widgets/text_editor.hpp"
#include "scene/scene.hpp"
#include "scene/scene_inputs.hpp"
#include "simulation/precomputation.hpp"

namespace glint::demo {

using Task = ui::Task<DemoMessage>;
using Element = ui::Element<DemoMessage>;

// One simulation step: 1/144 s, truncated to whole nanoseconds.
inline constexpr Duration simulation_step = Duration::from_nanos(6'944'444);
// Where the intro ends and the scene with the node graph begins.
inline constexpr Duration intro_length = Duration::from_millis(25'500);

// What boot builds the state from. The program boots from its embedded assets; tests hand in a
// script of their own and a player whose clock they set.
struct BootAssets {
  // The animation script's text.
  std::string_view script;
  // Opens the sound track player; the platform's error when there is no usable output device.
  std::function<Result<audio::Audio, std::string>()> open_audio;
  // The character model's bind positions, for every pose of the walkers and of the intro.
  BindPositions bind_positions;
};

// The embedded script, the embedded sound track on the default output device and the embedded
// character model's bind positions.
BootAssets production_assets();

// The application state: the animated editor (script, editor graph, playback time), the scene,
// the sound track player that is the clock, the results of the last precomputation and the
// flags of the title screen. Changed only by `update`, on the GUI thread.
struct Demo {
  // From the last precomputation: the walkers with their step records, the camera position of
  // every simulation step and the goals' progress.
  std::vector<Walker> walkers;
  std::vector<Vec2> camera_path;
  // The last precomputation that finished, with the script it was made from: the next one takes
  // over from it everything before the first step that the edits since have changed.
  std::shared_ptr<const PrecomputeHistory> last_precomputation = nullptr;
  // The precomputation started last, the only one whose result is applied: its serial, and what
  // stops it when the next one starts.
  std::uint64_t precompute_serial = 0;
  std::stop_source precompute_stop;
  AnimatedEditor animated_editor;
  scene::Scene scene;
  // The shaders of the script's coming changes, worked out while the track plays.
  LookAhead look_ahead;
  std::vector<GoalState> goals;
  audio::Audio audio;
  Duration step = simulation_step;
  Duration song_length;
  // The sound track's position as the update last read it: once, as each message arrives. The
  // arms and the view take the playback time from here.
  Duration position;
  // The WGSL of the scene shader as the text editor shows it.
  ui::EditorContent shader_text;
  bool fullscreen = true;
  // "begin" was pressed: the production is shown instead of the title screen.
  bool started = false;
  // A precomputation has finished: the title screen offers "begin".
  bool ready = false;
  // The device the scene's shader and the editor's preview are compiled on.
  std::shared_ptr<const gpu::Context> gpu;
  BindPositions bind_positions{};

  // Boots from the assets: the script and the editor graph at time 0, the preview and the scene
  // shader, the sound track queued and paused, the six walkers; the task is the first
  // precomputation. A script that does not read or whose graph at time 0 is unusable, a scene
  // shader that does not compile and a missing audio output abort with their fixed messages.
  static std::pair<Demo, Task> create(std::shared_ptr<const gpu::Context> gpu,
                                      const BootAssets& assets);

  // Applies one message; returns what the runner is to do next.
  Task update(DemoMessage message);

  // The title screen until "begin", then the production letterboxed into the window.
  Element view() const;

  // Frames become Tick, the keys of the key map their messages, resizes Resized.
  static ui::Subscription<DemoMessage> subscription(const Demo& demo);

  // What the scene inputs of a playback time are derived from.
  scene::SceneSources scene_sources() const;
};

// The overlay form of the script's texts, in the same order: ticks become times, the colour
// RGBA, and every text fades out at its disappear tick.
std::vector<TimedText> runtime_texts(std::span<const AnimatedText> texts);

// Starts a precomputation of the whole track on deep copies of the walkers (reset) and the
// script, holding the camera at the origin through the intro, that takes over from the last
// finished one what the script's changes since have left as it was; its result arrives as
// Precomputed. It becomes the newest: the one running before it is stopped, and so is it when
// the next one starts or the program ends.
Task spawn_precompute(Demo& demo);

// The message of a key press that no widget captured, if the key map has one.
std::optional<DemoMessage> key_message(const ui::KeyPressed& key);

// The production's area in a window area of w × h logical pixels: the largest 16:9 area inside
// it, its shorter fitted side rounded down to a whole pixel (the other is the window's own).
ui::Size letterbox(float w, float h);

// The scene size for a window of w × h logical pixels: the letterbox, each side truncated to a
// whole pixel (saturating; not-a-number gives 0).
scene::SceneBufferSize scene_size_for(float w, float h);

// The production in a 16:9 area letterboxed into an area of `size` with black bars: the intro
// before 25.5 s of the track, then the scene, the shader text, the node graph and its canvas,
// laid out in the production's frame and scaled to the area.
Element letterboxed_view(const Demo& demo, ui::Size size);

// The look of the shader text: no background and no border, the text white at `alpha`, the
// selection in the palette's weak primary colour, whatever the status.
ui::EditorStyle editor_style(const ui::Theme& theme, ui::EditorStatus status, float alpha);

}  // namespace glint::demo
