#include "nodes/graph/graph_compiler.hpp"

#include <algorithm>
#include <string_view>

#include "core/fatal.hpp"
#include "nodes/graph/elements/node_expression.hpp"

namespace glint {
namespace {

constexpr std::string_view head =
    "@fragment\n"
    "fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {\n"
    "    let aspect_ratio = 1.0/uniforms.aspect_ratio;";

// The order in which the nodes feeding `output` are emitted.
//
// It is defined by a breadth-first work list that lists a node once for every path from it to
// the output: start with [output], and for each entry in turn append the sources of the links
// that end on it, in incoming-list order; then walk that list backwards and emit each node the
// first time it is met. The list can grow exponentially with reconverging paths, so it is never
// built. It is the concatenation of levels (level d holds the entries d links away from the
// output), so walking it backwards meets a node first in its deepest level, at its last entry
// there. The last entry of a source at level d + 1 lies in the block of its last-placed target at
// level d, at its last place in that target's incoming list. Each level is therefore kept as its
// distinct nodes ordered by last entry, built from the previous one.
std::vector<NodeIndex> emission_order(const NodeGraph& dag, NodeIndex output) {
  const auto& g = dag.graph();
  if (!g.contains_node(output)) fatal("The output node does not exist!");

  std::vector<std::vector<NodeIndex>> levels;  // distinct nodes, ordered by last entry
  levels.push_back({output});
  std::vector<std::uint32_t> seen_at(g.node_bound(), 0);  // level + 1 of the last visit
  std::vector<LinkIndex> incoming;
  for (std::size_t d = 0; !levels[d].empty(); ++d) {
    const auto stamp = static_cast<std::uint32_t>(d + 2);
    std::vector<NodeIndex> next;  // built from the last entry backwards
    const std::vector<NodeIndex>& level = levels[d];
    for (auto it = level.rbegin(); it != level.rend(); ++it) {
      incoming.assign(g.incoming(*it).begin(), g.incoming(*it).end());
      for (auto l = incoming.rbegin(); l != incoming.rend(); ++l) {
        const NodeIndex source = g.link(*l)->source;
        if (seen_at[source] == stamp) continue;
        seen_at[source] = stamp;
        next.push_back(source);
      }
    }
    std::reverse(next.begin(), next.end());
    levels.push_back(std::move(next));
  }

  std::vector<NodeIndex> order;
  std::vector<bool> emitted(g.node_bound(), false);
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    for (auto it = level->rbegin(); it != level->rend(); ++it) {
      if (emitted[*it]) continue;
      emitted[*it] = true;
      order.push_back(*it);
    }
  }
  return order;
}

}  // namespace

void append_literal_read(std::uint32_t slot, std::string& out) {
  out += "literals[";
  out += std::to_string(slot / 4);
  out += "].";
  out += "xyzw"[slot % 4];
}

std::vector<std::uint32_t> literal_slots(const EditorGraph& graph) {
  const auto& g = graph.stable_graph();
  std::vector<std::uint32_t> slots(g.node_bound(), no_index);
  std::uint32_t next = 0;
  for (NodeIndex n = 0; n < g.node_bound(); ++n) {
    if (const EditorNode* node = g.node_weight(n)) {
      slots[n] = next;
      next += static_cast<std::uint32_t>(node->sockets.size());
    }
  }
  return slots;
}

std::vector<float> collect_literals(const EditorGraph& graph) {
  std::vector<float> literals;
  collect_literals(graph, literals);
  return literals;
}

void collect_literals(const EditorGraph& graph, std::vector<float>& out) {
  const auto& g = graph.stable_graph();
  out.clear();
  for (NodeIndex n = 0; n < g.node_bound(); ++n) {
    if (const EditorNode* node = g.node_weight(n)) {
      for (const InputSocket& socket : node->sockets) out.push_back(socket.literal);
    }
  }
}

namespace {

// The CPU instructions of the graph and, when `shader` is given, its output code after the head
// already in it.
std::vector<Instruction> compile(const EditorGraph& graph, std::string* shader) {
  const auto& g = graph.stable_graph();
  const std::vector<NodeIndex> order = emission_order(graph.graph, graph.output);
  const std::vector<std::uint32_t> first_slot = literal_slots(graph);
  std::vector<std::uint32_t> emitted_as(g.node_bound(), no_index);

  std::vector<Instruction> instructions;
  instructions.reserve(order.size());
  std::vector<std::string> inputs;
  for (NodeIndex n : order) {
    const EditorNode& node = *g.node_weight(n);
    const std::size_t socket_count = node.sockets.size();
    // The source of the link on each socket, if any.
    std::array<NodeIndex, max_sockets> linked;
    linked.fill(no_index);
    for (LinkIndex l : g.incoming(n)) {
      const auto* link = g.link(l);
      if (link->weight < socket_count && linked[link->weight] == no_index) {
        linked[link->weight] = link->source;
      }
    }

    Instruction instruction{.function = node.function, .operands = {}};
    if (shader != nullptr) inputs.resize(socket_count);
    for (std::size_t i = 0; i < socket_count; ++i) {
      if (linked[i] != no_index) {
        const std::uint32_t k = emitted_as[linked[i]];
        instruction.operands.push_back(Operand::value(k));
        if (shader != nullptr) inputs[i] = "node_" + std::to_string(k);
      } else {
        const auto slot = first_slot[n] + static_cast<std::uint32_t>(i);
        instruction.operands.push_back(Operand::literal(slot));
        if (shader != nullptr) {
          inputs[i].clear();
          append_literal_read(slot, inputs[i]);
        }
      }
    }

    const auto k = static_cast<std::uint32_t>(instructions.size());
    emitted_as[n] = k;
    if (shader != nullptr) {
      *shader += "\n    let node_";
      *shader += std::to_string(k);
      *shader += " = ";
      node_expression(node.function, inputs, *shader);
      *shader += ';';
    }
    instructions.push_back(instruction);
  }
  if (shader != nullptr) {
    *shader += "\n    return quadtree_grid(in.xy, node_";
    *shader += std::to_string(emitted_as[graph.output]);
    *shader += ");\n}";
  }
  return instructions;
}

}  // namespace

CompiledGraph compile_graph(const EditorGraph& graph) {
  CompiledGraph compiled;
  compiled.shader = head;
  compiled.instructions = compile(graph, &compiled.shader);
  compiled.stack.reserve(compiled.instructions.size());
  return compiled;
}

std::vector<Instruction> compile_instructions(const EditorGraph& graph) {
  return compile(graph, nullptr);
}

}  // namespace glint
