#include "nodes/script/graph_at.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/fatal.hpp"
#include "nodes/graph/graph_error.hpp"

namespace glint {
namespace {

// The instant at which a node starting at `start` would have appeared if playback time t were
// `now`: now − t + start × 250 ms, in signed nanoseconds so that a start after t stays exact.
std::chrono::steady_clock::time_point appearance(std::chrono::steady_clock::time_point now,
                                                 Duration t, Keyframe start) {
  constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const auto elapsed = static_cast<std::int64_t>(std::min(t.as_nanos(), most));
  const auto begins = static_cast<std::int64_t>(time_of(start).as_nanos());
  return now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::nanoseconds(begins - elapsed));
}

[[noreturn]] void conversion_failed(GraphError error) {
  fatal("Could not convert animation graph to editor!: " + std::string(name(error)));
}

}  // namespace

StableNodeGraph editor_graph_at(const AnimatedGraph& animation, Keyframe k, Duration t,
                                std::chrono::steady_clock::time_point now) {
  const auto& script = animation.source.graph();

  std::uint32_t node_slots = script.node_bound();
  while (node_slots > 0 && !script.contains_node(node_slots - 1)) --node_slots;
  std::vector<std::optional<EditorNode>> nodes(node_slots);
  for (NodeIndex n = 0; n < node_slots; ++n) {
    const AnimatedNode* node = script.node_weight(n);
    if (node == nullptr || !node->visible.contains(k)) continue;
    if (node->fields.size() > max_sockets) fatal("A node has more than four literal fields!");
    EditorNode& e = nodes[n].emplace();
    e.function = node->function;
    e.created = appearance(now, t, node->visible.start);
    e.position = node->movements.value_at(t);
    for (const Timeline<float>& field : node->fields) {
      e.sockets.push_back(InputSocket{std::nullopt, field.value_at(t)});
    }
    e.preview = true;
  }

  std::uint32_t link_slots = script.link_bound();
  while (link_slots > 0 && !script.contains_link(link_slots - 1)) --link_slots;
  std::vector<std::optional<StableNodeGraph::Link>> links(link_slots);
  for (LinkIndex l = 0; l < link_slots; ++l) {
    const auto* link = script.link(l);
    if (link == nullptr || !link->weight.visible.contains(k)) continue;
    if (!nodes[link->source] || !nodes[link->target]) continue;
    // A socket index beyond 32 bits names no socket; it must not wrap onto one that exists.
    const std::uint64_t field = link->weight.field_index;
    const auto socket = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(field, std::numeric_limits<std::uint32_t>::max()));
    links[l].emplace(StableNodeGraph::Link{link->source, link->target, socket});
  }

  auto [graph, bad] = StableNodeGraph::from_slots(std::move(nodes), std::move(links));
  if (!graph) fatal("A visible link names a node slot that is not present!");
  return std::move(*graph);
}

Result<EditorGraph, GraphError> try_graph_at(const AnimatedGraph& animation, Duration t,
                                             std::chrono::steady_clock::time_point now) {
  StableNodeGraph g = editor_graph_at(animation, tick_of(t), t, now);
  if (!g.contains_node(animation.output)) return Err(GraphError::NodeDoesNotExist);
  std::optional<NodeGraph> acyclic = NodeGraph::from_graph(std::move(g));
  if (!acyclic) return Err(GraphError::Cycle);
  EditorGraph editor;
  editor.graph = std::move(*acyclic);
  editor.output = animation.output;
  return editor;
}

EditorGraph graph_at(const AnimatedGraph& animation, Duration t,
                     std::chrono::steady_clock::time_point now) {
  Result<EditorGraph, GraphError> graph = try_graph_at(animation, t, now);
  if (!graph) conversion_failed(graph.error());
  return std::move(graph).value();
}

}  // namespace glint
