/*
 * Tests StableGraph, whose node and link indices never shift. Removing a node or link leaves a
 * vacant slot, later additions reuse the most recently vacated slot first, and each node's
 * incoming and outgoing link lists run newest first. AcyclicGraph wraps a StableGraph and keeps a
 * topological order, with position() as its inverse. It appends new nodes at the end, reorders
 * only the affected region when a link goes against the order, and refuses links that would close
 * a cycle. from_slots builds a graph with given indices and reports a link to a vacant node;
 * from_graph sorts an existing graph or fails on a cycle.
 */
#include "nodes/graph/stable_graph.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "nodes/graph/acyclic_graph.hpp"

namespace glint {
namespace {

using Graph = StableGraph<int, unsigned>;
using Dag = AcyclicGraph<int, unsigned>;

template <class Range>
std::vector<LinkIndex> listed(const Range& range) {
  // Copies an incoming or outgoing link range into a vector so it can be compared.
  return std::vector<LinkIndex>(range.begin(), range.end());
}

TEST(StableGraph, RemovedIndicesStayVacantAndTheLatestIsReusedFirst) {
  Graph g;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(g.add_node(i), static_cast<NodeIndex>(i));
  EXPECT_EQ(g.remove_node(3), 3);
  EXPECT_FALSE(g.contains_node(3));
  // Index 4 still holds weight 4 after index 3 was removed.
  EXPECT_EQ(*g.node_weight(4), 4);  // nothing renumbered
  EXPECT_EQ(g.add_node(30), 3u);
  // With no vacancy left, the next index is the bound, 6.
  EXPECT_EQ(g.add_node(60), 6u);
  g.remove_node(1);
  g.remove_node(4);
  EXPECT_EQ(g.add_node(40), 4u);  // most recently vacated first
  EXPECT_EQ(g.add_node(10), 1u);
  EXPECT_EQ(g.node_count(), 7u);
  // The bound is one past the highest index ever used, so it equals the count when no slot is
  // vacant.
  EXPECT_EQ(g.node_bound(), 7u);
}

TEST(StableGraph, LinkListsAreNewestFirstAndRemovalUnlinksBoth) {
  Graph g;
  for (int i = 0; i < 3; ++i) g.add_node(i);
  LinkIndex a = g.add_link(0, 2, 0);
  LinkIndex b = g.add_link(1, 2, 1);
  LinkIndex c = g.add_link(0, 1, 0);
  // b is listed before a because it was added later.
  EXPECT_EQ(listed(g.incoming(2)), (std::vector<LinkIndex>{b, a}));
  EXPECT_EQ(listed(g.outgoing(0)), (std::vector<LinkIndex>{c, a}));
  g.remove_link(a);
  EXPECT_EQ(listed(g.incoming(2)), (std::vector<LinkIndex>{b}));
  EXPECT_EQ(listed(g.outgoing(0)), (std::vector<LinkIndex>{c}));
  EXPECT_EQ(g.add_link(2, 2, 5), a);  // freed link index reused
  // Removing an unknown link index returns an empty optional rather than failing.
  EXPECT_FALSE(g.remove_link(99).has_value());
}

TEST(StableGraph, RemovingANodeTakesItsLinks) {
  Graph g;
  for (int i = 0; i < 3; ++i) g.add_node(i);
  g.add_link(0, 1, 0);
  g.add_link(1, 2, 0);
  LinkIndex keep = g.add_link(0, 2, 1);
  g.remove_node(1);
  EXPECT_EQ(g.link_count(), 1u);
  EXPECT_TRUE(g.contains_link(keep));
  // Node 1's slot is vacant, yet incoming still answers for it, with an empty list.
  EXPECT_TRUE(g.incoming(1).empty());
  EXPECT_EQ(listed(g.outgoing(0)), (std::vector<LinkIndex>{keep}));
}

TEST(StableGraph, FromSlotsKeepsIndicesAndListsLinksFromTheHighestDown) {
  std::vector<std::optional<int>> nodes{7, std::nullopt, 9};
  std::vector<std::optional<Graph::Link>> links{Graph::Link{0, 2, 0}, std::nullopt,
                                                Graph::Link{2, 0, 0}, Graph::Link{0, 2, 1}};
  auto [g, error] = Graph::from_slots(nodes, links);
  ASSERT_TRUE(g.has_value());
  EXPECT_FALSE(g->contains_node(1));
  // Links 0 and 3 both enter node 2, and 3 is listed first because the slots are linked from the
  // highest index down.
  EXPECT_EQ(listed(g->incoming(2)), (std::vector<LinkIndex>{3, 0}));
  // Node slot 1, vacant in the input, is free for reuse.
  EXPECT_EQ(g->add_node(1), 1u);

  links.push_back(Graph::Link{0, 1, 0});
  auto [bad, bad_error] = Graph::from_slots(nodes, links);
  EXPECT_FALSE(bad.has_value());
  // The new link 0 -> 1 touches a vacant node, so no graph is returned and the error names node 1.
  EXPECT_EQ(bad_error.node, 1u);
}

TEST(AcyclicGraph, NewNodesGoLastAndALinkAgainstTheOrderMovesOnlyWhatItMust) {
  Dag g;
  for (int i = 0; i < 3; ++i) g.add_node(i);
  ASSERT_TRUE(g.try_add_link(1, 2, 0));
  EXPECT_EQ(std::vector<NodeIndex>(g.topological_order().begin(), g.topological_order().end()),
            (std::vector<NodeIndex>{0, 1, 2}));
  ASSERT_TRUE(g.try_add_link(2, 0, 0));
  // The link 2 -> 0 went against the order 0, 1, 2, so 0 moves after 2 while 1 stays first.
  EXPECT_EQ(std::vector<NodeIndex>(g.topological_order().begin(), g.topological_order().end()),
            (std::vector<NodeIndex>{1, 2, 0}));
}

TEST(AcyclicGraph, OnlyTheAffectedRegionIsReordered) {
  // 0 1 2 3 4 in order, 1 -> 2; the link 3 -> 1 moves 3 ahead of 1 and 2, which keep their own
  // order, and leaves 0 and 4 where they are.
  Dag g;
  for (int i = 0; i < 5; ++i) g.add_node(i);
  ASSERT_TRUE(g.try_add_link(1, 2, 0));
  ASSERT_TRUE(g.try_add_link(3, 1, 0));
  std::vector<NodeIndex> order(g.topological_order().begin(), g.topological_order().end());
  EXPECT_EQ(order, (std::vector<NodeIndex>{0, 3, 1, 2, 4}));
  // position(n) is the index of n within topological_order.
  for (NodeIndex n = 0; n < 5; ++n) EXPECT_EQ(order[g.position(n)], n);
}

TEST(AcyclicGraph, RefusesCyclesAndSelfLinks) {
  Dag g;
  for (int i = 0; i < 3; ++i) g.add_node(i);
  ASSERT_TRUE(g.try_add_link(0, 1, 0));
  ASSERT_TRUE(g.try_add_link(1, 2, 0));
  EXPECT_FALSE(g.try_add_link(2, 0, 0));
  EXPECT_FALSE(g.try_add_link(1, 1, 0));
  // Refused links never reach the underlying graph.
  EXPECT_EQ(g.graph().link_count(), 2u);
}

TEST(AcyclicGraph, RemovingANodeKeepsTheRelativeOrder) {
  Dag g;
  for (int i = 0; i < 4; ++i) g.add_node(i);
  ASSERT_TRUE(g.try_add_link(3, 0, 0));
  g.remove_node(1);
  std::vector<NodeIndex> order(g.topological_order().begin(), g.topological_order().end());
  // Removing 1 takes it out of the order and leaves 3 before 0, as their link requires.
  EXPECT_EQ(order, (std::vector<NodeIndex>{3, 2, 0}));
  EXPECT_EQ(g.add_node(9), 1u);
  // The reused index 1 goes to the end of the order, like any new node.
  EXPECT_EQ(g.topological_order().back(), 1u);
}

TEST(AcyclicGraph, WrappingAGraphSortsItOrRefusesACycle) {
  Graph g;
  for (int i = 0; i < 4; ++i) g.add_node(i);
  g.add_link(2, 0, 0);
  g.add_link(3, 2, 0);
  auto dag = Dag::from_graph(g);
  ASSERT_TRUE(dag.has_value());
  std::vector<NodeIndex> order(dag->topological_order().begin(), dag->topological_order().end());
  // Along the links, 3 comes before 2 and 2 before 0, while the unlinked node 1 is placed first.
  EXPECT_EQ(order, (std::vector<NodeIndex>{1, 3, 2, 0}));
  g.add_link(0, 3, 0);
  EXPECT_FALSE(Dag::from_graph(g).has_value());
  Graph self;
  self.add_node(0);
  self.add_link(0, 0, 0);
  EXPECT_FALSE(Dag::from_graph(self).has_value());
}

}  // namespace
}  // namespace glint
