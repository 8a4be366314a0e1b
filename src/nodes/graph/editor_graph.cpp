/*
 * Carries out the editor graph's edits and lookups by forwarding to the acyclic graph, whose links
 * each carry the target socket they feed. A new node starts with its kind's default sockets and
 * the current time. connect checks the target socket, lets the graph refuse a link that would
 * close a cycle, and only then drops the link that was already on that socket. Literal access and
 * preview toggling abort on an index that names no live node.
 */
#include "nodes/graph/editor_graph.hpp"

#include <chrono>

#include "core/fatal.hpp"
#include "core/inline_vec.hpp"
#include "nodes/graph/elements/node_kinds.hpp"

namespace glint {

NodeIndex EditorGraph::add_node(ShaderFunction function, float x, float y) {
  return graph.add_node(EditorNode{
      .function = function,
      .created = std::chrono::steady_clock::now(),
      .position = {x, y},
      .sockets = input_sockets(function),
      .preview = true,
  });
}

Result<Connection, GraphError> EditorGraph::connect(NodeIndex source, NodeIndex target,
                                                    std::uint32_t socket) {
  // Only the target and socket are checked here; a bad target or socket returns SocketDoesNotExist
  // before anything in the graph changes.
  const EditorNode* node = graph.node_weight(target);
  if (node == nullptr || socket >= node->sockets.size()) return Err(GraphError::SocketDoesNotExist);
  // The old link must be found before the new one is added, since afterwards two links would carry
  // this socket and the scan could return either.
  const std::optional<IncomingLink> old = incoming_link(target, socket);
  const std::optional<LinkIndex> link = graph.try_add_link(source, target, socket);
  // A refused link is reported as a cycle and the old link is left in place, so a failed connect
  // leaves the graph unchanged.
  if (!link) return Err(GraphError::Cycle);
  Connection result{.replaced = std::nullopt, .link = *link};
  if (old) {
    graph.remove_link(old->link);
    result.replaced = old->link;
  }
  return result;
}

Result<Ok, GraphError> EditorGraph::remove_node(NodeIndex node) {
  if (!graph.remove_node(node)) return Err(GraphError::NodeDoesNotExist);
  return Ok{};
}

void EditorGraph::remove_link(LinkIndex link) { graph.remove_link(link); }

float EditorGraph::get_literal(NodeIndex node, std::uint32_t socket) const {
  const EditorNode* n = graph.node_weight(node);
  if (n == nullptr) fatal("Trying to get literal on nonexistent node!");
  return n->sockets[socket].literal;
}

void EditorGraph::set_literal(NodeIndex node, std::uint32_t socket, float value) {
  EditorNode* n = graph.node_weight(node);
  if (n == nullptr) fatal("Trying to set literal on nonexistent node!");
  n->sockets[socket].literal = value;
}

void EditorGraph::toggle_preview(NodeIndex node) {
  EditorNode* n = graph.node_weight(node);
  if (n == nullptr) fatal("Trying to toggle preview on nonexistent node!");
  n->preview = !n->preview;
  n->created = std::chrono::steady_clock::now();
}

std::optional<IncomingLink> EditorGraph::incoming_link(NodeIndex node, std::uint32_t socket) const {
  // The first incoming link whose weight equals the socket is returned; a node with no such link
  // gives none.
  for (LinkIndex l : stable_graph().incoming(node)) {
    const auto* link = graph.link(l);
    if (link->weight == socket) return IncomingLink{l, link->source};
  }
  return std::nullopt;
}

std::vector<Vec2> EditorGraph::node_positions(std::span<const NodeIndex> nodes) const {
  std::vector<Vec2> positions;
  positions.reserve(nodes.size());
  for (NodeIndex n : nodes) {
    const EditorNode* node = graph.node_weight(n);
    // One index that names no live node aborts the whole call, reporting the index against the
    // graph's node bound, rather than leaving a gap in the returned list.
    if (node == nullptr) index_out_of_range(n, stable_graph().node_bound());
    positions.push_back(node->position);
  }
  return positions;
}

}  // namespace glint
