/*
 * Turns an animation script into the editor graph for one playback moment. rebuild_editor_graph_at
 * samples each node and link visible at a tick and passes them to the stable graph's
 * rebuild_from_slots. rebuild_graph_at wraps that in the editor graph's rebuild, which rejects a
 * result lacking the output node or failing its own check, and records the error. The public
 * functions either build a fresh graph or refill one the caller holds; try_graph_at returns the
 * error, while graph_at aborts on it.
 */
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
  // Playback time is clamped to the largest int64 so the subtraction below stays signed. A tick's
  // start is at most 2^32 × 2.5e8 ns, about 1.07e18, which fits. Example: t = 1 s and start tick 2
  // (500 ms) give 5e8 − 1e9 = −500 ms, so the node counts as created half a second before now.
  constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const auto elapsed = static_cast<std::int64_t>(std::min(t.as_nanos(), most));
  const auto begins = static_cast<std::int64_t>(time_of(start).as_nanos());
  return now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::nanoseconds(begins - elapsed));
}

[[noreturn]] void conversion_failed(GraphError error) {
  // Aborts with the error's name; graph_at uses it when it gets no editor graph.
  fatal("Could not convert animation graph to editor!: " + std::string(name(error)));
}

// editor_graph_at into `out`, in the storage it has.
void rebuild_editor_graph_at(const AnimatedGraph& animation, Keyframe k, Duration t,
                             std::chrono::steady_clock::time_point now, StableNodeGraph& out) {
  // `shown` tests the node's visibility at tick k, not at t, so a caller may pass a tick other
  // than tick_of(t).
  const auto& script = animation.source.graph();
  auto shown = [&](NodeIndex n) {
    const AnimatedNode* node = script.node_weight(n);
    return node != nullptr && node->visible.contains(k);
  };

  // Trailing vacant slots are trimmed so the rebuilt graph ends at the last occupied slot; a
  // script with no nodes or no links gives zero slots of that kind.
  std::uint32_t node_slots = script.node_bound();
  while (node_slots > 0 && !script.contains_node(node_slots - 1)) --node_slots;
  std::uint32_t link_slots = script.link_bound();
  while (link_slots > 0 && !script.contains_link(link_slots - 1)) --link_slots;

  auto node_at = [&](NodeIndex n) -> std::optional<EditorNode> {
    if (!shown(n)) return std::nullopt;
    const AnimatedNode& node = *script.node_weight(n);
    // A node with more literal fields than max_sockets aborts rather than being truncated.
    if (node.fields.size() > max_sockets) fatal("A node has more than four literal fields!");
    EditorNode e;
    e.function = node.function;
    e.created = appearance(now, t, node.visible.start);
    e.position = node.movements.value_at(t);
    for (const Timeline<float>& field : node.fields) {
      // Each socket starts unconnected; links are attached by rebuild_from_slots from link_at's
      // results.
      e.sockets.push_back(InputSocket{std::nullopt, field.value_at(t)});
    }
    e.preview = true;
    return e;
  };
  auto link_at = [&](LinkIndex l) -> std::optional<StableNodeGraph::Link> {
    const auto* link = script.link(l);
    if (link == nullptr || !link->weight.visible.contains(k)) return std::nullopt;
    // A link is dropped when either end is hidden, so a node that disappears takes its links with
    // it even if the link itself is still visible.
    if (!shown(link->source) || !shown(link->target)) return std::nullopt;
    // A socket index beyond 32 bits names no socket; it must not wrap onto one that exists.
    const std::uint64_t field = link->weight.field_index;
    const auto socket = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(field, std::numeric_limits<std::uint32_t>::max()));
    return StableNodeGraph::Link{link->source, link->target, socket};
  };
  const auto bad = out.rebuild_from_slots(node_slots, node_at, link_slots, link_at);
  // A link end that rebuild_from_slots could not place comes back in bad.node, and that aborts.
  if (bad.node != no_index) fatal("A visible link names a node slot that is not present!");
}

// try_graph_at into `out`, in the storage it has; on an error `out` is left empty.
Result<Ok, GraphError> rebuild_graph_at(const AnimatedGraph& animation, Duration t,
                                        std::chrono::steady_clock::time_point now,
                                        EditorGraph& out) {
  // Cycle is the default because the callback only ever sets NodeDoesNotExist; a failed rebuild
  // whose callback returned true is therefore reported as a cycle.
  GraphError error = GraphError::Cycle;
  const bool built = out.graph.rebuild([&](StableNodeGraph& g) {
    // The tick is taken from t so that visibility and sampled values describe the same moment; for
    // example, t = 1.3 s gives tick 5.
    rebuild_editor_graph_at(animation, tick_of(t), t, now, g);
    if (g.contains_node(animation.output)) return true;
    error = GraphError::NodeDoesNotExist;
    return false;
  });
  if (!built) {
    // The output is reset so that `out` keeps no stale output index from an earlier frame.
    out.output = no_index;
    return Err(error);
  }
  // The output is set only after a successful rebuild, when the node is known to be present.
  out.output = animation.output;
  return Ok{};
}

}  // namespace

StableNodeGraph editor_graph_at(const AnimatedGraph& animation, Keyframe k, Duration t,
                                std::chrono::steady_clock::time_point now) {
  StableNodeGraph g;
  rebuild_editor_graph_at(animation, k, t, now, g);
  return g;
}

Result<EditorGraph, GraphError> try_graph_at(const AnimatedGraph& animation, Duration t,
                                             std::chrono::steady_clock::time_point now) {
  EditorGraph editor;
  if (Result<Ok, GraphError> built = rebuild_graph_at(animation, t, now, editor); !built)
    return Err(built.error());
  return editor;
}

EditorGraph graph_at(const AnimatedGraph& animation, Duration t,
                     std::chrono::steady_clock::time_point now) {
  EditorGraph editor;
  // Delegates to the in-place overload, so a failure aborts here too.
  graph_at(animation, t, editor, now);
  return editor;
}

void graph_at(const AnimatedGraph& animation, Duration t, EditorGraph& graph,
              std::chrono::steady_clock::time_point now) {
  if (Result<Ok, GraphError> built = rebuild_graph_at(animation, t, now, graph); !built)
    conversion_failed(built.error());
}

}  // namespace glint
