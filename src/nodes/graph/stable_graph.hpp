#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/fatal.hpp"

namespace glint {

using NodeIndex = std::uint32_t;
using LinkIndex = std::uint32_t;
// The greatest index value names no node or link and is never given out.
inline constexpr std::uint32_t no_index = 0xFFFF'FFFFu;

// A directed graph whose node and link indices never change for as long as the node or link
// lives. Removing leaves a vacant slot; an addition takes the most recently vacated slot, else a
// new slot after the highest ever used. Each node keeps its incoming and its outgoing links in
// lists, newest first.
template <class N, class L>
class StableGraph {
 public:
  struct Link {
    NodeIndex source;
    NodeIndex target;
    L weight;
  };

  StableGraph() = default;

  // Rebuilds a graph slot by slot: an empty optional is a vacant slot. Links are added in
  // ascending slot order, so each node lists its links from the highest index down. Every present
  // link must name occupied node slots; returns nullopt with the first bad node index otherwise.
  struct SlotError {
    NodeIndex node;
  };
  static std::pair<std::optional<StableGraph>, SlotError> from_slots(
      std::vector<std::optional<N>> nodes, std::vector<std::optional<Link>> links);
  // from_slots in this graph, in the storage it has (a graph rebuilt for every frame allocates
  // nothing once its slot lists have grown): node_at(i) gives node slot i (an empty optional for
  // a vacant one) for every i below node_slots, then link_at(i) link slot i for every i below
  // link_slots. On a link that names no occupied node slot the graph is left empty and the
  // error names that node; else the error's node is no_index.
  template <class NodeAt, class LinkAt>
  SlotError rebuild_from_slots(std::uint32_t node_slots, NodeAt&& node_at, std::uint32_t link_slots,
                               LinkAt&& link_at);

  // --- nodes
  NodeIndex add_node(N weight);
  bool contains_node(NodeIndex n) const {
    return n < nodes_.size() && nodes_[n].weight.has_value();
  }
  // Null when the index names no live node.
  N* node_weight(NodeIndex n) { return contains_node(n) ? &*nodes_[n].weight : nullptr; }
  const N* node_weight(NodeIndex n) const {
    return contains_node(n) ? &*nodes_[n].weight : nullptr;
  }
  // Removes the node and every link that starts or ends on it.
  std::optional<N> remove_node(NodeIndex n);
  // One past the highest node slot in use (occupied or vacant).
  std::uint32_t node_bound() const { return static_cast<std::uint32_t>(nodes_.size()); }
  std::uint32_t node_count() const { return node_count_; }

  // --- links
  // Both ends must be live nodes (a broken invariant otherwise).
  LinkIndex add_link(NodeIndex source, NodeIndex target, L weight);
  bool contains_link(LinkIndex l) const { return l < links_.size() && links_[l].link.has_value(); }
  const Link* link(LinkIndex l) const { return contains_link(l) ? &*links_[l].link : nullptr; }
  Link* link(LinkIndex l) { return contains_link(l) ? &*links_[l].link : nullptr; }
  std::optional<L> remove_link(LinkIndex l);
  std::uint32_t link_bound() const { return static_cast<std::uint32_t>(links_.size()); }
  std::uint32_t link_count() const { return link_count_; }

  // --- adjacency, newest link first
  class LinkList {
   public:
    class iterator {
     public:
      using value_type = LinkIndex;
      using difference_type = std::ptrdiff_t;
      iterator() = default;
      LinkIndex operator*() const { return current_; }
      iterator& operator++() {
        current_ = graph_->links_[current_].next[side_];
        return *this;
      }
      iterator operator++(int) {
        iterator old = *this;
        ++*this;
        return old;
      }
      bool operator==(const iterator& other) const { return current_ == other.current_; }

     private:
      friend class LinkList;
      iterator(const StableGraph* graph, LinkIndex current, int side)
          : graph_(graph), current_(current), side_(side) {}
      const StableGraph* graph_ = nullptr;
      LinkIndex current_ = no_index;
      int side_ = 0;
    };
    iterator begin() const { return iterator(graph_, first_, side_); }
    iterator end() const { return iterator(graph_, no_index, side_); }
    bool empty() const { return first_ == no_index; }

   private:
    friend class StableGraph;
    LinkList(const StableGraph* graph, LinkIndex first, int side)
        : graph_(graph), first_(first), side_(side) {}
    const StableGraph* graph_;
    LinkIndex first_;
    int side_;
  };
  // Links that end on the node (empty for a node that is not live).
  LinkList incoming(NodeIndex n) const { return list(n, incoming_side); }
  // Links that start on the node (empty for a node that is not live).
  LinkList outgoing(NodeIndex n) const { return list(n, outgoing_side); }

 private:
  static constexpr int outgoing_side = 0;
  static constexpr int incoming_side = 1;

  struct NodeSlot {
    std::optional<N> weight;
    LinkIndex first[2] = {no_index, no_index};  // outgoing, incoming
    NodeIndex next_free = no_index;
  };
  struct LinkSlot {
    std::optional<Link> link;
    LinkIndex next[2] = {no_index, no_index};  // next in the source's outgoing / target's incoming
    LinkIndex next_free = no_index;
  };

  LinkList list(NodeIndex n, int side) const {
    return LinkList(this, contains_node(n) ? nodes_[n].first[side] : no_index, side);
  }
  void unlink(LinkIndex l, NodeIndex n, int side);

