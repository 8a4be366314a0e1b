/*
 * Exercises the editor's node graph through its public calls: adding nodes with their kind's
 * default sockets, connecting a source node to one input socket of a target, removing nodes and
 * links, reading and writing socket literals, and toggling previews. Most tests start from
 * small_graph, whose indices 0 to 3 come from insertion order, then check links through
 * stable_graph and incoming_link and node order through graph.topological_order. A successful
 * connect returns the new link and any link it replaced; a failed one returns a GraphError and
 * leaves the graph as it was. The last test checks that misuse on removed nodes or sockets aborts
 * with its message.
 */
#include "nodes/graph/editor_graph.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "nodes/graph/elements/node_kinds.hpp"

namespace glint {
namespace {

using F = ShaderFunction;
using Clock = std::chrono::steady_clock;

// Copies the incoming link range of node n into a vector so whole lists can be compared with
// EXPECT_EQ.
std::vector<LinkIndex> incoming(const EditorGraph& g, NodeIndex n) {
  const auto list = g.stable_graph().incoming(n);
  return {list.begin(), list.end()};
}

// Output 0 fed by Add 1, which has two sockets; Sin 2 and InputX 3 as sources.
EditorGraph small_graph() {
  EditorGraph g;
  // The output node is added first, so it gets index 0.
  g.output = g.add_node(F::Output, 0.0f, 0.0f);
  // With nothing removed yet, indices come out in insertion order.
  EXPECT_EQ(g.add_node(F::Add, -3.0f, 0.0f), 1u);
  EXPECT_EQ(g.add_node(F::Sin, -6.0f, 1.0f), 2u);
  EXPECT_EQ(g.add_node(F::InputX, -9.0f, 0.0f), 3u);
  return g;
}

TEST(EditorGraph, NewNodeHasItsKindsDefaultsAndPreviewOn) {
  EditorGraph g;
  const auto before = Clock::now();
  const NodeIndex n = g.add_node(F::Atan2, 1.5f, -2.0f);
  const EditorNode& node = *g.node(n);
  EXPECT_EQ(node.function, F::Atan2);
  EXPECT_EQ(node.position, (Vec2{1.5f, -2.0f}));
  EXPECT_EQ(node.sockets, input_sockets(F::Atan2));
  EXPECT_TRUE(node.preview);
  // created must fall between the two clock reads, so add_node stamps it when the node is made.
  EXPECT_GE(node.created, before);
  EXPECT_LE(node.created, Clock::now());
  // Socket 1 of Atan2 is y, whose default literal is 1.0, so this shows add_node copied the kind's
  // socket defaults.
  EXPECT_EQ(g.get_literal(n, 1), 1.0f);
  // A node with no links is placed at the end of the order.
  EXPECT_EQ(g.graph.topological_order().back(), n);
}

TEST(EditorGraph, ConnectReplacesTheLinkOnASocket) {
  EditorGraph g = small_graph();
  const auto first = g.connect(2, 1, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->replaced, std::nullopt);

  // Another source on the same socket.
  const auto second = g.connect(3, 1, 0);
  ASSERT_TRUE(second);
  // replaced carries the index of the link that was on socket 0.
  EXPECT_EQ(second->replaced, first->link);
  // The freed index is not given straight back to the link that replaces it.
  EXPECT_NE(second->link, first->link);
  // The old link is really gone: looking it up returns nullptr.
  EXPECT_EQ(g.link(first->link), nullptr);
  EXPECT_EQ(incoming(g, 1), std::vector<LinkIndex>{second->link});
  EXPECT_EQ(g.incoming_link(1, 0), (IncomingLink{second->link, 3}));

  // The same source on the same socket again: a new link, the old one gone.
  const auto third = g.connect(3, 1, 0);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->replaced, second->link);
  EXPECT_NE(third->link, second->link);
  EXPECT_EQ(incoming(g, 1), std::vector<LinkIndex>{third->link});

  // The other socket is independent.
  const auto other = g.connect(2, 1, 1);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->replaced, std::nullopt);
  EXPECT_EQ(g.incoming_link(1, 0), (IncomingLink{third->link, 3}));
  EXPECT_EQ(g.incoming_link(1, 1), (IncomingLink{other->link, 2}));
  // Here the newer link, on socket 1, comes first in the list.
  EXPECT_EQ(incoming(g, 1), (std::vector<LinkIndex>{other->link, third->link}));
}

