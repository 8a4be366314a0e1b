/*
 * Checks the shader text and instruction list that compile_graph builds from an EditorGraph, along
 * with literal_slots, append_literal_read and collect_literals. Expected shaders are assembled by
 * shader() from the fixed head, one indented let line per emitted node, and a closing
 * quadtree_grid call on the last value. Each node owns a run of literal slots in node index order,
 * packed four to a vec4 of literals, and an unlinked socket reads its own slot. The emission order
 * is pinned by listed_order, a direct definition that enumerates paths, which the random test
 * compares against. The diamond-chain test checks that the compiler itself does not share that
 * exponential cost.
 */
#include "nodes/graph/graph_compiler.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace glint {
namespace {

using F = ShaderFunction;

// Every compiled shader starts with this prefix. HeadIsExact pins its length at 116 characters, so
// the substring comparison there covers all of it.
const std::string head =
    "@fragment\n"
    "fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {\n"
    "    let aspect_ratio = 1.0/uniforms.aspect_ratio;";

// Each line goes on its own line after the head, indented four spaces, and result names the value
// handed to quadtree_grid. For example, shader({"let a = 1;"}, "a") ends with "\n    let a = 1;\n
// return quadtree_grid(in.xy, a);\n}".
std::string shader(std::initializer_list<std::string> lines, const std::string& result) {
  std::string s = head;
  for (const std::string& line : lines) s += "\n    " + line;
  return s + "\n    return quadtree_grid(in.xy, " + result + ");\n}";
}

// Nodes 0 Output, 1 InputX, 2 Sin; links 1 -> 2 and 2 -> 0.
struct Example {
  EditorGraph g;
  // Holds the index of the InputX-to-Sin link so a test can remove exactly that link later.
  LinkIndex x_to_sin = no_index;
  Example() {
    g.output = g.add_node(F::Output, 0, 0);
    g.add_node(F::InputX, -6, 0);
    g.add_node(F::Sin, -3, 0);
    // The link enters socket 0 of the Sin node, and its index is taken from what connect returns.
    x_to_sin = g.connect(1, 2, 0)->link;
    EXPECT_TRUE(g.connect(2, 0, 0));
  }
};

TEST(CompileGraph, HeadIsExact) {
  EXPECT_EQ(head.size(), 116u);
  EditorGraph g;
  g.output = g.add_node(F::Output, 0, 0);
  EXPECT_EQ(compile_graph(g).shader.substr(0, 116), head);
}

TEST(CompileGraph, WorkedExample) {
  Example e;
  const CompiledGraph c = compile_graph(e.g);
  EXPECT_EQ(c.shader,
            shader({"let node_0 = in.xy.x;", "let node_1 = sin(node_0);", "let node_2 = node_1;"},
                   "node_2"));
  EXPECT_EQ(c.instructions,
            (std::vector<Instruction>{
                {F::InputX, {}}, {F::Sin, {Operand::value(0)}}, {F::Output, {Operand::value(1)}}}));
  // The stack comes back empty but reserved for at least three entries, one per instruction in
  // this graph.
  EXPECT_TRUE(c.stack.empty());
  EXPECT_GE(c.stack.capacity(), 3u);

  // Once Sin loses its input it reads its own literal. Output owns slot 0, InputX owns none and
  // Sin owns slot 1, which is literals[0].y. InputX is no longer reachable and is not emitted.
  e.g.remove_link(e.x_to_sin);
  const CompiledGraph without = compile_graph(e.g);
  EXPECT_EQ(without.shader,
            shader({"let node_0 = sin(literals[0].y);", "let node_1 = node_0;"}, "node_1"));
  EXPECT_EQ(without.instructions, (std::vector<Instruction>{{F::Sin, {Operand::literal(1)}},
                                                            {F::Output, {Operand::value(0)}}}));
}

// Add is not linked to the output, so only Output is emitted. Its socket is slot 2, after Add's
// two slots, which reads literals[0].z.
TEST(CompileGraph, LoneOutputReadsItsOwnSlot) {
  EditorGraph g;
  g.add_node(F::Add, 0, 0);  // slots 0 and 1
  g.output = g.add_node(F::Output, 0, 0);
  const CompiledGraph c = compile_graph(g);
  EXPECT_EQ(c.shader, shader({"let node_0 = literals[0].z;"}, "node_0"));
  EXPECT_EQ(c.instructions, (std::vector<Instruction>{{F::Output, {Operand::literal(2)}}}));
}

TEST(CompileGraph, DiamondIsEmittedOnceBeforeBothUsers) {
  EditorGraph g;
  g.output = g.add_node(F::Output, 0, 0);           // 0
  const NodeIndex add = g.add_node(F::Add, 0, 0);   // 1: slots 1, 2
  const NodeIndex sin = g.add_node(F::Sin, 0, 0);   // 2: slot 3
  const NodeIndex abs = g.add_node(F::Abs, 0, 0);   // 3: slot 4
  const NodeIndex x = g.add_node(F::InputX, 0, 0);  // 4
  ASSERT_TRUE(g.connect(add, g.output, 0));
  ASSERT_TRUE(g.connect(sin, add, 0));
  ASSERT_TRUE(g.connect(abs, add, 1));
  ASSERT_TRUE(g.connect(x, sin, 0));
  ASSERT_TRUE(g.connect(x, abs, 0));
  // Work list [0, 1, 3, 2, 4, 4]: add's newest link (from abs) first.
  const CompiledGraph c = compile_graph(g);
  // Walking the work list backwards and keeping each node once gives 4, 2, 3, 1, 0. So x is
  // emitted a single time, as node_0, before both sin and abs use it.
  EXPECT_EQ(c.shader, shader({"let node_0 = in.xy.x;", "let node_1 = sin(node_0);",
                              "let node_2 = abs(node_0);", "let node_3 = node_1 + node_2;",
                              "let node_4 = node_3;"},
                             "node_4"));
  // Operands follow socket order and name the instruction numbers of their sources: sin
  // (instruction 1) feeds socket 0 and abs (instruction 2) feeds socket 1.
  EXPECT_EQ(c.instructions[3], (Instruction{F::Add, {Operand::value(1), Operand::value(2)}}));
}

TEST(CompileGraph, UnreachableNodesKeepTheirSlots) {
  EditorGraph g;
  g.add_node(F::LineStep, 0, 0);                      // 0: slots 0-3, unreachable
  g.output = g.add_node(F::Output, 0, 0);             // 1: slot 4
  const NodeIndex div = g.add_node(F::Divide, 0, 0);  // 2: slots 5, 6
  ASSERT_TRUE(g.connect(div, g.output, 0));
  const CompiledGraph c = compile_graph(g);
  // Divide's slots 5 and 6 become literals[1].y and literals[1].z, because slot / 4 picks the vec4
  // and slot % 4 picks the component.
  EXPECT_EQ(
      c.shader,
      shader({"let node_0 = literals[1].y / literals[1].z;", "let node_1 = node_0;"}, "node_1"));
  // literal_slots gives each node's first slot, and the unreachable LineStep still holds slots 0
  // to 3.
  EXPECT_EQ(literal_slots(g), (std::vector<std::uint32_t>{0, 4, 5}));

  // Removing a node moves the later nodes' first slots down by its socket count.
  ASSERT_TRUE(g.remove_node(0));
  // A removed node reports no_index.
  EXPECT_EQ(literal_slots(g), (std::vector<std::uint32_t>{no_index, 0, 1}));
  EXPECT_EQ(compile_graph(g).instructions[0],
            (Instruction{F::Divide, {Operand::literal(1), Operand::literal(2)}}));
}

TEST(CompileGraph, LiteralReads) {
  // For example, slot 511 is 127 * 4 + 3, so it reads literals[127].w.
  const std::pair<std::uint32_t, std::string> cases[] = {
      {0, "literals[0].x"}, {5, "literals[1].y"}, {10, "literals[2].z"}, {511, "literals[127].w"}};
  for (const auto& [slot, text] : cases) {
    // The "=" prefix shows that append_literal_read appends to the string rather than replacing
    // it.
    std::string out = "=";
    append_literal_read(slot, out);
    EXPECT_EQ(out, "=" + text);
  }
}

TEST(CollectLiterals, InSlotOrderSkippingRemovedNodes) {
  EditorGraph g;
  g.add_node(F::Divide, 0, 0);    // 1, 1
  g.add_node(F::InputT, 0, 0);    // none
  g.add_node(F::Atan2, 0, 0);     // 0, 1
  g.add_node(F::Multiply, 0, 0);  // 1, 1
  g.set_literal(2, 0, 7.0f);
  std::vector<float> kept = collect_literals(g);
  // Values come out in slot order, which follows node index. set_literal(2, 0, 7) replaced the
  // first default of Atan2.
  EXPECT_EQ(kept, (std::vector<float>{1, 1, 7, 1, 1, 1}));
  ASSERT_TRUE(g.remove_node(0));
  EXPECT_EQ(collect_literals(g), (std::vector<float>{7, 1, 1, 1}));
  // Into a list that held more: it holds the new ones alone.
  collect_literals(g, kept);
  EXPECT_EQ(kept, (std::vector<float>{7, 1, 1, 1}));
  // InputT owns no slots but still reports the running slot count, so it shares first slot 0 with
  // Atan2.
  EXPECT_EQ(literal_slots(g), (std::vector<std::uint32_t>{no_index, 0, 0, 2}));
}

TEST(CompileGraph, LongChainsOfDiamondsCompileQuickly) {
  // 40 diamonds in a row give 2^40 paths to the output; the compiler must not list them.
  EditorGraph g;
  g.output = g.add_node(F::Output, 0, 0);
  NodeIndex top = g.add_node(F::InputX, 0, 0);
  for (int i = 0; i < 40; ++i) {
    const NodeIndex a = g.add_node(F::Sin, 0, 0);
    const NodeIndex b = g.add_node(F::Abs, 0, 0);
    const NodeIndex join = g.add_node(F::Add, 0, 0);
    ASSERT_TRUE(g.connect(top, a, 0) && g.connect(top, b, 0));
    ASSERT_TRUE(g.connect(a, join, 0) && g.connect(b, join, 1));
    top = join;
  }
  ASSERT_TRUE(g.connect(top, g.output, 0));
  const CompiledGraph c = compile_graph(g);
  // The 122 instructions are one InputX, three nodes for each of the 40 diamonds, and one Output,
  // each emitted once.
  EXPECT_EQ(c.instructions.size(), 122u);
  EXPECT_EQ(c.instructions.front().function, F::InputX);
  EXPECT_EQ(c.instructions.back().function, F::Output);
}

// The emission order by its definition: the full work list walked backwards.
std::vector<NodeIndex> listed_order(const EditorGraph& g) {
  // A node is pushed once per incoming link it feeds, so shared inputs repeat and the list grows
  // with the number of paths. That is affordable only on the small random graphs.
  std::vector<NodeIndex> work{g.output};
  for (std::size_t i = 0; i < work.size(); ++i) {
    for (LinkIndex l : g.stable_graph().incoming(work[i])) {
      work.push_back(g.link(l)->source);
    }
  }
  std::vector<NodeIndex> order;
  std::vector<bool> seen(g.stable_graph().node_bound(), false);
  // Scanning from the back keeps each node at its last push. That push comes after the last push
  // of every node it feeds, so sources precede their users.
  for (auto it = work.rbegin(); it != work.rend(); ++it) {
    if (!seen[*it]) order.push_back(*it);
    seen[*it] = true;
  }
  return order;
}

// compile_instructions gives the same instructions without the output code.
TEST(CompileGraph, EmissionFollowsTheWorkListOnRandomGraphs) {
  // Seed 7 makes all 200 rounds reproducible.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    EditorGraph g;
    const int count = 3 + static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) {
      // Functions are drawn from the whole enumeration, so socket counts vary from node to node.
      g.add_node(static_cast<F>(random() % shader_function_count), 0, 0);
    }
    // Any node may be the output, including one with no inputs.
    g.output = static_cast<NodeIndex>(random() % static_cast<unsigned>(count));
    for (int i = 0; i < 3 * count; ++i) {
      const auto s = static_cast<NodeIndex>(random() % static_cast<unsigned>(count));
      const auto t = static_cast<NodeIndex>(random() % static_cast<unsigned>(count));
      (void)g.connect(s, t, static_cast<std::uint32_t>(random() % 4));  // failures are fine
    }
    // Half the rounds remove the node after the output, which leaves a vacant slot and drops that
    // node's links.
    if (random() % 2) (void)g.remove_node(static_cast<NodeIndex>((g.output + 1) % count));

