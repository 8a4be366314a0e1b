#pragma once

#include <cstdint>

#include "core/inline_vec.hpp"
#include "nodes/graph/elements/shader_function.hpp"

namespace glint {

// Where an instruction takes one input from: the result of an earlier instruction, or a literal
// slot.
struct Operand {
  enum class Kind : std::uint8_t { Value, Literal };

  Kind kind = Kind::Literal;
  std::uint32_t index = 0;

  static constexpr Operand value(std::uint32_t instruction) { return {Kind::Value, instruction}; }
  static constexpr Operand literal(std::uint32_t slot) { return {Kind::Literal, slot}; }

  friend constexpr bool operator==(const Operand&, const Operand&) = default;
};

// One emitted node of the CPU program: its kind and one operand per input socket, in socket
// order.
struct Instruction {
  ShaderFunction function = ShaderFunction::Output;
  InlineVec<Operand, 4> operands;

  friend constexpr bool operator==(const Instruction&, const Instruction&) = default;
};

}  // namespace glint
