#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <variant>

#include "core/box.hpp"
#include "core/vec2.hpp"
#include "nodes/editor/editor_interaction.hpp"
#include "nodes/script/animated_graph.hpp"
#include "simulation/precomputation.hpp"

namespace glint::demo {

// Everything that reaches the application state: input, buttons, finished background tasks and
// the update's own follow-ups. Every message is a small copyable value.
namespace message {

// Key Space.
struct TogglePause {};
// The node graph canvas: an editor event, applied only while paused.
struct EditorEvent {
  glint::EditorEvent event;
};
// A finished precomputation, and what the next one can take over from it; or one that was
// stopped (a newer one was started, or the program ends), which has no result. `serial` tells
// which of the precomputations started it is.
struct Precomputed {
  Precomputation result;
  std::shared_ptr<const PrecomputeHistory> history = nullptr;
  std::uint64_t serial = 0;
  bool stopped = false;
};
// The title screen's "begin".
struct Begin {};
// Follow-up of the update: upload the editor graph's literals to the scene.
struct RefreshLiterals {};
// Follow-up of the update: new output code for the scene shader.
struct ShaderChanged {
  std::string wgsl;
};
// Every redraw request.
struct Tick {};
// Key F11 and the title screen's window-mode button.
struct ToggleFullscreen {};
// Key F5.
struct Save {};
// Key F6.
struct Load {};
// The save task succeeded.
struct Saved {};
// The save task failed with this text.
struct SaveFailed {
  std::string error;
};
// The load task read a script; the message owns it (a copy of the message copies the script).
struct Loaded {
  Box<AnimatedGraph> script;
};
// The load task failed (its error was printed).
struct LoadFailed {};
// The window's new size in logical pixels.
struct Resized {
  float width = 0;
  float height = 0;
};
// Key "q": key the current zoom.
struct KeyZoom {};
// Key "e": key the current pan.
struct KeyPan {};
// Key Escape and the title screen's "quit".
struct Quit {};
// The canvas's key "t": a text at this position (pixels from the canvas's top-left corner).
struct AddText {
  Vec2 position;
};
// Key "s".
struct ToggleShaderVisibility {};
// The canvas's key "g": a goal at this offset (canvas heights, y up from the bottom edge).
struct CreateGoal {
  Vec2 offset;
};
// The title screen's store-page button.
struct OpenStorePage {};

}  // namespace message

using DemoMessage =
    std::variant<message::TogglePause, message::EditorEvent, message::Precomputed, message::Begin,
                 message::RefreshLiterals, message::ShaderChanged, message::Tick,
                 message::ToggleFullscreen, message::Save, message::Load, message::Saved,
                 message::SaveFailed, message::Loaded, message::LoadFailed, message::Resized,
                 message::KeyZoom, message::KeyPan, message::Quit, message::AddText,
                 message::ToggleShaderVisibility, message::CreateGoal, message::OpenStorePage>;

// A button hands out a fresh copy of its message for every press.
static_assert(std::is_copy_constructible_v<DemoMessage>);

}  // namespace glint::demo
