#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "nodes/graph/stable_graph.hpp"

namespace glint {

// A stable-index graph kept free of cycles, with a topological order of its live nodes that is
// maintained incrementally: a new node goes last; a link against the order reorders only the
// nodes between its two ends (Pearce and Kelly's dynamic topological sort); removals keep the
// relative order of the rest.
template <class N, class L>
class AcyclicGraph {
 public:
  using Graph = StableGraph<N, L>;

  AcyclicGraph() = default;

  // Wraps a graph, computing a topological order: Kahn's algorithm that always takes the lowest
  // ready node index. Returns nullopt if the graph has a cycle (a self-link included).
  static std::optional<AcyclicGraph> from_graph(Graph graph);
  // from_graph in this graph, in the storage it has: `build` refills the stable graph it is
  // given (rebuild_from_slots keeps the storage) and says whether to go on, then the order is
  // computed. False, with the graph left empty, when `build` stops or the graph has a cycle.
  template <class Build>
  bool rebuild(Build&& build);

  const Graph& graph() const { return graph_; }

  NodeIndex add_node(N weight);
  std::optional<N> remove_node(NodeIndex n);
  N* node_weight(NodeIndex n) { return graph_.node_weight(n); }
  const N* node_weight(NodeIndex n) const { return graph_.node_weight(n); }
  bool contains_node(NodeIndex n) const { return graph_.contains_node(n); }

  // Adds the link unless it would close a cycle or is a self-link; both ends must be live.
  std::optional<LinkIndex> try_add_link(NodeIndex source, NodeIndex target, L weight);
  std::optional<L> remove_link(LinkIndex l) { return graph_.remove_link(l); }
  typename Graph::Link* link(LinkIndex l) { return graph_.link(l); }
  const typename Graph::Link* link(LinkIndex l) const { return graph_.link(l); }

  // The live nodes, every link running from an earlier to a later one.
  std::span<const NodeIndex> topological_order() const { return order_; }
  // The node's place in topological_order(); the node must be live.
  std::uint32_t position(NodeIndex n) const { return position_[n]; }

 private:
  void renumber_from(std::size_t first);
  // from_graph's order of graph_: Kahn's algorithm, always taking the lowest ready node index.
  // False when the graph has a cycle.
  bool order_nodes();

