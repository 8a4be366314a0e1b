/*
 * Rebuilds the script's node graph from the record read from text. It checks the edge property,
 * the hole list and every link end in that order, then lets from_slots place the slots and
 * from_graph reject cycles. Each failure becomes a ReadFailure pointing at the text span of the
 * part at fault.
 */
#include "nodes/script/graph_rebuild.hpp"

#include <string>
#include <utility>

namespace glint::script {

namespace {

Err<ReadFailure> failure(std::string message, TextSpan span) {
  return Err(ReadFailure{std::move(message), span.start, span.end});
}

}  // namespace

Result<AnimatedNodeGraph, ReadFailure> rebuild_graph(GraphRecord g) {
  if (g.edge_property != directed) {
    return failure(std::string("graph edge property mismatch, expected directed, found ") +
                       std::string(edge_property_names[g.edge_property]),
                   g.edge_property_span);
  }
  // The slot count is occupied plus vacant: 3 nodes with holes {1} give 4 slots, with the nodes at
  // 0, 2 and 3.
  const std::size_t slots = g.nodes.size() + g.holes.size();
  // The error points at the edges list because the record's node list has no span of its own.
  if (slots > no_index) return failure("Integer is out of bounds", g.edges_span);
  for (std::size_t i = 0; i < g.holes.size(); ++i) {
    // Holes that are strictly ascending and in range are distinct, so exactly holes.size() slots
    // end up vacant and `next` never runs past g.nodes.
    if (g.holes[i] >= slots || (i > 0 && g.holes[i] <= g.holes[i - 1])) {
      return failure(
          "invalid value: node hole `" + std::to_string(g.holes[i]) + "` is not allowed.",
          g.hole_spans[i]);
    }
  }
  std::vector<std::optional<AnimatedNode>> nodes(slots);
  std::vector<bool> occupied(slots, true);
  for (std::uint32_t hole : g.holes) occupied[hole] = false;
  std::size_t next = 0;
  for (std::size_t s = 0; s < slots; ++s) {
    if (occupied[s]) nodes[s] = std::move(g.nodes[next++]);
  }
  g.nodes.clear();
  // The node list is emptied and its storage released, since every node has been moved into its
  // slot.
  g.nodes.shrink_to_fit();

  // An index at or past the slot count counts as vacant, so an out-of-range end gets the same
  // message as a hole.
  auto vacant = [&](NodeIndex n) { return n >= slots || !occupied[n]; };
  auto no_such_node = [&](NodeIndex n, TextSpan span) {
    return failure("invalid value: node index `" + std::to_string(n) +
                       "` does not exist in graph with node bound " + std::to_string(slots),
                   span);
  };
  std::size_t present = 0;
  for (const auto& e : g.edges) {
    if (!e) continue;
    // edge_spans has one entry per present edge, so it is indexed by the count of present edges
    // seen so far, not by the edge's slot.
    const EdgeSpans& spans = g.edge_spans[present++];
    if (vacant(e->source)) return no_such_node(e->source, spans.source);
    if (vacant(e->target)) return no_such_node(e->target, spans.target);
  }
  auto [stable, bad] = AnimatedNodeGraph::Graph::from_slots(std::move(nodes), std::move(g.edges));
  if (!stable) {
    // This failure has no span in the text, so it points at the empty span just after the record.
    return failure("invalid value: node index `" + std::to_string(bad.node) + "` does not exist",
                   TextSpan{g.end, g.end});
  }
  auto acyclic = AnimatedNodeGraph::from_graph(std::move(*stable));
  if (!acyclic) {
    return failure("Expected an acyclic graph but found graph with cycles instead", g.edges_span);
  }
  return std::move(*acyclic);
}

}  // namespace glint::script
