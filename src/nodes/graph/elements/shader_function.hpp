#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace glint {

// The sixteen node kinds. The index order is part of the script format and of every per-kind
// table (names, sockets, symbol models).
enum class ShaderFunction : std::uint8_t {
  Add,
  Multiply,
  Divide,
  Subtract,
  Step,
  Modulo,
  Abs,
  Sqrt,
  Sin,
  Atan2,
  InputX,
  InputY,
  InputT,
  Output,
  LineStep,
  Cube,
};

inline constexpr std::size_t shader_function_count = 16;

constexpr std::size_t index_of(ShaderFunction f) { return static_cast<std::size_t>(f); }

// The name the node graph shows for each kind, indexed by the kind.
inline constexpr std::array<std::string_view, shader_function_count> display_names = {
    "add",
    "multiply",
    "divide",
    "subtract",
    "step",
    "sawtooth",
    "absolute",
    "square root",
    "sine",
    "arctan",
    "input: x position",
    "input: y position",
    "input: time",
    "output",
    "line step",
    "raytrace cube",
};

// The help text shown for each kind, indexed by the kind.
inline constexpr std::array<std::string_view, shader_function_count> descriptions = {
    "Add the inputs together.",
    "Multiply the inputs.",
    "Divide the first input by the second input.",
    "Subtract the bottom input from the top input.",
    "If 'in' is less than 'threshold', output 0. Otherwise, output 1.",
    "Create a zigzag that repeatedly increases from 0 to 1 over the length of 'period'.",
    "Make negative inputs positive, don't change positive inputs.",
    "Calculate the square root. Returns NaN for negative values.",
    "Create a repeating wave pattern between -1 and 1, with period 2*PI.",
    "Calculate the angle with the horizontal in radians for vector components x and y.",
    "Horizontal position of the pixel. 0 on the left, 1 on the right.",
    "Vertical position of the pixel. 0 at the bottom, 1 at the top.",
    "Seconds that have passed since the level started running.",
    "Brightness of the generated pixel.",
    "Create a diagonal line. Output 0 below the line, 1 above.",
    "A special node which raytraces a cube and returns the brightness.",
};

constexpr std::string_view display_name(ShaderFunction f) { return display_names[index_of(f)]; }
constexpr std::string_view description(ShaderFunction f) { return descriptions[index_of(f)]; }

}  // namespace glint
