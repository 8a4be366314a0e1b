#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <variant>

#include "demo/console.hpp"
#include "demo/demo.hpp"
#include "demo/save_load.hpp"
#include "demo/settings.hpp"
#include "nodes/editor/editor_interaction.hpp"
#include "nodes/graph/graph_compiler.hpp"
#include "platform/ui/window.hpp"
#include "simulation/unlocked_functions.hpp"

namespace glint::demo {
namespace {

constexpr Duration added_text_length = Duration::from_secs(5);

// A float in the shortest decimal form that reads back as the same value, without exponent.
std::string shortest(float value) {
  std::array<char, 64> digits{};
  const auto [end, error] =
      std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
  return error == std::errc{} ? std::string(digits.data(), end) : std::to_string(value);
}

// A float truncated to an unsigned 32-bit count: negative and not-a-number give 0, values past
// the largest count give the largest count.
std::uint32_t saturating_u32(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

// One arm per message. Each returns the task the runner runs next.
struct Arms {
  Demo& demo;

  Duration position() const { return demo.position; }
  audio::Player& player() { return demo.audio.player(); }
  Keyframe editor_tick() const { return tick_of(demo.animated_editor.playback_time); }
  AnimatedGraph& script() { return demo.animated_editor.animation; }

  // The scene inputs at the player's position.
  void refresh() { update_scene_at(demo.scene_sources(), demo.scene, position()); }

  // The shaders worked out ahead belong to a script and a direction of play that no longer hold.
  void forget_ahead() { forget(demo.look_ahead, demo.scene); }

  // Resumes playback; a track that has played to its end starts again from the beginning.
  void resume() {
    if (player().empty()) demo.audio.start_song();
    player().play();
  }

  // The editor graph at t, with the node kinds the goals reached by then unlock; the scene
  // follows with new code when nodes or links came or went, else with the literals only.
  Task advance_to(Duration t) {
    update_unlocked_functions(demo.goals, t, demo.animated_editor.editor.menu);
    if (std::optional<CompiledGraph> code = glint::advance_to(demo.animated_editor, t))
      return Task::done(message::ShaderChanged{std::move(code->shader)});
    return Task::done(message::RefreshLiterals{});
  }

  Task recompile_and_resimulate() {
    CompiledGraph code = compile_graph(demo.animated_editor.editor.graph);
    return Task::done(message::ShaderChanged{std::move(code.shader)}).then(spawn_precompute(demo));
  }

  // Before "begin" the track waits behind the title screen: playing it there would leave the
  // intro behind before it was ever shown.
  Task operator()(message::TogglePause) {
    if (!demo.started) return Task::none();
    if (player().is_paused()) {
      resume();
      return Task::none();
    }
    player().pause();
    // The picture is the last frame played, from up to a frame before the place where the track
    // stopped, which every refresh while paused (a load, a precomputation, a resize, an edit)
    // uses: the frame of that place is shown now, so that those leave the picture as it is.
    demo.position = demo.audio.song_position();
    return advance_to(demo.position);
  }

  Task operator()(message::EditorEvent& m) {
    if (!player().is_paused()) return Task::none();
    std::optional<EditorChange> change = handle_event(demo.animated_editor.editor, m.event);
    if (!change) return Task::none();
    record_edit(demo.animated_editor, *change);
    forget_ahead();
    if (std::holds_alternative<MoveNode>(*change) || std::holds_alternative<MoveNodes>(*change))
      return Task::none();
    if (const auto* literal = std::get_if<SetLiteral>(&*change)) {
      if (literal->dragging) return Task::done(message::RefreshLiterals{});
      return Task::done(message::RefreshLiterals{}).then(spawn_precompute(demo));
    }
    return recompile_and_resimulate();
  }

  // Only the newest precomputation counts: one started earlier may finish later (an edit and
  // its revert), and would show walkers of a script that is no longer there.
  Task operator()(message::Precomputed& m) {
    if (m.stopped || m.serial != demo.precompute_serial) return Task::none();
    demo.walkers = std::move(m.result.walkers);
    demo.camera_path = std::move(m.result.camera_path);
    demo.goals = std::move(m.result.goals);
    demo.last_precomputation = std::move(m.history);
    refresh();
    demo.ready = true;
    return Task::none();
  }

  Task operator()(message::Begin) {
    resume();
    demo.started = true;
    return Task::none();
  }

  Task operator()(message::RefreshLiterals) {
    collect_literals(demo.animated_editor.editor.graph, demo.scene.literals);
    refresh();
    return Task::none();
  }

  Task operator()(message::ShaderChanged& m) {
    const Duration t = position();
    if (auto compiled = demo.scene.set_shader(*demo.gpu, m.wgsl); !compiled)
      print_line("Shader compilation error: " + compiled.error());
    demo.shader_text = ui::EditorContent(std::move(m.wgsl));
    update_scene_at(demo.scene_sources(), demo.scene, t);
    collect_literals(demo.animated_editor.editor.graph, demo.scene.literals);
    return Task::none();
  }

  Task operator()(message::Tick) {
    if (player().is_paused()) return Task::none();
    const Duration t = position();
    if (t < demo.animated_editor.playback_time) forget_ahead();
    Task next = advance_to(t);
    look_ahead(demo.look_ahead, demo.animated_editor, demo.scene,
               scene::varying_interpolation(*demo.gpu));
    return next;
  }

  Task operator()(message::ToggleFullscreen) {
    demo.fullscreen = !demo.fullscreen;
    return Task::set_window_mode(demo.fullscreen ? ui::WindowMode::Fullscreen
                                                 : ui::WindowMode::Windowed);
  }

  // The save task writes the text from its own copy of the script, off the GUI thread.
  Task operator()(message::Save) {
    print_line("Saving animation.");
    return save_task(script());
  }

  Task operator()(message::Load) { return load_task(); }

  Task operator()(message::Saved) {
    print_line("Saved successfully!");
    return Task::none();
  }

  Task operator()(message::SaveFailed& m) {
    print_line("Saving failed, error: " + m.error);
    return Task::none();
  }

  Task operator()(message::Loaded& m) {
    script() = std::move(m.script).take();
    forget_ahead();
    sync_editor(demo.animated_editor);
    demo.animated_editor.timed_texts = runtime_texts(script().texts);
    return recompile_and_resimulate();
  }

  Task operator()(message::LoadFailed) { return Task::none(); }

  Task operator()(message::Resized m) {
    demo.scene.scene_buffer_size = scene_size_for(m.width, m.height);
    refresh();
    return Task::none();
  }

  Task operator()(message::KeyZoom) {
    script().zoom_history.tree[editor_tick()] = demo.animated_editor.editor.zoom;
    return Task::none();
  }

  Task operator()(message::KeyPan) {
    script().pan_history.tree[editor_tick()] = demo.animated_editor.editor.pan;
    return Task::none();
  }

  Task operator()(message::Quit) { return Task::exit(); }

  Task operator()(message::AddText& m) {
    const Duration t = position();
    script().texts.push_back(AnimatedText{tick_of(t), tick_of(t + added_text_length), "PLACEHOLDER",
                                          m.position, TextColour::White, false, false});
    demo.animated_editor.timed_texts = runtime_texts(script().texts);
    return Task::none();
  }

  Task operator()(message::ToggleShaderVisibility) {
    auto& keys = script().shader_visibility_history.tree;
    const Keyframe k = editor_tick();
    const auto after = keys.lower_bound(k);
    const bool before = after == keys.begin() ? false : std::prev(after)->second;
    keys[k] = !before;
    return Task::none();
  }

  Task operator()(message::CreateGoal& m) {
    const Vec2 at = demo.scene.uniforms.camera_position + m.offset;
    script().goals.push_back(GoalUnlock{at, ShaderFunction::InputX});
    print_line("Creating goal at [" + shortest(at.x) + ", " + shortest(at.y) + "]");
    return spawn_precompute(demo);
  }

  Task operator()(message::OpenStorePage) {
    // The desktop may have no handler; nothing is to be done about it here.
    (void)ui::open_url(store_page_url);
    return Task::none();
  }
};

}  // namespace

Task Demo::update(DemoMessage message) {
  position = audio.song_position();
  return std::visit(Arms{*this}, message);
}

ui::Size letterbox(float w, float h) {
  constexpr float wide = 16.0f / 9.0f;
  if (w / h > wide) return {std::floor(wide * h), h};
  return {w, std::floor(0.5625f * w)};
}

scene::SceneBufferSize scene_size_for(float w, float h) {
  const ui::Size area = letterbox(w, h);
  return {saturating_u32(area.width), saturating_u32(area.height)};
}

std::optional<DemoMessage> key_message(const ui::KeyPressed& press) {
  struct Named {
    ui::NamedKey key;
    DemoMessage message;
  };
  struct Character {
    std::string_view text;
    DemoMessage message;
  };
  static const Named named[] = {{ui::NamedKey::Space, message::TogglePause{}},
                                {ui::NamedKey::Escape, message::Quit{}},
                                {ui::NamedKey::F5, message::Save{}},
                                {ui::NamedKey::F6, message::Load{}},
                                {ui::NamedKey::F11, message::ToggleFullscreen{}}};
  static const Character characters[] = {{"s", message::ToggleShaderVisibility{}},
                                         {"q", message::KeyZoom{}},
                                         {"e", message::KeyPan{}}};
  for (const Named& entry : named)
    if (press.key.is(entry.key)) return entry.message;
  for (const Character& entry : characters)
    if (press.key.is_character(entry.text)) return entry.message;
  return std::nullopt;
}

ui::Subscription<DemoMessage> Demo::subscription(const Demo&) {
  using Subscription = ui::Subscription<DemoMessage>;
  return Subscription::batch(
      {Subscription::frames([](ui::Instant) -> DemoMessage { return message::Tick{}; }),
       Subscription::key_presses(key_message),
       Subscription::resizes([](ui::Size size) -> DemoMessage {
         return message::Resized{size.width, size.height};
       })});
}

}  // namespace glint::demo
