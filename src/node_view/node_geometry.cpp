/*
 * Turns the editor state into the instance lists the node graph is drawn from: node bodies,
 * sockets, previews and per-kind symbols. Each filler clears its `out` list and reserves for what
 * it will push, then walks the live nodes and, for bodies and symbols, the menu entries.
 * Highlights come from whichever interaction the editor is in. Preview opening is animated by the
 * time since a node was created.
 */
#include "node_view/node_geometry.hpp"

#include <algorithm>
#include <variant>

#include "core/duration.hpp"
#include "node_view/port_positions.hpp"
#include "nodes/editor/view_coordinates.hpp"

namespace glint::nodes {
namespace {

// Length of the preview animation, so at 0.15 s after creation f is 0.5.
constexpr float preview_seconds = 0.3f;

// Visits every index below node_bound and skips the empty slots of removed nodes, so live nodes
// come in index order.
template <class F>
void for_each_live_node(const EditorGraph& graph, F&& f) {
  const auto& g = graph.stable_graph();
  for (NodeIndex n = 0; n < g.node_bound(); ++n) {
    if (const EditorNode* node = g.node_weight(n)) f(n, *node);
  }
}

// Compares by kind, so if the menu held one kind twice, both entries would light up.
float menu_entry_highlight(const NodeEditor& editor, ShaderFunction kind) {
  const auto* over = std::get_if<OverMenuEntry>(&editor.interaction);
  return over != nullptr && over->function == kind ? 1.0f : 0.0f;
}

bool over_region(const NodeEditor& editor, NodeIndex node, HitRegion region) {
  const auto* over = std::get_if<OverNode>(&editor.interaction);
  return over != nullptr && over->node == node && over->region == region;
}

bool targets_socket(const std::optional<SocketRef>& target, NodeIndex node, std::size_t socket) {
  return target && target->node == node && target->socket == socket;
}

// The bool results convert to 1 or 0. A socket lights up when it is hovered, or when it is the
// current target of a moved link end or a new link dragged out of an output.
float input_socket_highlight(const NodeEditor& editor, NodeIndex node, std::size_t socket) {
  const InteractionState& state = editor.interaction;
  if (const auto* over = std::get_if<OverNode>(&state)) {
    return over->node == node && over->region == HitRegion::InSocket && over->socket == socket;
  }
  if (const auto* moving = std::get_if<MovingLinkEnd>(&state)) {
    return targets_socket(moving->target, node, socket);
  }
  if (const auto* linking = std::get_if<LinkingFromOutput>(&state)) {
    return targets_socket(linking->target, node, socket);
  }
  return false;
}

// Also lights up when a link dragged out of an input currently targets this node.
float output_socket_highlight(const NodeEditor& editor, NodeIndex node) {
  if (over_region(editor, node, HitRegion::OutSocket)) return 1.0f;
  const auto* linking = std::get_if<LinkingFromInput>(&editor.interaction);
  return linking != nullptr && linking->target == node ? 1.0f : 0.0f;
}

// Reserves never ask for fewer than four slots, even for an empty graph.
std::size_t at_least_four(std::size_t n) { return std::max<std::size_t>(4, n); }

}  // namespace

float preview_opening(const EditorNode& node, std::chrono::steady_clock::time_point now) {
  float elapsed = 0.0f;
  // A creation instant still in the future leaves elapsed at 0, which also keeps the unsigned cast
  // below from wrapping.
  if (node.created <= now) {
    const auto nanos =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now - node.created).count();
    elapsed = Duration::from_nanos(static_cast<std::uint64_t>(nanos)).as_secs_f32();
  }
  const float f = std::min(1.0f, elapsed / preview_seconds);
  // The parabola gives 0 at f = 0, its peak of 1.0666666 at f = 0.8 and 1 at f = 1.
  if (node.preview) return -1.6666666f * (f - 0.8f) * (f - 0.8f) + 1.0666666f;
  // The smoothstep gives 1 at f = 0, 0.5 at f = 0.5 and 0 at f = 1.
  return 2.0f * f * f * f - 3.0f * f * f + 1.0f;
}

float node_highlight(const NodeEditor& editor, NodeIndex node) {
  if (const auto* moving = std::get_if<MovingNode>(&editor.interaction)) {
    if (moving->node == node) return 1.0f;
  }
  if (over_region(editor, node, HitRegion::Body)) return 1.0f;
  // binary_search needs editor.selection to be sorted.
  return std::binary_search(editor.selection.begin(), editor.selection.end(), node) ? 1.0f : 0.0f;
}

Vec2 animated_view_point(const NodeEditor& editor, float aspect, std::size_t slot) {
  return menu_slot_centre(slot, editor.pan, editor.zoom, aspect);
}

std::vector<NodeInstance> collect_node_instances(const NodeEditor& editor, float aspect,
                                                 std::chrono::steady_clock::time_point now) {
  std::vector<NodeInstance> out;
  collect_node_instances(editor, aspect, now, out);
  return out;
}

