#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/vec2.hpp"
#include "nodes/graph/elements/shader_function.hpp"

namespace glint::nodes {

// The capacities the node view's instance buffers start with. A buffer grows when a frame brings
// more records than it holds, up to what the device lets one buffer hold.
inline constexpr std::size_t initial_nodes = 4096;
inline constexpr std::size_t initial_symbols_per_kind = 256;
inline constexpr std::size_t initial_link_segments = 32768;
inline constexpr std::size_t initial_sockets = 1024;
inline constexpr std::size_t initial_previews = 256;

// The per-instance records of the node view, exactly as the vertex shaders read them from vertex
// buffer slot 1: packed little-endian 32-bit values, no padding. Positions are in graph units.

// A node body, or an entry of the node menu.
struct NodeInstance {
  Vec2 position;
  // 0 to 1: brightens the body and pushes out its white rim.
  float selected = 0;
  // Lifts the model towards the viewer (1 for menu entries).
  float menu = 0;
  // 0 to 1: how far the preview tray has opened.
  float open = 0;
  // The two colours the body's colour masks choose between.
  std::array<float, 3> colour_main{};
  std::array<float, 3> colour_body{};

  bool operator==(const NodeInstance&) const = default;
};

// The symbol drawn on a node body or menu entry.
struct SymbolInstance {
  Vec2 position;
  float selected = 0;
  float menu = 0;

  bool operator==(const SymbolInstance&) const = default;
};

// The symbols of one frame: one list per node kind, in kind order.
using SymbolVariants = std::array<std::vector<SymbolInstance>, shader_function_count>;

// One segment of a link tube, from start to end, bent along the unit tangents at both ends.
// The link shader colours every segment in the wire colour; `colour` is carried but not read.
struct LinkInstance {
  std::array<float, 3> colour{};
  Vec2 start_position;
  Vec2 end_position;
  Vec2 start_direction;
  Vec2 end_direction;
  float radius = 0;

  bool operator==(const LinkInstance&) const = default;
};

// An input or output socket disc.
struct SocketInstance {
  Vec2 position;
  // 0 to 1: enlarges the disc.
  float selected = 0;

  bool operator==(const SocketInstance&) const = default;
};

// A preview quad hanging below a node; `node` is the number the preview fragment program uses to
// pick the node whose value it shows (the node's place in the topological order).
struct PreviewInstance {
  Vec2 position;
  std::uint32_t node = 0;
  // 0 to 1: how far the quad has opened.
  float visibility = 0;

  bool operator==(const PreviewInstance&) const = default;
};

static_assert(sizeof(NodeInstance) == 44);
static_assert(offsetof(NodeInstance, position) == 0);
static_assert(offsetof(NodeInstance, selected) == 8);
static_assert(offsetof(NodeInstance, menu) == 12);
static_assert(offsetof(NodeInstance, open) == 16);
static_assert(offsetof(NodeInstance, colour_main) == 20);
static_assert(offsetof(NodeInstance, colour_body) == 32);

static_assert(sizeof(SymbolInstance) == 16);
static_assert(offsetof(SymbolInstance, position) == 0);
static_assert(offsetof(SymbolInstance, selected) == 8);
static_assert(offsetof(SymbolInstance, menu) == 12);

static_assert(sizeof(LinkInstance) == 48);
static_assert(offsetof(LinkInstance, colour) == 0);
static_assert(offsetof(LinkInstance, start_position) == 12);
static_assert(offsetof(LinkInstance, end_position) == 20);
static_assert(offsetof(LinkInstance, start_direction) == 28);
static_assert(offsetof(LinkInstance, end_direction) == 36);
static_assert(offsetof(LinkInstance, radius) == 44);

static_assert(sizeof(SocketInstance) == 12);
static_assert(offsetof(SocketInstance, position) == 0);
static_assert(offsetof(SocketInstance, selected) == 8);

static_assert(sizeof(PreviewInstance) == 16);
static_assert(offsetof(PreviewInstance, position) == 0);
static_assert(offsetof(PreviewInstance, node) == 8);
static_assert(offsetof(PreviewInstance, visibility) == 12);

// Diagnostic text forms: the record's name and its fields by name, in layout order, e.g.
// "SocketInstance { position: [1, 2], selected: 0 }".
std::string to_string(const NodeInstance& instance);
std::string to_string(const SymbolInstance& instance);
std::string to_string(const LinkInstance& instance);
std::string to_string(const SocketInstance& instance);
std::string to_string(const PreviewInstance& instance);

std::ostream& operator<<(std::ostream& out, const NodeInstance& instance);
std::ostream& operator<<(std::ostream& out, const SymbolInstance& instance);
std::ostream& operator<<(std::ostream& out, const LinkInstance& instance);
std::ostream& operator<<(std::ostream& out, const SocketInstance& instance);
std::ostream& operator<<(std::ostream& out, const PreviewInstance& instance);

}  // namespace glint::nodes
