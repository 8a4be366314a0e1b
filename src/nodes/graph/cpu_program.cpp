#include "nodes/graph/cpu_program.hpp"

#include "core/fatal.hpp"
#include "core/inline_vec.hpp"
#include "nodes/graph/elements/evaluate_node.hpp"

namespace glint {
namespace {

// Checked once so that the evaluation reads every operand by index unchecked.
void check(std::span<const Instruction> instructions, std::size_t literal_count) {
  if (instructions.empty()) fatal("The CPU program has no instructions!");
  for (std::size_t k = 0; k < instructions.size(); ++k) {
    const Instruction& instruction = instructions[k];
    const std::size_t count = instruction.operands.size();
    const std::size_t reads = inputs_read[index_of(instruction.function)];
    if (count < reads) index_out_of_range(reads - 1, count);
    for (const Operand& operand : instruction.operands) {
      const bool value = operand.kind == Operand::Kind::Value;
      const std::size_t bound = value ? k : literal_count;
      if (operand.index >= bound) index_out_of_range(operand.index, bound);
    }
  }
}

// Runs the checked program at one point; the results go to stack[0..n).
inline float run(std::span<const Instruction> instructions, const float* literals, float* stack,
                 float x, float y, float t) {
  float* top = stack;
  for (const Instruction& instruction : instructions) {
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

}  // namespace

float evaluate_program(CpuProgram& program, float x, float y, float t) {
  check(program.instructions, program.literals.size());
  program.stack.resize(program.instructions.size());
  const float value =
      run(program.instructions, program.literals.data(), program.stack.data(), x, y, t);
  program.stack.clear();
  return value;
}

std::array<std::uint8_t, 9> sample_grid_3x3(CpuProgram& program, float centre_x, float centre_y,
                                            float t, float scale) {
  check(program.instructions, program.literals.size());
  // One value per instruction; each point overwrites the previous one's values in place, and the
  // stack is emptied (its room kept) at the end.
  program.stack.resize(program.instructions.size());
  float* stack = program.stack.data();
  const float* literals = program.literals.data();
  std::array<std::uint8_t, 9> grid{};
  for (int i = 0; i < 3; ++i) {
    const float x = static_cast<float>(i - 1) / scale + centre_x;
    for (int j = 0; j < 3; ++j) {
      const float y = static_cast<float>(1 - j) / scale + centre_y;
      grid[static_cast<std::size_t>(3 * j + i)] =
          brightness_byte(run(program.instructions, literals, stack, x, y, t));
    }
  }
  program.stack.clear();
  return grid;
}

CheckedProgram::CheckedProgram(std::span<const Instruction> instructions,
                               std::vector<float> literals)
    : instructions_(instructions), literals_(std::move(literals)) {
  check(instructions_, literals_.size());
  stack_.resize(instructions_.size());
}

float CheckedProgram::evaluate(float x, float y, float t) {
  return run(instructions_, literals_.data(), stack_.data(), x, y, t);
}

}  // namespace glint