    const std::vector<NodeIndex> order = listed_order(g);
    const CompiledGraph c = compile_graph(g);
    ASSERT_EQ(c.instructions.size(), order.size()) << "round " << round;
    ASSERT_EQ(compile_instructions(g), c.instructions) << "round " << round;
    const std::vector<std::uint32_t> slots = literal_slots(g);
    // Maps each node index to its instruction number. listed_order puts sources first, so every
    // source is filled in before a user reads it.
    std::vector<std::uint32_t> emitted_as(g.stable_graph().node_bound(), no_index);
    for (std::size_t k = 0; k < order.size(); ++k) {
      const EditorNode& node = *g.node(order[k]);
      Instruction expected{node.function, {}};
      for (std::uint32_t i = 0; i < node.sockets.size(); ++i) {
        // A linked socket must read its source's result, and an unlinked one must read the node's
        // first slot plus the socket index.
        const auto link = g.incoming_link(order[k], i);
        expected.operands.push_back(link ? Operand::value(emitted_as[link->source])
                                         : Operand::literal(slots[order[k]] + i));
      }
      ASSERT_EQ(c.instructions[k], expected) << "round " << round << ", instruction " << k;
      emitted_as[order[k]] = static_cast<std::uint32_t>(k);
    }
  }
}

// Compiling with the output node removed must abort with a message mentioning the output node.
TEST(CompileGraphDeath, RemovedOutputAborts) {
  Example e;
  ASSERT_TRUE(e.g.remove_node(0));
  EXPECT_DEATH(compile_graph(e.g), "output node");
}

}  // namespace
}  // namespace glint
