#pragma once

#include <cstddef>
#include <cstdint>

namespace glint {

// The sixteen node kinds. The index order is part of the script format and of every per-kind
// table (node_kinds, the symbol models).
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

}  // namespace glint