TEST(EditorGraph, CycleIsRefusedAndKeepsTheOldLink) {
  EditorGraph g = small_graph();
  ASSERT_TRUE(g.connect(1, 0, 0));             // add -> output
  const auto sin_to_add = g.connect(2, 1, 0);  // sin -> add
  ASSERT_TRUE(sin_to_add);
  // A node may not feed itself; this also counts as a cycle.
  const auto self = g.connect(2, 2, 0);
  ASSERT_FALSE(self);
  EXPECT_EQ(self.error(), GraphError::Cycle);
  const auto back = g.connect(1, 2, 0);  // add -> sin would close add -> sin -> add
  ASSERT_FALSE(back);
  EXPECT_EQ(back.error(), GraphError::Cycle);
  // The refused links left sin's socket empty.
  EXPECT_EQ(g.incoming_link(2, 0), std::nullopt);

  // A refused replacement leaves the link that was on the socket.
  const auto replaced = g.connect(0, 1, 0);  // output -> add: output is downstream of add
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error(), GraphError::Cycle);
  // The existing sin -> add link survives a refused replacement, and the link count is still 2.
  EXPECT_EQ(g.incoming_link(1, 0), (IncomingLink{sin_to_add->link, 2}));
  EXPECT_EQ(g.stable_graph().link_count(), 2u);
}

TEST(EditorGraph, MissingSocketOrTarget) {
  EditorGraph g = small_graph();
  // Add has only sockets 0 and 1, so socket 2 is out of range.
  const auto third_socket = g.connect(2, 1, 2);
  ASSERT_FALSE(third_socket);
  EXPECT_EQ(third_socket.error(), GraphError::SocketDoesNotExist);
  // Node 3 is InputX, which has no input sockets at all.
  const auto no_sockets = g.connect(2, 3, 0);
  ASSERT_FALSE(no_sockets);
  EXPECT_EQ(no_sockets.error(), GraphError::SocketDoesNotExist);
  ASSERT_TRUE(g.remove_node(1));
  // A removed target reports a missing socket, not a missing node.
  const auto removed = g.connect(2, 1, 0);
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error(), GraphError::SocketDoesNotExist);
  const auto never = g.connect(2, 99, 0);
  ASSERT_FALSE(never);
  EXPECT_EQ(never.error(), GraphError::SocketDoesNotExist);
  // None of the failed connects left a link behind.
  EXPECT_EQ(g.stable_graph().link_count(), 0u);
}

TEST(EditorGraph, RemoveNodeTakesItsLinks) {
  EditorGraph g = small_graph();
  ASSERT_TRUE(g.connect(1, 0, 0));
  ASSERT_TRUE(g.connect(2, 1, 0));
  ASSERT_TRUE(g.connect(3, 1, 1));
  ASSERT_TRUE(g.connect(3, 2, 0));
  // Removing add (1) drops its three links: add -> output, sin -> add and InputX -> add socket 1;
  // only InputX -> sin is left.
  ASSERT_TRUE(g.remove_node(1));
  EXPECT_FALSE(g.graph.contains_node(1));
  EXPECT_EQ(g.stable_graph().link_count(), 1u);
  EXPECT_EQ(g.incoming_link(0, 0), std::nullopt);
  // Sin's only outgoing link went to add.
  EXPECT_TRUE(g.stable_graph().outgoing(2).empty());
  EXPECT_EQ(g.incoming_link(1, 0), std::nullopt);  // a removed node has no links
  const auto again = g.remove_node(1);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), GraphError::NodeDoesNotExist);
  const std::vector<NodeIndex> order(g.graph.topological_order().begin(),
                                     g.graph.topological_order().end());
  // The links forced 3, 2, 1, 0; with 1 gone, the rest keep that relative order.
  EXPECT_EQ(order, (std::vector<NodeIndex>{3, 2, 0}));  // relative order kept
}

TEST(EditorGraph, IndicesOfRemovedNodesAndLinksAreReused) {
  EditorGraph g;
  for (int i = 0; i < 6; ++i) g.add_node(F::Add, 0, 0);
  ASSERT_TRUE(g.remove_node(3));
  // The index freed by node 3 is handed out first, then counting continues at 6.
  EXPECT_EQ(g.add_node(F::Sin, 0, 0), 3u);
  EXPECT_EQ(g.add_node(F::Sin, 0, 0), 6u);

  const auto a = g.connect(0, 1, 0);
  const auto b = g.connect(0, 2, 0);
  ASSERT_TRUE(a && b);
  // Removing an absent link or no_index does nothing and does not fail.
  g.remove_link(a->link);
  g.remove_link(a->link);   // already gone: ignored
  g.remove_link(no_index);  // names no link: ignored
  const auto c = g.connect(4, 5, 1);
  ASSERT_TRUE(c);
  // The next link reuses the index freed by a.
  EXPECT_EQ(c->link, a->link);
  EXPECT_EQ(g.incoming_link(1, 0), std::nullopt);
  // Link b is untouched by a's removal and by the reuse of a's index.
  EXPECT_EQ(g.incoming_link(2, 0), (IncomingLink{b->link, 0}));
}

