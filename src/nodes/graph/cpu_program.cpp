#include "nodes/graph/cpu_program.hpp"

#include "core/fatal.hpp"
#include "core/inline_vec.hpp"
#include "nodes/graph/elements/evaluate_node.hpp"

namespace glint {
namespace {

// Every operand must name an earlier result or an existing literal, and every instruction must
// have the inputs its kind reads; checked once so that the evaluation reads by index unchecked.
void check(const CpuProgram& program) {
  if (program.instructions.empty()) fatal("The CPU program has no instructions!");
  const std::size_t literal_count = program.literals.size();
  for (std::size_t k = 0; k < program.instructions.size(); ++k) {
    const Instruction& instruction = program.instructions[k];
    const std::size_t count = instruction.operands.size();
    if (count < inputs_read[index_of(instruction.function)]) index_out_of_range(count, count);
    for (const Operand& operand : instruction.operands) {
      const bool value = operand.kind == Operand::Kind::Value;
      const std::size_t bound = value ? k : literal_count;
      if (operand.index >= bound) index_out_of_range(operand.index, bound);
    }
  }
}

// Runs the checked program at one point; the results go to stack[0..n).
inline float run(const CpuProgram& program, float* stack, float x, float y, float t) {
  const float* literals = program.literals.data();
  float* top = stack;
  for (const Instruction& instruction : program.instructions) {
    float in[4];
    std::size_t n = 0;
    for (const Operand& operand : instruction.operands) {
      in[n++] =
          operand.kind == Operand::Kind::Value ? stack[operand.index] : literals[operand.index];
    }
    *top++ = detail::evaluate(instruction.function, in, n, x, y, t);
  }
  return top[-1];
}

inline std::uint8_t to_byte(float value) {
  const float scaled = value * 255.0f;
  if (!(scaled > 0.0f)) return 0;  // also NaN
  if (scaled >= 255.0f) return 255;
  return static_cast<std::uint8_t>(scaled);
}

}  // namespace

float evaluate_program(CpuProgram& program, float x, float y, float t) {
  check(program);
  program.stack.resize(program.instructions.size());
  const float value = run(program, program.stack.data(), x, y, t);
  program.stack.clear();
  return value;
}

std::array<std::uint8_t, 9> sample_grid_3x3(CpuProgram& program, float centre_x, float centre_y,
                                            float t, float scale) {
  check(program);
  // One value per instruction; each point overwrites the previous one's values in place, and the
  // stack is emptied (its room kept) at the end.
  program.stack.resize(program.instructions.size());
  float* stack = program.stack.data();
  std::array<std::uint8_t, 9> grid{};
  for (int i = 0; i < 3; ++i) {
    const float x = static_cast<float>(i - 1) / scale + centre_x;
    for (int j = 0; j < 3; ++j) {
      const float y = static_cast<float>(1 - j) / scale + centre_y;
      grid[static_cast<std::size_t>(3 * j + i)] = to_byte(run(program, stack, x, y, t));
    }
  }
  program.stack.clear();
  return grid;
}

}  // namespace glint