  std::vector<NodeSlot> nodes_;
  std::vector<LinkSlot> links_;
  NodeIndex free_node_ = no_index;
  LinkIndex free_link_ = no_index;
  std::uint32_t node_count_ = 0;
  std::uint32_t link_count_ = 0;
};

template <class N, class L>
NodeIndex StableGraph<N, L>::add_node(N weight) {
  NodeIndex n;
  if (free_node_ != no_index) {
    n = free_node_;
    free_node_ = nodes_[n].next_free;
    nodes_[n] = NodeSlot{};
  } else {
    if (nodes_.size() >= no_index) fatal("node index space exhausted");
    n = static_cast<NodeIndex>(nodes_.size());
    nodes_.emplace_back();
  }
  nodes_[n].weight.emplace(std::move(weight));
  ++node_count_;
  return n;
}

template <class N, class L>
std::optional<N> StableGraph<N, L>::remove_node(NodeIndex n) {
  if (!contains_node(n)) return std::nullopt;
  for (int side : {outgoing_side, incoming_side}) {
    while (nodes_[n].first[side] != no_index) remove_link(nodes_[n].first[side]);
  }
  std::optional<N> weight = std::move(nodes_[n].weight);
  nodes_[n].weight.reset();
  nodes_[n].next_free = free_node_;
  free_node_ = n;
  --node_count_;
  return weight;
}

template <class N, class L>
LinkIndex StableGraph<N, L>::add_link(NodeIndex source, NodeIndex target, L weight) {
  if (!contains_node(source) || !contains_node(target)) fatal("link end is not a live node");
  LinkIndex l;
  if (free_link_ != no_index) {
    l = free_link_;
    free_link_ = links_[l].next_free;
    links_[l] = LinkSlot{};
  } else {
    if (links_.size() >= no_index) fatal("link index space exhausted");
    l = static_cast<LinkIndex>(links_.size());
    links_.emplace_back();
  }
  LinkSlot& slot = links_[l];
  slot.link.emplace(Link{source, target, std::move(weight)});
  slot.next[outgoing_side] = nodes_[source].first[outgoing_side];
  slot.next[incoming_side] = nodes_[target].first[incoming_side];
  nodes_[source].first[outgoing_side] = l;
  nodes_[target].first[incoming_side] = l;
  ++link_count_;
  return l;
}

template <class N, class L>
void StableGraph<N, L>::unlink(LinkIndex l, NodeIndex n, int side) {
  LinkIndex* at = &nodes_[n].first[side];
  while (*at != l) at = &links_[*at].next[side];
  *at = links_[l].next[side];
}

template <class N, class L>
std::optional<L> StableGraph<N, L>::remove_link(LinkIndex l) {
  if (!contains_link(l)) return std::nullopt;
  LinkSlot& slot = links_[l];
  unlink(l, slot.link->source, outgoing_side);
  unlink(l, slot.link->target, incoming_side);
  std::optional<L> weight(std::move(slot.link->weight));
  slot.link.reset();
  slot.next[0] = slot.next[1] = no_index;
  slot.next_free = free_link_;
  free_link_ = l;
  --link_count_;
  return weight;
}

template <class N, class L>
std::pair<std::optional<StableGraph<N, L>>, typename StableGraph<N, L>::SlotError>
StableGraph<N, L>::from_slots(std::vector<std::optional<N>> nodes,
                              std::vector<std::optional<Link>> links) {
  StableGraph g;
  const SlotError error = g.rebuild_from_slots(
      static_cast<std::uint32_t>(nodes.size()), [&](std::size_t i) { return std::move(nodes[i]); },
      static_cast<std::uint32_t>(links.size()), [&](std::size_t i) { return std::move(links[i]); });
  if (error.node != no_index) return {std::nullopt, error};
  return {std::move(g), error};
}

template <class N, class L>
template <class NodeAt, class LinkAt>
typename StableGraph<N, L>::SlotError StableGraph<N, L>::rebuild_from_slots(
    std::uint32_t node_slots, NodeAt&& node_at, std::uint32_t link_slots, LinkAt&& link_at) {
  nodes_.clear();
  nodes_.resize(node_slots);
  links_.clear();
  links_.resize(link_slots);
  free_node_ = no_index;
  free_link_ = no_index;
  node_count_ = 0;
  link_count_ = 0;
  // Vacant slots go on the free list in ascending order, so the highest is reused first.
  for (std::uint32_t i = 0; i < node_slots; ++i) {
    std::optional<N> node = node_at(i);
    if (node) {
      nodes_[i].weight = std::move(node);
      ++node_count_;
    } else {
      nodes_[i].next_free = free_node_;
      free_node_ = i;
    }
  }
  for (std::uint32_t i = 0; i < link_slots; ++i) {
    std::optional<Link> link = link_at(i);
    LinkSlot& slot = links_[i];
    if (!link) {
      slot.next_free = free_link_;
      free_link_ = i;
      continue;
    }
    const NodeIndex source = link->source;
    const NodeIndex target = link->target;
    for (NodeIndex end : {source, target}) {
      if (!contains_node(end)) {
        *this = StableGraph();
        return SlotError{end};
      }
    }
    slot.link = std::move(link);
    slot.next[outgoing_side] = nodes_[source].first[outgoing_side];
    slot.next[incoming_side] = nodes_[target].first[incoming_side];
    nodes_[source].first[outgoing_side] = i;
    nodes_[target].first[incoming_side] = i;
    ++link_count_;
  }
  return SlotError{no_index};
}

}  // namespace glint