TEST(EditorGraph, LinkAgainstTheOrderMovesOnlyTheNodesBetween) {
  EditorGraph g;
  for (int i = 0; i < 5; ++i) g.add_node(F::Add, 0, 0);
  // Five unlinked nodes start in order 0 to 4.
  ASSERT_TRUE(g.connect(3, 1, 0));  // 3 must come before 1; 2 is not involved
  const auto order = g.graph.topological_order();
  // Only the span from 1 to 3 is rearranged so that 3 precedes 1; nodes 0 and 4 keep their places.
  EXPECT_EQ(std::vector<NodeIndex>(order.begin(), order.end()),
            (std::vector<NodeIndex>{0, 3, 2, 1, 4}));
}

TEST(EditorGraph, LinkIntoTheOutputMovesItBehindItsSources) {
  EditorGraph g;
  g.output = g.add_node(F::Output, 0, 0);
  g.add_node(F::InputX, 0, 0);
  g.add_node(F::Sin, 0, 0);
  auto order = [&g] {
    const auto o = g.graph.topological_order();
    return std::vector<NodeIndex>(o.begin(), o.end());
  };
  EXPECT_EQ(order(), (std::vector<NodeIndex>{0, 1, 2}));
  ASSERT_TRUE(g.connect(1, 2, 0));
  // 1 -> 2 already agrees with the order, so nothing moves.
  EXPECT_EQ(order(), (std::vector<NodeIndex>{0, 1, 2}));
  ASSERT_TRUE(g.connect(2, 0, 0));
  // Feeding the output from 2 moves 0 behind 2, and so behind 1 as well.
  EXPECT_EQ(order(), (std::vector<NodeIndex>{1, 2, 0}));
}

TEST(EditorGraph, LiteralsAndPositions) {
  EditorGraph g = small_graph();
  g.set_literal(1, 1, -2.5f);
  // Only socket 1 changed; socket 0 keeps Add's default of 0.0.
  EXPECT_EQ(g.get_literal(1, 1), -2.5f);
  EXPECT_EQ(g.get_literal(1, 0), 0.0f);
  const std::vector<NodeIndex> nodes{3, 0, 2};
  // Positions come back in the order the indices were asked for, not in index order.
  EXPECT_EQ(g.node_positions(nodes),
            (std::vector<Vec2>{{-9.0f, 0.0f}, {0.0f, 0.0f}, {-6.0f, 1.0f}}));
}

TEST(EditorGraph, TogglePreviewTwiceRestoresTheFlagAndRestartsTheNode) {
  EditorGraph g = small_graph();
  const auto added = g.node(2)->created;
  // Toggling flips preview and also resets created.
  g.toggle_preview(2);
  EXPECT_FALSE(g.node(2)->preview);
  const auto first = g.node(2)->created;
  EXPECT_GE(first, added);
  const auto before = Clock::now();
  g.toggle_preview(2);
  const auto after = Clock::now();
  const EditorNode& node = *g.node(2);
  EXPECT_TRUE(node.preview);
  // The second toggle restores preview and stamps created again between the two clock reads.
  EXPECT_GE(node.created, before);
  EXPECT_LE(node.created, after);
}

TEST(GraphError, MessagesAndNames) {
  EXPECT_EQ(message(GraphError::NodeDoesNotExist), "Error: Tried to access nonexistent node!");
  EXPECT_EQ(message(GraphError::SocketDoesNotExist),
            "Error: Tried to connect to nonexistent socket!");
  EXPECT_EQ(message(GraphError::Cycle), "Could not connect nodes, this would create a cycle!");
  EXPECT_EQ(message(GraphError::PreviewCompilation),
            "Could not compile the preview shader at this node.");
  // name gives the enumerator's own name, apart from the user-facing message.
  EXPECT_EQ(name(GraphError::Cycle), "Cycle");
  EXPECT_EQ(name(GraphError::PreviewCompilation), "PreviewCompilation");
}

TEST(EditorGraphDeath, BrokenInvariantsAbortWithTheirMessages) {
  EditorGraph g = small_graph();
  ASSERT_TRUE(g.remove_node(2));
  EXPECT_DEATH(g.get_literal(2, 0), "Trying to get literal on nonexistent node!");
  EXPECT_DEATH(g.set_literal(2, 0, 1.0f), "Trying to set literal on nonexistent node!");
  EXPECT_DEATH(g.toggle_preview(2), "Trying to toggle preview on nonexistent node!");
  // Add (node 1) has sockets 0 and 1 only.
  EXPECT_DEATH(g.get_literal(1, 2), "index out of bounds");
  // Node 3 is InputX with no sockets, so even socket 0 is out of bounds.
  EXPECT_DEATH(g.set_literal(3, 0, 1.0f), "index out of bounds");
  const std::vector<NodeIndex> nodes{0, 2};
  // A removed node in the list aborts; the empty pattern accepts any message.
  EXPECT_DEATH(g.node_positions(nodes), "");
}

}  // namespace
}  // namespace glint
