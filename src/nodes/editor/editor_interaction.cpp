/*
 * Turns pointer and key events on the node canvas into edits of the editor graph, and into
 * EditorChange values for the caller to record. handle_event dispatches each event. pointer_moved
 * updates the pointer and drives the drag that `interaction` holds, and update_hover resolves what
 * lies under the pointer. A primary press turns the hover state into a drag, and the release
 * finishes it and returns the change. The `interaction` variant is the state these steps share.
 * Node and link indices held in it can outlive their targets when the graph is rebuilt mid-drag,
 * so each step rechecks them and reports NodeDoesNotExist.
 */
#include "nodes/editor/editor_interaction.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "core/overloaded.hpp"
#include "nodes/editor/view_coordinates.hpp"

namespace glint {
namespace {

// False both for a vacant node slot and for a socket index past the node's sockets; callers check
// this before reading or writing a literal.
bool socket_exists(const EditorGraph& g, NodeIndex n, std::size_t socket) {
  const EditorNode* node = g.node(n);
  return node != nullptr && socket < node->sockets.size();
}

bool socket_linked(const EditorGraph& g, NodeIndex n, std::size_t socket) {
  return g.incoming_link(n, static_cast<std::uint32_t>(socket)).has_value();
}

bool is_selected(const NodeEditor& editor, NodeIndex n) {
  // binary_search needs `selection` sorted; the area select in pointer_moved fills it in ascending
  // index order.
  return std::binary_search(editor.selection.begin(), editor.selection.end(), n);
}

// Hovering something new restarts the hover animation; hovering the same thing again does not.
void hover_node(NodeEditor& editor, NodeIndex n) {
  // The whole variant is compared, so a different node, or a menu entry after a node, counts as
  // new and restarts the timer.
  if (editor.hover != HoverTarget{HoveredNode{n}}) {
    editor.hover = HoveredNode{n};
    editor.hover_since = std::chrono::steady_clock::now();
  }
}

// The first node, in index order, with a hittable region under the point. A literal bubble of a
// linked socket is not drawn and so cannot be hit; the search goes on to the next node. The output
// node has no output port: where the output socket of other kinds lies, it is body, so no link can
// start or end at a port that is not drawn.
struct NodeHit {
  NodeIndex node;
  SocketHit hit;
};
std::optional<NodeHit> node_under(const EditorGraph& g, Vec2 point) {
  // Node indices run up to the bound with gaps where nodes were removed; node() gives null for
  // those, which are skipped.
  const std::uint32_t bound = g.stable_graph().node_bound();
  // Where nodes overlap, the one with the lowest index wins.
  for (NodeIndex n = 0; n < bound; ++n) {
    const EditorNode* node = g.node(n);
    if (node == nullptr) continue;
    SocketHit hit = socket_at(*node, point);
    if (hit.region == HitRegion::OutSocket && node->function == ShaderFunction::Output) {
      hit = SocketHit{HitRegion::Body, 0};
    }
    if (hit.region == HitRegion::Outside) continue;
    if (hit.region == HitRegion::LiteralBubble && socket_linked(g, n, hit.socket)) continue;
    return NodeHit{n, hit};
  }
  return std::nullopt;
}

// Menu entries are tested before nodes, so an entry covers any node drawn beneath it.
void hover_search(NodeEditor& editor, float aspect) {
  std::size_t slot = 0;
  for (ShaderFunction function : editor.menu) {
    // Slots are numbered in menu order, so the i-th function is tested at the centre of slot i.
    const Vec2 centre = menu_slot_centre(slot++, editor.pan, editor.zoom, aspect);
    if (!menu_entry_hit(editor.pointer_graph, centre)) continue;
    if (editor.hover != HoverTarget{HoveredMenuEntry{function}}) {
      editor.hover = HoveredMenuEntry{function};
      editor.hover_since = std::chrono::steady_clock::now();
    }
    // The slot centre is kept so that a press can place the new node there.
    editor.interaction = OverMenuEntry{centre, function};
    return;
  }
  if (auto found = node_under(editor.graph, editor.pointer_graph)) {
    hover_node(editor, found->node);
    // The node's position at hover time becomes the drag origin if the body is pressed.
    editor.interaction = OverNode{found->node, editor.graph.node(found->node)->position,
                                  found->hit.region, found->hit.socket};
    return;
  }
  // Nothing under the pointer clears both the interaction and the hover.
  editor.interaction = NoInteraction{};
  editor.hover = HoveredNothing{};
}

// While a link is dragged: the node under the pointer is a drop target when the accepted region
// of it is under the pointer.
std::optional<NodeHit> drop_target(NodeEditor& editor, HitRegion accepted) {
  // A hit on the wrong region of a node, such as its body while a link to an input is dragged, is
  // no target and clears the hover.
  auto found = node_under(editor.graph, editor.pointer_graph);
  if (found && found->hit.region == accepted) {
    hover_node(editor, found->node);
    return found;
  }
  editor.hover = HoveredNothing{};
  return std::nullopt;
}

void set_error(NodeEditor& editor, GraphError error) { editor.error = error; }

// The output node stays: every program is compiled from it, and the script must show it at every
// tick. Deleting it, or dropping it on the menu, does nothing.
bool removable(const NodeEditor& editor, NodeIndex n) { return n != editor.graph.output; }

// Ends an interaction whose node is gone from the graph.
void lose_node(NodeEditor& editor) {
  // The error is set only after the interaction is reset.
  editor.interaction = NoInteraction{};
  set_error(editor, GraphError::NodeDoesNotExist);
}

// Connects through the editor graph; a refusal goes to `error`.
std::optional<Connection> try_connect(NodeEditor& editor, NodeIndex from, NodeIndex to,
                                      std::size_t socket) {
  // The source of a drag that began before the graph was rebuilt may be gone.
  if (editor.graph.node(from) == nullptr) {
    set_error(editor, GraphError::NodeDoesNotExist);
    return std::nullopt;
  }
  // A refused connection leaves the graph unchanged and returns the error, which is stored for the
  // editor to show.
  auto made = editor.graph.connect(from, to, static_cast<std::uint32_t>(socket));
  if (!made) {
    set_error(editor, made.error());
    return std::nullopt;
  }
  return std::move(*made);
}

// A press acts on the state the last hover search left. Only idle, menu-entry and node hovers
// start anything; a press during a drag does nothing.
std::optional<EditorChange> primary_pressed(NodeEditor& editor) {
  return std::visit(
      Overloaded{
          [&](const NoInteraction&) -> std::optional<EditorChange> {
            // Pressing empty canvas drops the selection and starts an area select anchored at the
            // pointer in graph coordinates.
            editor.selection.clear();
            editor.interaction = SelectingArea{editor.pointer_graph};
            return std::nullopt;
          },
          [&](const OverMenuEntry& over) -> std::optional<EditorChange> {
            // The menu may have changed since the hover search, so an entry it no longer holds
            // adds nothing.
            if (!editor.menu.contains(over.function)) return std::nullopt;
            // `over` refers into `editor.interaction`, which is overwritten below, so the entry is
            // copied first.
            const OverMenuEntry entry = over;
            // The node starts at the slot centre, and the drag starts with over_menu true.
            // Released there without leaving the strip, release_result removes it again and
            // returns RemoveNode.
            const NodeIndex n = editor.graph.add_node(entry.function, entry.slot.x, entry.slot.y);
            editor.selection.clear();
            editor.interaction = MovingNode{n, true, editor.pointer_graph, entry.slot};
            return AddNode{entry.function, entry.slot};
          },
          [&](const OverNode& over) -> std::optional<EditorChange> {
            // Copied for the same reason: each case below assigns `editor.interaction`, which
            // `over` points into.
            const OverNode at = over;
            switch (at.region) {
              case HitRegion::Body:
                // Pressing a selected node moves the whole selection, but only if every selected
                // node still exists.
                if (is_selected(editor, at.node)) {
                  for (NodeIndex n : editor.selection) {
                    if (editor.graph.node(n) == nullptr) {
                      lose_node(editor);
                      return std::nullopt;
                    }
                  }
                  // Origins are stored in selection order; pointer_moved pairs origins[i] with
                  // selection[i].
                  editor.interaction = MovingSelection{
                      editor.pointer_graph, editor.graph.node_positions(editor.selection)};
                } else {
                  // Pressing an unselected node drops the selection and drags that node alone;
                  // over_menu starts from where the pointer is now.
                  editor.selection.clear();
                  editor.interaction =
                      MovingNode{at.node, over_menu_strip(editor.pointer, editor.zoom),
                                 editor.pointer_graph, at.position};
                }
                break;
              case HitRegion::InSocket:
                // An input that already has a link gives up that link's end to be moved elsewhere,
                // keeping its source. An empty input starts a new link from the input side.
                if (auto incoming = editor.graph.incoming_link(
                        at.node, static_cast<std::uint32_t>(at.socket))) {
                  editor.interaction = MovingLinkEnd{incoming->link, incoming->source, {}};
                } else {
                  editor.interaction = LinkingFromInput{at.node, at.socket, {}};
                }
                break;
              case HitRegion::OutSocket:
                editor.interaction = LinkingFromOutput{at.node, {}};
                break;
              case HitRegion::LiteralBubble:
                // The literal is read at the press; pointer_moved adds the horizontal drag
                // distance to this start value.
                if (!socket_exists(editor.graph, at.node, at.socket)) {
                  lose_node(editor);
                  break;
                }
                editor.interaction = EditingLiteral{
                    at.node, at.socket,
                    editor.graph.get_literal(at.node, static_cast<std::uint32_t>(at.socket)),
                    editor.pointer_graph};
                break;
              case HitRegion::HelpButton:
              case HitRegion::Outside:
                break;
            }
            return std::nullopt;
          },
          [&](const auto&) -> std::optional<EditorChange> { return std::nullopt; },
      },
      editor.interaction);
}

// Runs while `interaction` still holds the finished drag; primary_released resets it afterwards.
std::optional<EditorChange> release_result(NodeEditor& editor) {
  return std::visit(
      Overloaded{
          [&](const MovingNode& moving) -> std::optional<EditorChange> {
            // A node dropped off the menu strip needs no change here: its moves were returned
            // while it was dragged.
            if (!moving.over_menu) return std::nullopt;
            const NodeIndex n = moving.node;
            if (!removable(editor, n)) return std::nullopt;
            auto removed = editor.graph.remove_node(n);
            if (!removed) {
              set_error(editor, removed.error());
              return std::nullopt;
            }
            return RemoveNode{n};
          },
          [&](const MovingLinkEnd& moving) -> std::optional<EditorChange> {
            // Copied because try_connect can end up changing the editor and `moving` refers into
            // the interaction.
            const MovingLinkEnd drag = moving;
            // A link that is gone (the graph was rebuilt during the drag) has nothing to move.
            const auto* dragged = editor.graph.link(drag.link);
            // A source that no longer matches means the index now names some other link.
            if (dragged == nullptr || dragged->source != drag.source) {
              set_error(editor, GraphError::NodeDoesNotExist);
              return std::nullopt;
            }
            // Dropped on no input: the link is removed.
            if (!drag.target) {
              editor.graph.remove_link(drag.link);
              return RemoveLink{drag.link};
            }
            // Connect before letting go of the dragged link, so that a refused connection leaves
            // the graph as it was. The refusal does not depend on the dragged link: it starts at
            // the new link's source, and a cycle through the new link would have to end there.
            auto made = try_connect(editor, drag.source, drag.target->node, drag.target->socket);
            if (!made) return std::nullopt;
            // Dropped back on its own socket, the link was already replaced (and its slot is
            // vacant, since the new link was added first).
            editor.graph.remove_link(drag.link);
            // The dragged link is passed as the replaced one, so the recorded script ends it too.
            return Connect{drag.source, drag.target->node, drag.target->socket, drag.link};
          },
          [&](const EditingLiteral& editing) -> std::optional<EditorChange> {
            if (!socket_exists(editor.graph, editing.node, editing.socket)) {
              set_error(editor, GraphError::NodeDoesNotExist);
              return std::nullopt;
            }
            // Sends the final value once more at release, with the last field false, unlike the
            // values sent while dragging, which pass true.
            return SetLiteral{
                editing.node, editing.socket,
                editor.graph.get_literal(editing.node, static_cast<std::uint32_t>(editing.socket)),
                false};
          },
          [&](const LinkingFromOutput& linking) -> std::optional<EditorChange> {
            if (!linking.target) return std::nullopt;
            const LinkingFromOutput l = linking;
            auto made = try_connect(editor, l.node, l.target->node, l.target->socket);
            if (!made) return std::nullopt;
            // `replaced` names the link, if any, that the new link displaced on that input.
            return Connect{l.node, l.target->node, l.target->socket, made->replaced};
          },
          [&](const LinkingFromInput& linking) -> std::optional<EditorChange> {
            if (!linking.target) return std::nullopt;
            const LinkingFromInput l = linking;
            // No replaced link is named: the input had no link when this drag began.
            if (!try_connect(editor, *l.target, l.node, l.socket)) return std::nullopt;
            return Connect{*l.target, l.node, l.socket, std::nullopt};
          },
          [&](const auto&) -> std::optional<EditorChange> { return std::nullopt; },
      },
      editor.interaction);
}

std::optional<EditorChange> primary_released(NodeEditor& editor, float aspect) {
  // The result is taken first, because both steps below discard the finished interaction.
  std::optional<EditorChange> result = release_result(editor);
  editor.interaction = NoInteraction{};
  // Re-running the move and the hover search at the same pointer gives hover and interaction their
  // new state over the changed graph; any returned change is dropped, since the interaction is now
  // idle.
  pointer_moved(editor, editor.pointer, aspect);
  update_hover(editor, aspect);
  return result;
}

// Only acts while the pointer is over a node; that node's preview is toggled.
void secondary_pressed(NodeEditor& editor) {
  const auto* over = std::get_if<OverNode>(&editor.interaction);
  if (over == nullptr) return;
  if (editor.graph.node(over->node) == nullptr) {
    lose_node(editor);
    return;
  }
  editor.graph.toggle_preview(over->node);
}

void scrolled(NodeEditor& editor, const Scrolled& scroll) {
  // Only line-based scrolling zooms.
  if (scroll.unit == ScrollUnit::Pixels) return;
  // Scrolling up (positive delta.y) lowers the zoom by 0.5 per line, never below 3; scrolling down
  // raises it without limit. For example, zoom 5 and one line up give 4.5.
  const float zoom = std::max(min_wheel_zoom, editor.zoom - zoom_per_wheel_line * scroll.delta.y);
  // r is the old zoom over the new. In that example r is 5/4.5, about 1.11; with pan 0 and the
  // pointer at NDC (0.5, 0), the pan becomes about (-0.056, 0). At the floor the zoom stays 3 and
  // r is 1, so the pan does not change.
  const float r = editor.zoom / zoom;
  const Vec2 ndc = canvas_to_ndc(editor.pointer, scroll.aspect);
  editor.pan = r * editor.pan + (1.0f - r) * ndc;
  editor.zoom = zoom;
}

std::optional<EditorChange> delete_pressed(NodeEditor& editor) {
  // Only the hovered node or the node being dragged can be deleted; every other state leaves the
  // key unused.
  NodeIndex n;
  if (const auto* over = std::get_if<OverNode>(&editor.interaction)) {
    n = over->node;
  } else if (const auto* moving = std::get_if<MovingNode>(&editor.interaction)) {
    n = moving->node;
  } else {
    return std::nullopt;
  }
  if (!removable(editor, n)) return std::nullopt;
  auto removed = editor.graph.remove_node(n);
  if (!removed) {
    set_error(editor, removed.error());
    return std::nullopt;
  }
  // The interaction referred to the removed node, so it is reset.
  editor.interaction = NoInteraction{};
  return RemoveNode{n};
}

// These four change which nodes or links exist and so trigger a preview rebuild. Moves and literal
// edits leave the structure as it is.
bool is_structural(const EditorChange& change) {
  return std::holds_alternative<AddNode>(change) || std::holds_alternative<Connect>(change) ||
         std::holds_alternative<RemoveNode>(change) || std::holds_alternative<RemoveLink>(change);
}

}  // namespace

std::optional<EditorChange> pointer_moved(NodeEditor& editor, Vec2 position, float aspect) {
  editor.pointer = position;
  // Both the raw canvas position and its graph-space form are kept; hit tests and drags use the
  // graph-space form.
  editor.pointer_graph = canvas_to_graph(position, editor.pan, editor.zoom, aspect);
  // The anchor set on the middle press is the aspect-scaled pointer minus the pan. Subtracting it
  // from the current scaled pointer keeps the grabbed point under the pointer; an unmoved pointer
  // gives back the pan from the press.
  if (editor.pan_anchor) editor.pan = Vec2{aspect * position.x, position.y} - *editor.pan_anchor;

  if (auto* moving = std::get_if<MovingNode>(&editor.interaction)) {
    EditorNode* node = editor.graph.node(moving->node);
    if (node == nullptr) {
      lose_node(editor);
      return std::nullopt;
    }
    // The offset between pointer and node at the press is kept. For example, with grab (2, 1),
    // origin (0, 0) and pointer (3, 1), the node goes to (1, 0).
    node->position = editor.pointer_graph + moving->origin - moving->grab;
    // Updated on every move; the release acts on the last value.
    moving->over_menu = over_menu_strip(position, editor.zoom);
    return MoveNode{moving->node, node->position};
  }
  if (auto* editing = std::get_if<EditingLiteral>(&editor.interaction)) {
    if (!socket_exists(editor.graph, editing->node, editing->socket)) {
      lose_node(editor);
      return std::nullopt;
    }
    // Only horizontal motion counts. For example, a start value of 1.0 with grab.x 2 and pointer.x
    // 2.5 sets 1.5.
    const float value = editing->start_value + (editor.pointer_graph.x - editing->grab.x);
    editor.graph.set_literal(editing->node, static_cast<std::uint32_t>(editing->socket), value);
    return SetLiteral{editing->node, editing->socket, value, true};
  }
  if (auto* selecting = std::get_if<SelectingArea>(&editor.interaction)) {
    // The rectangle is normalised, so the drag may go in any direction.
    const Vec2 lo{std::min(selecting->corner.x, editor.pointer_graph.x),
                  std::min(selecting->corner.y, editor.pointer_graph.y)};
    const Vec2 hi{std::max(selecting->corner.x, editor.pointer_graph.x),
                  std::max(selecting->corner.y, editor.pointer_graph.y)};
    editor.selection.clear();
    const std::uint32_t bound = editor.graph.stable_graph().node_bound();
    for (NodeIndex n = 0; n < bound; ++n) {
      const EditorNode* node = editor.graph.node(n);
      if (node == nullptr) continue;
      const Vec2 p = node->position;
      // Nodes are tested by their position point with strict bounds, so a node exactly on an edge
      // is left out. Ascending order keeps the selection sorted.
      if (lo.x < p.x && p.x < hi.x && lo.y < p.y && p.y < hi.y) editor.selection.push_back(n);
    }
    return std::nullopt;
  }
  if (auto* moving = std::get_if<MovingSelection>(&editor.interaction)) {
    MoveNodes result;
    bool missing = false;
    // The bound is the shorter list, in case the selection and the stored origins differ in
    // length.
    const std::size_t count = std::min(moving->origins.size(), editor.selection.size());
    for (std::size_t i = 0; i < count; ++i) {
      const NodeIndex n = editor.selection[i];
      EditorNode* node = editor.graph.node(n);
      if (node == nullptr) {
        set_error(editor, GraphError::NodeDoesNotExist);
        missing = true;
        continue;
      }
      node->position = moving->origins[i] + editor.pointer_graph - moving->grab;
      result.moves.emplace_back(node->position, n);
    }
    // Nodes found earlier in this pass have already moved in the graph, but no MoveNodes is
    // returned and the drag ends.
    if (missing) {
      editor.interaction = NoInteraction{};
      return std::nullopt;
    }
    return result;
  }
  return std::nullopt;
}

void update_hover(NodeEditor& editor, float aspect) {
  // Drags without a drop target clear the hover. Idle and hover states search again. Link drags
  // look for a target of the opposite port kind.
  std::visit(Overloaded{
                 [&](const MovingNode&) { editor.hover = HoveredNothing{}; },
                 [&](const EditingLiteral&) { editor.hover = HoveredNothing{}; },
                 [&](const SelectingArea&) { editor.hover = HoveredNothing{}; },
                 [&](const MovingSelection&) { editor.hover = HoveredNothing{}; },
                 [&](const NoInteraction&) { hover_search(editor, aspect); },
                 [&](const OverNode&) { hover_search(editor, aspect); },
                 [&](const OverMenuEntry&) { hover_search(editor, aspect); },
                 [&](MovingLinkEnd& drag) {
                   auto found = drop_target(editor, HitRegion::InSocket);
                   drag.target =
                       found ? std::optional<SocketRef>(SocketRef{found->node, found->hit.socket})
                             : std::nullopt;
                 },
                 [&](LinkingFromOutput& linking) {
                   auto found = drop_target(editor, HitRegion::InSocket);
                   linking.target =
                       found ? std::optional<SocketRef>(SocketRef{found->node, found->hit.socket})
                             : std::nullopt;
                 },
                 [&](LinkingFromInput& linking) {
                   // Only the node is kept, since a drop on its output port needs no socket index.
                   auto found = drop_target(editor, HitRegion::OutSocket);
                   linking.target = found ? std::optional<NodeIndex>(found->node) : std::nullopt;
                 },
             },
             editor.interaction);
}

std::optional<EditorChange> handle_event(NodeEditor& editor, const EditorEvent& event) {
  std::optional<EditorChange> change =
      std::visit(Overloaded{
                     [&](const PointerMoved& moved) {
                       auto result = pointer_moved(editor, moved.position, moved.aspect);
                       // The hover is searched again only while the pointer lies inside the
                       // canvas; outside, the last hover state stays.
                       editor.pointer_inside = moved.inside;
                       if (moved.inside) update_hover(editor, moved.aspect);
                       return result;
                     },
                     [&](const PrimaryPressed&) { return primary_pressed(editor); },
                     [&](const SecondaryPressed&) -> std::optional<EditorChange> {
                       secondary_pressed(editor);
                       return std::nullopt;
                     },
                     [&](const PrimaryReleased& released) {
                       return primary_released(editor, released.aspect);
                     },
                     [&](const MiddlePressed& pressed) -> std::optional<EditorChange> {
                       editor.pan_anchor =
                           Vec2{pressed.aspect * editor.pointer.x, editor.pointer.y} - editor.pan;
                       return std::nullopt;
                     },
                     [&](const MiddleReleased&) -> std::optional<EditorChange> {
                       editor.pan_anchor.reset();
                       return std::nullopt;
                     },
                     [&](const Scrolled& scroll) -> std::optional<EditorChange> {
                       scrolled(editor, scroll);
                       return std::nullopt;
                     },
                     [&](const DeletePressed&) { return delete_pressed(editor); },
                 },
                 event);
  // The preview is rebuilt once per structural edit, after the editor graph has changed.
  if (change && is_structural(*change)) build_preview_shader(editor);
  return change;
}

}  // namespace glint
