#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "nodes/script/animated_graph.hpp"

namespace glint::testing {

// Adds to a script nodes and links that are there from tick 0 on and never change: each node
// rests at one position and each of its literals holds one value.
class StillScript {
 public:
  explicit StillScript(AnimatedGraph& script) : script_(script) {}

  // A node of `function` at `at` with one literal timeline for each value of `literals`.
  NodeIndex node(ShaderFunction function, Vec2 at, std::initializer_list<float> literals);
  // A link from `from` into socket `socket` of `to`; nothing where the script's graph refuses it
  // (it would close a cycle).
  std::optional<LinkIndex> link(NodeIndex from, NodeIndex to, std::uint64_t socket);

 private:
  AnimatedGraph& script_;
};

}  // namespace glint::testing
