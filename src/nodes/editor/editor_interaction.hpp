#pragma once

#include <optional>
#include <variant>

#include "core/vec2.hpp"
#include "nodes/editor/node_editor.hpp"

namespace glint {

// Pointer and key input on the node canvas. Positions are in canvas units; aspect is the canvas
// height over its width.
struct PointerMoved {
  bool inside = false;  // the pointer lies within the canvas bounds
  Vec2 position;
  float aspect = 1.0f;
  bool operator==(const PointerMoved&) const = default;
};
struct PrimaryPressed {
  bool operator==(const PrimaryPressed&) const = default;
};
struct SecondaryPressed {
  bool operator==(const SecondaryPressed&) const = default;
};
struct PrimaryReleased {
  float aspect = 1.0f;
  bool operator==(const PrimaryReleased&) const = default;
};
struct MiddlePressed {
  float aspect = 1.0f;
  bool operator==(const MiddlePressed&) const = default;
};
struct MiddleReleased {
  bool operator==(const MiddleReleased&) const = default;
};
enum class ScrollUnit : std::uint8_t { Lines, Pixels };
struct Scrolled {
  float aspect = 1.0f;
  ScrollUnit unit = ScrollUnit::Lines;
  Vec2 delta;
  bool operator==(const Scrolled&) const = default;
};
struct DeletePressed {
  bool operator==(const DeletePressed&) const = default;
};
using EditorEvent = std::variant<PointerMoved, PrimaryPressed, SecondaryPressed, PrimaryReleased,
                                 MiddlePressed, MiddleReleased, Scrolled, DeletePressed>;

// Wheel zoom per line, and the closest the wheel may zoom in.
inline constexpr float zoom_per_wheel_line = 0.5f;
inline constexpr float min_wheel_zoom = 3.0f;

// Drives the editor's interaction with one event: edits the editor graph and returns the edit to
// record in the script, if any. After a structural edit (a node added or removed, a link made or
// removed) the preview shader is rebuilt before returning.
std::optional<EditorChange> handle_event(NodeEditor& editor, const EditorEvent& event);

// Takes a new pointer position: updates the pointer, the pan while the middle button drags the
// view, and the drag in progress. Returns only MoveNode, SetLiteral (dragging) or MoveNodes.
std::optional<EditorChange> pointer_moved(NodeEditor& editor, Vec2 position, float aspect);

// Finds what the pointer is over (a menu entry, a part of a node, or a drop target for the link
// being dragged) and updates `hover`, `hover_since` and the interaction accordingly.
void update_hover(NodeEditor& editor, float aspect);

}  // namespace glint
