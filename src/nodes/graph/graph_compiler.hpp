#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nodes/graph/editor_graph.hpp"
#include "nodes/graph/instruction.hpp"

namespace glint {

// The two equivalent programs compiled from an editor graph.
struct CompiledGraph {
  // The WGSL fragment entry `fs_main`; it relies on the scene prelude for `VertexOutput`,
  // `uniforms`, `literals`, `raytrace_cube` and `quadtree_grid`.
  std::string shader;
  // One instruction per node that feeds the output, each after the ones it reads, the output
  // node last.
  std::vector<Instruction> instructions;
  // Empty, with room for one value per instruction: the sampler's scratch space.
  std::vector<float> stack;
};

// Compiles the nodes that feed the graph's output node. The output node must be live.
CompiledGraph compile_graph(const EditorGraph& graph);

// The instructions of compile_graph alone, without the output code.
std::vector<Instruction> compile_instructions(const EditorGraph& graph);

// The first literal slot of each node, indexed by node index (no_index for a vacant index).
// Every input socket of every live node owns one slot, numbered in node-index order and within a
// node in socket order; unreachable nodes keep theirs.
std::vector<std::uint32_t> literal_slots(const EditorGraph& graph);

// The literal of every slot, in slot order.
std::vector<float> collect_literals(const EditorGraph& graph);
// The same into `out`, replacing what it held in the storage it has.
void collect_literals(const EditorGraph& graph, std::vector<float>& out);

// The WGSL operand that reads literal slot `slot` from the uniform array `literals` of
// four-component vectors: "literals[" slot / 4 "]." and x, y, z or w.
void append_literal_read(std::uint32_t slot, std::string& out);

}  // namespace glint
