#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <variant>
#include <vector>

#include "core/vec2.hpp"
#include "nodes/graph/editor_graph.hpp"
#include "nodes/graph/elements/hit_region.hpp"
#include "nodes/graph/elements/shader_function.hpp"
#include "nodes/graph/graph_error.hpp"
#include "nodes/graph/preview_shader.hpp"

namespace glint {

using Instant = std::chrono::steady_clock::time_point;

// An input socket of a node.
struct SocketRef {
  NodeIndex node = no_index;
  std::size_t socket = 0;
  bool operator==(const SocketRef&) const = default;
};

// What the pointer is over.
struct HoveredNode {
  NodeIndex node = no_index;
  bool operator==(const HoveredNode&) const = default;
};
struct HoveredMenuEntry {
  ShaderFunction function{};
  bool operator==(const HoveredMenuEntry&) const = default;
};
struct HoveredNothing {
  bool operator==(const HoveredNothing&) const = default;
};
using HoverTarget = std::variant<HoveredNode, HoveredMenuEntry, HoveredNothing>;

// The press-and-drag interaction in progress. Positions are in graph space.
struct NoInteraction {
  bool operator==(const NoInteraction&) const = default;
};
// The pointer rests on a part of a node.
struct OverNode {
  NodeIndex node = no_index;
  Vec2 position;  // the node's position when it was hovered
  HitRegion region = HitRegion::Outside;
  std::size_t socket = 0;
  bool operator==(const OverNode&) const = default;
};
// The pointer rests on an entry of the node menu.
struct OverMenuEntry {
  Vec2 slot;  // the slot's centre
  ShaderFunction function{};
  bool operator==(const OverMenuEntry&) const = default;
};
struct MovingNode {
  NodeIndex node = no_index;
  bool over_menu = false;
  Vec2 grab;    // pointer at the press
  Vec2 origin;  // node position at the press
  bool operator==(const MovingNode&) const = default;
};
// The input end of an existing link is being dragged.
struct MovingLinkEnd {
  LinkIndex link = no_index;
  NodeIndex source = no_index;
  std::optional<SocketRef> target;
  bool operator==(const MovingLinkEnd&) const = default;
};
// A literal bubble is dragged horizontally.
struct EditingLiteral {
  NodeIndex node = no_index;
  std::size_t socket = 0;
  float start_value = 0.0f;
  Vec2 grab;
  bool operator==(const EditingLiteral&) const = default;
};
// A new link is dragged out of a node's output, looking for an input socket.
struct LinkingFromOutput {
  NodeIndex node = no_index;
  std::optional<SocketRef> target;
  bool operator==(const LinkingFromOutput&) const = default;
};
// A new link is dragged out of an unconnected input socket, looking for an output.
struct LinkingFromInput {
  NodeIndex node = no_index;
  std::size_t socket = 0;
  std::optional<NodeIndex> target;
  bool operator==(const LinkingFromInput&) const = default;
};
struct SelectingArea {
  Vec2 corner;  // pointer at the press
  bool operator==(const SelectingArea&) const = default;
};
struct MovingSelection {
  Vec2 grab;
  std::vector<Vec2> origins;  // one per selected node, at the press
  bool operator==(const MovingSelection&) const = default;
};
using InteractionState =
    std::variant<NoInteraction, OverNode, OverMenuEntry, MovingNode, MovingLinkEnd, EditingLiteral,
                 LinkingFromOutput, LinkingFromInput, SelectingArea, MovingSelection>;

// One edit made in the editor graph, to be written into the animation script.
struct AddNode {
  ShaderFunction function{};
  Vec2 position;
  bool operator==(const AddNode&) const = default;
};
struct SetLiteral {
  NodeIndex node = no_index;
  std::size_t socket = 0;
  float value = 0.0f;
  bool dragging = false;  // true while the drag goes on, false on the release
  bool operator==(const SetLiteral&) const = default;
};
struct Connect {
  NodeIndex from = no_index;
  NodeIndex to = no_index;
  std::size_t socket = 0;
  std::optional<LinkIndex> replaced;
  bool operator==(const Connect&) const = default;
};
struct RemoveNode {
  NodeIndex node = no_index;
  bool operator==(const RemoveNode&) const = default;
};
struct RemoveLink {
  LinkIndex link = no_index;
  bool operator==(const RemoveLink&) const = default;
};
struct MoveNode {
  NodeIndex node = no_index;
  Vec2 position;
  bool operator==(const MoveNode&) const = default;
};
struct MoveNodes {
  std::vector<std::pair<Vec2, NodeIndex>> moves;
  bool operator==(const MoveNodes&) const = default;
};
using EditorChange =
    std::variant<AddNode, SetLiteral, Connect, RemoveNode, RemoveLink, MoveNode, MoveNodes>;

// The state of the node editor: the graph shown and edited, and everything the pointer does to it.
struct NodeEditor {
  // The editor starts with the preview made at boot and rebuilds it with `preview_compiler`,
  // which must be given (a broken invariant otherwise).
  NodeEditor(EditorGraph graph, PreviewShader preview_shader,
             std::shared_ptr<const PreviewCompiler> preview_compiler);

  EditorGraph graph;
  // Nodes chosen by the last area selection, ascending.
  std::vector<NodeIndex> selection;
  HoverTarget hover = HoveredNothing{};
  // When `hover` last changed to something hovered.
  Instant hover_since;
  InteractionState interaction = NoInteraction{};
  // Compiles the preview programs; the GPU device behind it belongs to the node view. Declared
  // before the preview so that the module it made is released first.
  std::shared_ptr<const PreviewCompiler> preview_compiler;
  // The current preview program, never null: made from the boot preview and replaced, never
  // changed, by build_preview_shader. A frame may keep the one it was given.
  std::shared_ptr<const PreviewShader> preview_shader;
  Vec2 pan;
  // Last pointer position in canvas units, and the same point in graph space.
  Vec2 pointer;
  Vec2 pointer_graph;
  // Node kinds offered for adding, in kind order.
  std::set<ShaderFunction> menu;
  // Set while the middle button drags the view.
  std::optional<Vec2> pan_anchor;
  float zoom = 10.0f;
  bool pointer_inside = false;
  // The last editor error; a newer one replaces it.
  std::optional<GraphError> error;
};

// Rebuilds the editor's `preview_shader` from its current `graph` (next_preview_shader); on
// failure it keeps the current shader and stores GraphError::PreviewCompilation in `error`.
void build_preview_shader(NodeEditor& editor);

}  // namespace glint