void collect_node_instances(const NodeEditor& editor, float aspect,
                            std::chrono::steady_clock::time_point now,
                            std::vector<NodeInstance>& out) {
  out.clear();
  // Room for one body per node counted by the graph plus one per menu entry.
  out.reserve(at_least_four(editor.graph.stable_graph().node_count() + editor.menu.size()));
  for_each_live_node(editor.graph, [&](NodeIndex n, const EditorNode& node) {
    const KindColours& colours = colours_of(node.function);
    out.push_back({.position = node.position,
                   .selected = node_highlight(editor, n),
                   .menu = 0.0f,
                   .open = preview_opening(node, now),
                   .colour_main = colours.main,
                   .colour_body = colours.body});
  });
  // Entry i of the menu goes into slot i.
  std::size_t slot = 0;
  for (ShaderFunction kind : editor.menu) {
    const KindColours& colours = colours_of(kind);
    out.push_back({.position = animated_view_point(editor, aspect, slot++),
                   .selected = menu_entry_highlight(editor, kind),
                   .menu = 1.0f,
                   .open = 0.0f,
                   .colour_main = colours.main,
                   .colour_body = colours.body});
  }
}

std::vector<SocketInstance> collect_socket_instances(const NodeEditor& editor) {
  std::vector<SocketInstance> out;
  collect_socket_instances(editor, out);
  return out;
}

void collect_socket_instances(const NodeEditor& editor, std::vector<SocketInstance>& out) {
  std::size_t count = 0;
  for_each_live_node(editor.graph, [&](NodeIndex, const EditorNode& node) {
    // One slot per input socket, plus one for an output on every node that is not of kind Output.
    count += node.sockets.size() + (node.function == ShaderFunction::Output ? 0 : 1);
  });
  out.clear();
  out.reserve(at_least_four(count));
  // Two separate passes, so all inputs come before all outputs.
  for_each_live_node(editor.graph, [&](NodeIndex n, const EditorNode& node) {
    for (std::uint32_t s = 0; s < node.sockets.size(); ++s) {
      out.push_back({port_positions::input(node, s), input_socket_highlight(editor, n, s)});
    }
  });
  for_each_live_node(editor.graph, [&](NodeIndex n, const EditorNode& node) {
    if (auto port = port_positions::output(node)) {
      out.push_back({*port, output_socket_highlight(editor, n)});
    }
  });
}

std::vector<PreviewInstance> collect_preview_instances(const EditorGraph& graph,
                                                       std::chrono::steady_clock::time_point now) {
  std::vector<PreviewInstance> out;
  collect_preview_instances(graph, now, out);
  return out;
}

void collect_preview_instances(const EditorGraph& graph, std::chrono::steady_clock::time_point now,
                               std::vector<PreviewInstance>& out) {
  // k counts places in the topological order, nodes without a preview included, so a skipped node
  // does not shift the places of the nodes after it.
  const auto order = graph.graph.topological_order();
  out.clear();
  out.reserve(at_least_four(order.size()));
  for (std::uint32_t k = 0; k < order.size(); ++k) {
    const EditorNode* node = graph.node(order[k]);
    if (node == nullptr) continue;
    const float visibility = preview_opening(*node, now);
    // Written as a negated comparison so that a NaN visibility is skipped too.
    if (!(visibility > 0.4f)) continue;
    out.push_back({node->position, k, visibility});
  }
}

SymbolVariants collect_symbol_instances(const NodeEditor& editor, float aspect) {
  SymbolVariants variants;
  collect_symbol_instances(editor, aspect, variants);
  return variants;
}

void collect_symbol_instances(const NodeEditor& editor, float aspect, SymbolVariants& out) {
  // Counting per kind first lets each list reserve exactly; a list with no entries is cleared but
  // keeps its storage.
  std::array<std::size_t, shader_function_count> counts{};
  for_each_live_node(editor.graph,
                     [&](NodeIndex, const EditorNode& node) { ++counts[index_of(node.function)]; });
  for (ShaderFunction kind : editor.menu) ++counts[index_of(kind)];
  for (std::size_t k = 0; k < shader_function_count; ++k) {
    out[k].clear();
    if (counts[k] != 0) out[k].reserve(counts[k]);
  }
  for_each_live_node(editor.graph, [&](NodeIndex n, const EditorNode& node) {
    out[index_of(node.function)].push_back(
        {.position = node.position, .selected = node_highlight(editor, n), .menu = 0.0f});
  });
  // Menu symbols follow the node symbols in each kind's list.
  std::size_t slot = 0;
  for (ShaderFunction kind : editor.menu) {
    out[index_of(kind)].push_back({.position = animated_view_point(editor, aspect, slot++),
                                   .selected = menu_entry_highlight(editor, kind),
                                   .menu = 1.0f});
  }
}

}  // namespace glint::nodes
