#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "core/result.hpp"
#include "core/vec2.hpp"
#include "nodes/graph/acyclic_graph.hpp"
#include "nodes/graph/editor_node.hpp"
#include "nodes/graph/graph_error.hpp"
#include "nodes/graph/stable_graph.hpp"

namespace glint {

// Each link carries the index of the target's input socket it feeds. The stable graph holds the
// nodes and links by their indices; the acyclic one adds the topological order.
using StableNodeGraph = StableGraph<EditorNode, std::uint32_t>;
using NodeGraph = AcyclicGraph<EditorNode, std::uint32_t>;
static_assert(std::is_same_v<NodeGraph::Graph, StableNodeGraph>);

// The result of a successful connect.
struct Connection {
  // The link that ended on the socket before and was removed, if there was one.
  std::optional<LinkIndex> replaced;
  LinkIndex link = no_index;

  friend bool operator==(const Connection&, const Connection&) = default;
};

// The link ending on a socket and the node it comes from.
struct IncomingLink {
  LinkIndex link = no_index;
  NodeIndex source = no_index;

  friend bool operator==(const IncomingLink&, const IncomingLink&) = default;
};

// The shader node graph at one moment: nodes, links and which node is the output.
struct EditorGraph {
  NodeGraph graph;
  NodeIndex output = no_index;

  // The nodes and links by index, with the links of each node.
  const StableNodeGraph& stable_graph() const { return graph.graph(); }
  // Null when the index names no live node or link.
  const EditorNode* node(NodeIndex n) const { return graph.node_weight(n); }
  EditorNode* node(NodeIndex n) { return graph.node_weight(n); }
  const StableNodeGraph::Link* link(LinkIndex l) const { return graph.link(l); }

  // Adds a node of the kind at (x, y) with its default sockets, created now, preview on; it goes
  // last in the topological order.
  NodeIndex add_node(ShaderFunction function, float x, float y);
  // Links source's output to the target's socket, replacing the link already on that socket.
  // The old link is removed only after the new one is in, so their indices always differ.
  Result<Connection, GraphError> connect(NodeIndex source, NodeIndex target, std::uint32_t socket);
  // Removes the node and every link on it.
  Result<Ok, GraphError> remove_node(NodeIndex node);
  // Removes the link; an index that names no link is ignored.
  void remove_link(LinkIndex link);

  // The node must be live and the socket below its socket count (an abort otherwise).
  float get_literal(NodeIndex node, std::uint32_t socket) const;
  void set_literal(NodeIndex node, std::uint32_t socket, float value);
  // Flips the node's preview flag and restarts its appearance (created = now).
  void toggle_preview(NodeIndex node);

  // The link that ends on the socket; none for an unconnected socket or a node that is not live.
  std::optional<IncomingLink> incoming_link(NodeIndex node, std::uint32_t socket) const;
  // The positions of the nodes, in the same order; every index must name a live node.
  std::vector<Vec2> node_positions(std::span<const NodeIndex> nodes) const;
};

}  // namespace glint
