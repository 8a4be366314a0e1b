#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace glint {

// The editor's recoverable errors, shown as text on the node canvas.
enum class GraphError : std::uint8_t {
  NodeDoesNotExist,
  SocketDoesNotExist,
  Cycle,
  PreviewCompilation,
};

inline constexpr std::array<std::string_view, 4> graph_error_messages = {
    "Error: Tried to access nonexistent node!",
    "Error: Tried to connect to nonexistent socket!",
    "Could not connect nodes, this would create a cycle!",
    "Could not compile the preview shader at this node.",
};

inline constexpr std::array<std::string_view, 4> graph_error_names = {
    "NodeDoesNotExist",
    "SocketDoesNotExist",
    "Cycle",
    "PreviewCompilation",
};

// The text the node canvas shows for the error.
constexpr std::string_view message(GraphError e) {
  return graph_error_messages[static_cast<std::size_t>(e)];
}
// The variant's name, the error's debugging text.
constexpr std::string_view name(GraphError e) {
  return graph_error_names[static_cast<std::size_t>(e)];
}

}  // namespace glint