  Graph graph_;
  std::vector<NodeIndex> order_;         // live nodes in topological order
  std::vector<std::uint32_t> position_;  // per node slot: its place in order_
  // Between orderings, empty: the storage of the min-heap of ready nodes that order_nodes uses.
  std::vector<NodeIndex> ready_;
};

template <class N, class L>
std::optional<AcyclicGraph<N, L>> AcyclicGraph<N, L>::from_graph(Graph graph) {
  AcyclicGraph a;
  a.graph_ = std::move(graph);
  if (!a.order_nodes()) return std::nullopt;
  return a;
}

template <class N, class L>
template <class Build>
bool AcyclicGraph<N, L>::rebuild(Build&& build) {
  if (!build(graph_) || !order_nodes()) {
    *this = AcyclicGraph();
    return false;
  }
  return true;
}

template <class N, class L>
bool AcyclicGraph<N, L>::order_nodes() {
  const std::uint32_t bound = graph_.node_bound();
  // Until a node is placed, its entry counts the links into it from nodes not placed yet; a node
  // is placed once that count is zero, and is never counted down again.
  position_.assign(bound, 0);
  for (LinkIndex l = 0; l < graph_.link_bound(); ++l) {
    if (const auto* link = graph_.link(l)) ++position_[link->target];
  }
  const std::greater<> lowest_first;
  ready_.clear();
  for (NodeIndex n = 0; n < bound; ++n) {
    if (graph_.contains_node(n) && position_[n] == 0) ready_.push_back(n);
  }
  std::make_heap(ready_.begin(), ready_.end(), lowest_first);
  order_.clear();
  while (!ready_.empty()) {
    std::pop_heap(ready_.begin(), ready_.end(), lowest_first);
    const NodeIndex n = ready_.back();
    ready_.pop_back();
    position_[n] = static_cast<std::uint32_t>(order_.size());
    order_.push_back(n);
    for (LinkIndex l : graph_.outgoing(n)) {
      const NodeIndex t = graph_.link(l)->target;
      if (--position_[t] == 0) {
        ready_.push_back(t);
        std::push_heap(ready_.begin(), ready_.end(), lowest_first);
      }
    }
  }
  return order_.size() == graph_.node_count();
}

template <class N, class L>
NodeIndex AcyclicGraph<N, L>::add_node(N weight) {
  NodeIndex n = graph_.add_node(std::move(weight));
  if (position_.size() <= n) position_.resize(n + 1, 0);
  position_[n] = static_cast<std::uint32_t>(order_.size());
  order_.push_back(n);
  return n;
}

template <class N, class L>
std::optional<N> AcyclicGraph<N, L>::remove_node(NodeIndex n) {
  if (!graph_.contains_node(n)) return std::nullopt;
  std::uint32_t at = position_[n];
  order_.erase(order_.begin() + at);
  renumber_from(at);
  return graph_.remove_node(n);
}

template <class N, class L>
void AcyclicGraph<N, L>::renumber_from(std::size_t first) {
  for (std::size_t i = first; i < order_.size(); ++i) {
    position_[order_[i]] = static_cast<std::uint32_t>(i);
  }
}

template <class N, class L>
std::optional<LinkIndex> AcyclicGraph<N, L>::try_add_link(NodeIndex source, NodeIndex target,
                                                          L weight) {
  if (!graph_.contains_node(source) || !graph_.contains_node(target)) {
    fatal("link end is not a live node");
  }
  if (source == target) return std::nullopt;
  const std::uint32_t lower = position_[target];
  const std::uint32_t upper = position_[source];
  if (lower < upper) {
    // Against the order: the nodes reachable from the target up to the source's place must move
    // behind the nodes that reach the source down to the target's place.
    std::vector<NodeIndex> forward;
    std::vector<NodeIndex> stack{target};
    std::vector<bool> seen(graph_.node_bound(), false);
    seen[target] = true;
    while (!stack.empty()) {
      NodeIndex n = stack.back();
      stack.pop_back();
      forward.push_back(n);
      for (LinkIndex l : graph_.outgoing(n)) {
        NodeIndex t = graph_.link(l)->target;
        if (t == source) return std::nullopt;  // the link would close a cycle
        if (!seen[t] && position_[t] < upper) {
          seen[t] = true;
          stack.push_back(t);
        }
      }
    }
    std::vector<NodeIndex> backward;
    stack.push_back(source);
    seen[source] = true;
    while (!stack.empty()) {
      NodeIndex n = stack.back();
      stack.pop_back();
      backward.push_back(n);
      for (LinkIndex l : graph_.incoming(n)) {
        NodeIndex s = graph_.link(l)->source;
        if (!seen[s] && position_[s] > lower) {
          seen[s] = true;
          stack.push_back(s);
        }
      }
    }
    auto by_position = [this](NodeIndex a, NodeIndex b) { return position_[a] < position_[b]; };
    std::sort(forward.begin(), forward.end(), by_position);
    std::sort(backward.begin(), backward.end(), by_position);
    std::vector<std::uint32_t> places;
    places.reserve(forward.size() + backward.size());
    for (NodeIndex n : backward) places.push_back(position_[n]);
    for (NodeIndex n : forward) places.push_back(position_[n]);
    std::sort(places.begin(), places.end());
    std::size_t i = 0;
    for (NodeIndex n : backward) order_[places[i++]] = n;
    for (NodeIndex n : forward) order_[places[i++]] = n;
    for (std::uint32_t p : places) position_[order_[p]] = p;
  }
  return graph_.add_link(source, target, std::move(weight));
}

}  // namespace glint
