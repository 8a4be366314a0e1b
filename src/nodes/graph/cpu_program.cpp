#include "nodes/graph/cpu_program.hpp"

#include "core/fatal.hpp"
#include "core/inline_vec.hpp"
#include "nodes/graph/elements/evaluate_node.hpp"

namespace glint {
namespace {

inline float read(const std::vector<float>& values, std::uint32_t index) {
  if (index >= values.size()) index_out_of_range(index, values.size());
  return values[index];
}

inline float run(CpuProgram& program, float x, float y, float t) {
  std::vector<float>& stack = program.stack;
  const std::vector<float>& literals = program.literals;
  for (const Instruction& instruction : program.instructions) {
    NodeInputs inputs;
    for (const Operand& operand : instruction.operands) {
      inputs.push_back(
          read(operand.kind == Operand::Kind::Value ? stack : literals, operand.index));
    }
    stack.push_back(evaluate_node(instruction.function, inputs, x, y, t));
  }
  const float value = stack.back();
  stack.clear();
  return value;
}

inline std::uint8_t to_byte(float value) {
  const float scaled = value * 255.0f;
  if (!(scaled > 0.0f)) return 0;  // also NaN
  if (scaled >= 255.0f) return 255;
  return static_cast<std::uint8_t>(scaled);
}

}  // namespace

float evaluate_program(CpuProgram& program, float x, float y, float t) {
  if (program.instructions.empty()) fatal("The CPU program has no instructions!");
  program.stack.clear();
  return run(program, x, y, t);
}

std::array<std::uint8_t, 9> sample_grid_3x3(CpuProgram& program, float centre_x, float centre_y,
                                            float t, float scale) {
  if (program.instructions.empty()) fatal("The CPU program has no instructions!");
  program.stack.clear();
  std::array<std::uint8_t, 9> grid{};
  for (int i = 0; i < 3; ++i) {
    const float x = static_cast<float>(i - 1) / scale + centre_x;
    for (int j = 0; j < 3; ++j) {
      const float y = static_cast<float>(1 - j) / scale + centre_y;
      grid[static_cast<std::size_t>(3 * j + i)] = to_byte(run(program, x, y, t));
    }
  }
  return grid;
}

}  // namespace glint
