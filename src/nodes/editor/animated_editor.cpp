#include "nodes/editor/animated_editor.hpp"

#include <string>
#include <utility>
#include <variant>

#include "core/fatal.hpp"
#include "core/overloaded.hpp"
#include "nodes/graph/elements/node_kinds.hpp"
#include "nodes/graph/preview_shader.hpp"
#include "nodes/script/graph_at.hpp"

namespace glint {
namespace {

bool starts_or_ends_in(const Interval& visible, Keyframe from, Keyframe to) {
  auto in = [&](Keyframe k) { return from <= k && k < to; };
  return in(visible.start) || (visible.is_finite() && in(visible.end));
}

// Hides a node or link from tick k on; one created in tick k never existed for the script, so
// the caller removes it instead.
void end_at(Interval& visible, Keyframe k) { visible = Interval::finite(visible.start, k); }

AnimatedNode& script_node(AnimatedGraph& animation, NodeIndex n, const char* missing) {
  AnimatedNode* node = animation.source.node_weight(n);
  if (node == nullptr) fatal(missing);
  return *node;
}

// Ends the link at tick k, or removes it when it began at k.
void end_link(AnimatedGraph& animation, LinkIndex l, Keyframe k) {
  auto* link = animation.source.link(l);
  if (link == nullptr) fatal("Could not access edge!");
  if (link->weight.visible.start == k) {
    animation.source.remove_link(l);
  } else {
    end_at(link->weight.visible, k);
  }
}

void move_node(AnimatedGraph& animation, NodeIndex n, Vec2 position, Keyframe k) {
  script_node(animation, n, "Node not found!").movements.tree[k] = position;
}

// After an edit has been recorded, the editor shows the script's own graph (the script numbers
// the nodes and links it adds itself). The editor built its preview for the graph it edited; it
// is built again only where the script's graph gives another preview program, so that an edit
// costs one preview build.
void show_recorded(AnimatedEditor& animated) {
  const std::string edited = preview_program(animated.editor.graph);
  animated.editor.graph = graph_at(animated.animation, animated.playback_time);
  if (preview_program(animated.editor.graph) != edited) build_preview_shader(animated.editor);
}

void record_connect(AnimatedEditor& animated, const Connect& connect, Keyframe k) {
  AnimatedGraph& animation = animated.animation;
  if (connect.replaced) end_link(animation, *connect.replaced, k);
  // The socket takes the new link alone: any other link that ends on it at this tick ends too.
  // This also covers the link that a dragged link end displaced when dropped on an occupied
  // socket, which the change does not name.
  const auto& links = animation.source.graph();
  for (LinkIndex l = 0; l < links.link_bound(); ++l) {
    const auto* link = links.link(l);
    if (link == nullptr || link->target != connect.to) continue;
    if (link->weight.field_index != connect.socket || !link->weight.visible.contains(k)) continue;
    end_link(animation, l, k);
  }
  if (animation.source.contains_node(connect.from) && animation.source.contains_node(connect.to)) {
    // A link that would close a cycle with the links of any time is not recorded.
    animation.source.try_add_link(connect.from, connect.to,
                                  AnimatedLink{Interval::infinite(k), connect.socket});
  }
  show_recorded(animated);
}

}  // namespace

bool visible_set_changes(const AnimatedGraph& animation, Keyframe from, Keyframe to) {
  if (!(from < to)) return false;
  const auto& graph = animation.source.graph();
  for (NodeIndex n = 0; n < graph.node_bound(); ++n) {
    const AnimatedNode* node = graph.node_weight(n);
    if (node != nullptr && starts_or_ends_in(node->visible, from, to)) return true;
  }
  for (LinkIndex l = 0; l < graph.link_bound(); ++l) {
    const auto* link = graph.link(l);
    if (link != nullptr && starts_or_ends_in(link->weight.visible, from, to)) return true;
  }
  return false;
}

std::optional<Keyframe> next_visible_set_change(const AnimatedGraph& animation, Keyframe after,
                                                Keyframe last) {
  std::optional<Keyframe> next;
  auto consider = [&](Keyframe k) {
    if (after < k && k <= last && (!next || k < *next)) next = k;
  };
  auto consider_interval = [&](const Interval& visible) {
    consider(visible.start);
    if (visible.is_finite()) consider(visible.end);
  };
  const auto& graph = animation.source.graph();
  for (NodeIndex n = 0; n < graph.node_bound(); ++n) {
    if (const AnimatedNode* node = graph.node_weight(n)) consider_interval(node->visible);
  }
  for (LinkIndex l = 0; l < graph.link_bound(); ++l) {
    if (const auto* link = graph.link(l)) consider_interval(link->weight.visible);
  }
  return next;
}

void sync_editor(AnimatedEditor& animated) {
  animated.editor.graph = graph_at(animated.animation, animated.playback_time);
  build_preview_shader(animated.editor);
}

std::optional<CompiledGraph> advance_to(AnimatedEditor& animated, Duration t) {
  const Duration previous = animated.playback_time;
  animated.playback_time = t;
  NodeEditor& editor = animated.editor;
  editor.pan = animated.animation.pan_history.value_at(t);
  editor.zoom = animated.animation.zoom_history.value_at(t);
  const bool rebuild =
      t < previous || visible_set_changes(animated.animation, tick_ceil(previous), tick_ceil(t));
  graph_at(animated.animation, t, editor.graph);
  if (!rebuild) return std::nullopt;
  build_preview_shader(editor);
  return compile_graph(editor.graph);
}

void record_edit(AnimatedEditor& animated, const EditorChange& change) {
  const Keyframe k = tick_of(animated.playback_time);
  AnimatedGraph& animation = animated.animation;
  std::visit(Overloaded{
                 [&](const AddNode& add) {
                   AnimatedNode node{add.function, Interval::infinite(k), {}, {}};
                   node.movements.tree[k] = add.position;
                   for (const InputSocket& socket : input_sockets(add.function)) {
                     node.fields.emplace_back().tree[k] = socket.literal;
                   }
                   const NodeIndex n = animation.source.add_node(std::move(node));
                   show_recorded(animated);
                   if (auto* moving = std::get_if<MovingNode>(&animated.editor.interaction)) {
                     moving->node = n;
                   }
                 },
                 [&](const SetLiteral& set) {
                   AnimatedNode& node = script_node(animation, set.node, "Node not found!");
                   if (set.socket >= node.fields.size())
                     index_out_of_range(set.socket, node.fields.size());
                   node.fields[set.socket].tree[k] = set.value;
                 },
                 [&](const Connect& connect) { record_connect(animated, connect, k); },
                 [&](const RemoveNode& remove) {
                   AnimatedNode& node =
                       script_node(animation, remove.node, "Could not access node!");
                   if (node.visible.start == k) {
                     animation.source.remove_node(remove.node);
                   } else {
                     end_at(node.visible, k);
                   }
                 },
                 [&](const RemoveLink& remove) { end_link(animation, remove.link, k); },
                 [&](const MoveNode& move) { move_node(animation, move.node, move.position, k); },
                 [&](const MoveNodes& moves) {
                   for (const auto& [position, n] : moves.moves)
                     move_node(animation, n, position, k);
                 },
             },
             change);
}

}  // namespace glint
