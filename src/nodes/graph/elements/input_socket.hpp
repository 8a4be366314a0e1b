#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/inline_vec.hpp"
#include "nodes/graph/elements/shader_function.hpp"

namespace glint {

// One input of a node: an optional label and the value fed in while no link ends on it.
struct InputSocket {
  std::optional<std::string_view> label;
  float literal = 0.0f;

  friend constexpr bool operator==(const InputSocket&, const InputSocket&) = default;
};

inline constexpr std::size_t max_sockets = 4;
using Sockets = InlineVec<InputSocket, max_sockets>;

// The sockets every new node of a kind starts with, indexed by the kind.
inline constexpr std::array<Sockets, shader_function_count> socket_table = {
    Sockets{{std::nullopt, 0.0f}, {std::nullopt, 0.0f}},                         // Add
    Sockets{{std::nullopt, 1.0f}, {std::nullopt, 1.0f}},                         // Multiply
    Sockets{{"numerator", 1.0f}, {"divide", 1.0f}},                              // Divide
    Sockets{{"+", 0.0f}, {"-", 0.0f}},                                           // Subtract
    Sockets{{"in", 0.0f}, {"threshold", 0.0f}},                                  // Step
    Sockets{{"in", 0.0f}, {"period", 1.0f}},                                     // Modulo
    Sockets{{std::nullopt, 0.0f}},                                               // Abs
    Sockets{{std::nullopt, 0.0f}},                                               // Sqrt
    Sockets{{std::nullopt, 0.0f}},                                               // Sin
    Sockets{{"x", 0.0f}, {"y", 1.0f}},                                           // Atan2
    Sockets{},                                                                   // InputX
    Sockets{},                                                                   // InputY
    Sockets{},                                                                   // InputT
    Sockets{{"pixel", 0.0f}},                                                    // Output
    Sockets{{"y", 0.0f}, {"x", 0.0f}, {"gradient", 1.0f}, {"intercept", 0.0f}},  // LineStep
    Sockets{{"x", 0.0f}, {"y", 0.0f}},                                           // Cube
};

// A fresh copy of the kind's sockets with their labels and default literals.
constexpr Sockets input_sockets(ShaderFunction f) { return socket_table[index_of(f)]; }

}  // namespace glint
