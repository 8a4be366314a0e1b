#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/fatal.hpp"
#include "nodes/graph/elements/input_socket.hpp"
#include "nodes/graph/elements/shader_function.hpp"

namespace glint {

// The WGSL expression of a node: `pattern` with every "#i" replaced by the text of input i, or,
// for a kind that takes any number of inputs, those texts joined by `separator`.
struct WgslExpression {
  std::string_view pattern = {};
  std::string_view separator = {};  // set only for the joining kinds; `pattern` is then unused
};

// Where a kind's input sockets sit, and with them the outline the hit test uses.
enum class SocketLayout : std::uint8_t {
  // A column down the left edge.
  Column,
  // One socket at the middle of the left edge.
  Single,
  // An arc round the lower left, which the body reaches down to meet.
  Arc,
};

// Everything the logic knows of a node kind.
struct NodeKind {
  // What the node graph canvas shows: the name and, as help text, the description.
  std::string_view display_name;
  std::string_view description;
  // The variant's name in the animation script.
  std::string_view script_name;
  // The sockets every new node of the kind starts with: labels and default literals.
  Sockets sockets;
  // The inputs the node's value is computed from; 0 for the kinds that read all they are given.
  std::uint8_t inputs_read = 0;
  WgslExpression wgsl;
  SocketLayout socket_layout = SocketLayout::Column;
};

// One entry per kind, indexed by the kind.
inline constexpr std::array<NodeKind, shader_function_count> node_kinds = {{
    {.display_name = "add",
     .description = "Add the inputs together.",
     .script_name = "Add",
     .sockets = {{std::nullopt, 0.0f}, {std::nullopt, 0.0f}},
     .inputs_read = 0,
     .wgsl = {.separator = " + "}},
    {.display_name = "multiply",
     .description = "Multiply the inputs.",
     .script_name = "Multiply",
     .sockets = {{std::nullopt, 1.0f}, {std::nullopt, 1.0f}},
     .inputs_read = 0,
     .wgsl = {.separator = " * "}},
    {.display_name = "divide",
     .description = "Divide the first input by the second input.",
     .script_name = "Divide",
     .sockets = {{"numerator", 1.0f}, {"divide", 1.0f}},
     .inputs_read = 2,
     .wgsl = {.pattern = "#0 / #1"}},
    {.display_name = "subtract",
     .description = "Subtract the bottom input from the top input.",
     .script_name = "Subtract",
     .sockets = {{"+", 0.0f}, {"-", 0.0f}},
     .inputs_read = 2,
     .wgsl = {.pattern = "#0 - #1"}},
    {.display_name = "step",
     .description = "If 'in' is less than 'threshold', output 0. Otherwise, output 1.",
     .script_name = "Step",
     .sockets = {{"in", 0.0f}, {"threshold", 0.0f}},
     .inputs_read = 2,
     .wgsl = {.pattern = "step(#1,#0)"}},
    {.display_name = "sawtooth",
     .description =
         "Create a zigzag that repeatedly increases from 0 to 1 over the length of 'period'.",
     .script_name = "Modulo",
     .sockets = {{"in", 0.0f}, {"period", 1.0f}},
     .inputs_read = 2,
     .wgsl = {.pattern = "fract(#0/#1)"}},
    {.display_name = "absolute",
     .description = "Make negative inputs positive, don't change positive inputs.",
     .script_name = "Abs",
     .sockets = {{std::nullopt, 0.0f}},
     .inputs_read = 1,
     .wgsl = {.pattern = "abs(#0)"},
     .socket_layout = SocketLayout::Single},
    {.display_name = "square root",
     .description = "Calculate the square root. Returns NaN for negative values.",
     .script_name = "Sqrt",
     .sockets = {{std::nullopt, 0.0f}},
     .inputs_read = 1,
     .wgsl = {.pattern = "sqrt(#0)"},
     .socket_layout = SocketLayout::Single},
    {.display_name = "sine",
     .description = "Create a repeating wave pattern between -1 and 1, with period 2*PI.",
     .script_name = "Sin",
     .sockets = {{std::nullopt, 0.0f}},
     .inputs_read = 1,
     .wgsl = {.pattern = "sin(#0)"},
     .socket_layout = SocketLayout::Single},
    {.display_name = "arctan",
     .description =
         "Calculate the angle with the horizontal in radians for vector components x and y.",
     .script_name = "Atan2",
     .sockets = {{"x", 0.0f}, {"y", 1.0f}},
     .inputs_read = 2,
     .wgsl = {.pattern = "atan2(#1,#0)"}},
    {.display_name = "input: x position",
     .description = "Horizontal position of the pixel. 0 on the left, 1 on the right.",
     .script_name = "InputX",
     .sockets = {},
     .inputs_read = 0,
     .wgsl = {.pattern = "in.xy.x"}},
    {.display_name = "input: y position",
     .description = "Vertical position of the pixel. 0 at the bottom, 1 at the top.",
     .script_name = "InputY",
     .sockets = {},
     .inputs_read = 0,
     .wgsl = {.pattern = "in.xy.y"}},
    {.display_name = "input: time",
     .description = "Seconds that have passed since the level started running.",
     .script_name = "InputT",
     .sockets = {},
     .inputs_read = 0,
     .wgsl = {.pattern = "uniforms.time"}},
    {.display_name = "output",
     .description = "Brightness of the generated pixel.",
     .script_name = "Output",
     .sockets = {{"pixel", 0.0f}},
     .inputs_read = 1,
     .wgsl = {.pattern = "#0"},
     .socket_layout = SocketLayout::Single},
    {.display_name = "line step",
     .description = "Create a diagonal line. Output 0 below the line, 1 above.",
     .script_name = "LineStep",
     .sockets = {{"y", 0.0f}, {"x", 0.0f}, {"gradient", 1.0f}, {"intercept", 0.0f}},
     .inputs_read = 4,
     .wgsl = {.pattern = "step(#1*#2+#3,#0)"},
     .socket_layout = SocketLayout::Arc},
    {.display_name = "raytrace cube",
     .description = "A special node which raytraces a cube and returns the brightness.",
     .script_name = "Cube",
     .sockets = {{"x", 0.0f}, {"y", 0.0f}},
     .inputs_read = 2,
     .wgsl = {.pattern = "raytrace_cube(#0,#1)"}},
}};

// A value outside the enumeration is a broken invariant.
constexpr const NodeKind& node_kind(ShaderFunction f) {
  if (index_of(f) >= node_kinds.size()) fatal("unknown node kind");
  return node_kinds[index_of(f)];
}

constexpr std::string_view display_name(ShaderFunction f) { return node_kind(f).display_name; }
constexpr std::string_view description(ShaderFunction f) { return node_kind(f).description; }
// A fresh copy of the kind's sockets with their labels and default literals.
constexpr Sockets input_sockets(ShaderFunction f) { return node_kind(f).sockets; }

// The inputs each kind reads as one array indexed by the kind, for the interpreters' checks.
inline constexpr std::array<std::uint8_t, shader_function_count> inputs_read = [] {
  std::array<std::uint8_t, shader_function_count> read{};
  for (std::size_t i = 0; i < read.size(); ++i) read[i] = node_kinds[i].inputs_read;
  return read;
}();

namespace detail {

// Whether a kind's expression reads exactly its inputs 0 .. inputs_read − 1, each at least once,
// and its sockets feed them all.
constexpr bool expression_matches_inputs(const NodeKind& kind) {
  if (!kind.wgsl.separator.empty()) return kind.inputs_read == 0;
  bool used[max_sockets] = {};
  const std::string_view p = kind.wgsl.pattern;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] != '#') continue;
    if (i + 1 >= p.size() || p[i + 1] < '0' || p[i + 1] >= '0' + kind.inputs_read) return false;
    used[p[i + 1] - '0'] = true;
  }
  for (std::size_t i = 0; i < kind.inputs_read; ++i) {
    if (!used[i]) return false;
  }
  return kind.inputs_read <= kind.sockets.size();
}

constexpr bool every_expression_matches_its_inputs() {
  for (const NodeKind& kind : node_kinds) {
    if (!expression_matches_inputs(kind)) return false;
  }
  return true;
}
static_assert(every_expression_matches_its_inputs());

}  // namespace detail

}  // namespace glint
