#pragma once

#include <chrono>

#include "core/vec2.hpp"
#include "nodes/graph/elements/hit_region.hpp"
#include "nodes/graph/elements/input_socket.hpp"
#include "nodes/graph/elements/shader_function.hpp"

namespace glint {

// One node of the editor graph.
struct EditorNode {
  ShaderFunction function = ShaderFunction::Output;
  // When the node came into view; the node view animates its appearance from here.
  std::chrono::steady_clock::time_point created{};
  // Place in graph units.
  Vec2 position;
  Sockets sockets;
  // Whether the node view gives the node a preview.
  bool preview = true;
};

// The part of the node under `point` (graph units).
inline SocketHit socket_at(const EditorNode& node, Vec2 point) {
  return socket_at(node.function, node.position, node.sockets.size(), point);
}

}  // namespace glint
