#pragma once

#include <cstdint>
#include <optional>

#include "core/vec2.hpp"
#include "nodes/graph/editor_node.hpp"
#include "nodes/graph/elements/hit_region.hpp"
#include "nodes/graph/elements/shader_function.hpp"

namespace glint::nodes {

// Where the ports of a node sit, in graph units: links leave a node at its output port and end at
// one of its input ports, and the sockets are drawn there. They are the socket centres of the hit
// test, so what the pointer hits is what is drawn.
namespace port_positions {

// Offset of input port `socket` from the node's position. The rule holds for any socket number,
// whatever the kind's socket count.
inline Vec2 input_offset(ShaderFunction kind, std::uint32_t socket) {
  return input_socket_centre(kind, socket);
}

// Offset of the output port; `Output` has none.
inline std::optional<Vec2> output_offset(ShaderFunction kind) {
  if (kind == ShaderFunction::Output) return std::nullopt;
  return output_socket_centre;
}

inline Vec2 input(const EditorNode& node, std::uint32_t socket) {
  return node.position + input_offset(node.function, socket);
}

inline std::optional<Vec2> output(const EditorNode& node) {
  if (auto offset = output_offset(node.function)) return node.position + *offset;
  return std::nullopt;
}

}  // namespace port_positions
}  // namespace glint::nodes
