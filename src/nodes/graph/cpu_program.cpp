#include "nodes/graph/cpu_program.hpp"

#include <algorithm>
#include <cmath>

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

namespace {

// What a lowered instruction computes. Add and Multiply come in one code per operand count, so
// that each sums or multiplies in the order and from the start value of the node's own rule.
namespace op {
enum Code : std::uint8_t {
  Add0,
  Add1,
  Add2,
  Add3,
  Add4,
  Multiply0,
  Multiply1,
  Multiply2,
  Multiply3,
  Multiply4,
  Divide,
  Subtract,
  Step,
  Modulo,
  Abs,
  Sqrt,
  Sin,
  Atan2,
  LineStep,
  Cube,
};
}  // namespace op

op::Code code_of(const Instruction& instruction) {
  const auto count = static_cast<std::uint8_t>(instruction.operands.size());
  switch (instruction.function) {
    case ShaderFunction::Add:
      return static_cast<op::Code>(op::Add0 + count);
    case ShaderFunction::Multiply:
      return static_cast<op::Code>(op::Multiply0 + count);
    case ShaderFunction::Divide:
      return op::Divide;
    case ShaderFunction::Subtract:
      return op::Subtract;
    case ShaderFunction::Step:
      return op::Step;
    case ShaderFunction::Modulo:
      return op::Modulo;
    case ShaderFunction::Abs:
      return op::Abs;
    case ShaderFunction::Sqrt:
      return op::Sqrt;
    case ShaderFunction::Sin:
      return op::Sin;
    case ShaderFunction::Atan2:
      return op::Atan2;
    case ShaderFunction::LineStep:
      return op::LineStep;
    case ShaderFunction::Cube:
      return op::Cube;
    case ShaderFunction::InputX:
    case ShaderFunction::InputY:
    case ShaderFunction::InputT:
    case ShaderFunction::Output:
      break;
  }
  fatal("This node kind hands a value on and computes nothing!");
}

}  // namespace

CheckedProgram::CheckedProgram(std::span<const Instruction> instructions,
                               std::vector<float> literals)
    : literal_count_(literals.size()) {
  check(instructions, literals.size());
  const auto results_at = static_cast<std::uint32_t>(literal_base + literals.size());
  values_.assign(results_at + instructions.size(), 0.0f);
  std::copy(literals.begin(), literals.end(), values_.begin() + literal_base);

  // Where the value of each instruction is found, and whether it depends on x or y.
  std::vector<std::uint32_t> where(instructions.size());
  std::vector<bool> varies(instructions.size());
  auto source = [&](const Operand& operand) {
    return operand.kind == Operand::Kind::Value ? where[operand.index]
                                                : literal_base + operand.index;
  };
  auto source_varies = [&](const Operand& operand) {
    return operand.kind == Operand::Kind::Value && varies[operand.index];
  };
  for (std::size_t k = 0; k < instructions.size(); ++k) {
    const Instruction& instruction = instructions[k];
    switch (instruction.function) {
      case ShaderFunction::InputX:
        where[k] = x_at;
        varies[k] = true;
        continue;
      case ShaderFunction::InputY:
        where[k] = y_at;
        varies[k] = true;
        continue;
      case ShaderFunction::InputT:
        where[k] = t_at;
        varies[k] = false;
        continue;
      case ShaderFunction::Output:
        where[k] = source(instruction.operands[0]);
        varies[k] = source_varies(instruction.operands[0]);
        continue;
      default:
        break;
    }
    Lowered step{
        .code = code_of(instruction), .out = results_at + static_cast<std::uint32_t>(k), .in = {}};
    bool depends = false;
    for (std::size_t i = 0; i < instruction.operands.size(); ++i) {
      step.in[i] = source(instruction.operands[i]);
      depends = depends || source_varies(instruction.operands[i]);
    }
    where[k] = step.out;
    varies[k] = depends;
    (depends ? varying_ : fixed_).push_back(step);
  }
  result_ = where.back();
}

void CheckedProgram::run_lowered(const std::vector<Lowered>& steps, float* v) {
  for (const Lowered& s : steps) {
    const auto& in = s.in;
    float r;
    switch (s.code) {
      case op::Add0:
        r = 0.0f;
        break;
      case op::Add1:
        r = 0.0f + v[in[0]];
        break;
      case op::Add2:
        r = (0.0f + v[in[0]]) + v[in[1]];
        break;
      case op::Add3:
        r = ((0.0f + v[in[0]]) + v[in[1]]) + v[in[2]];
        break;
      case op::Add4:
        r = (((0.0f + v[in[0]]) + v[in[1]]) + v[in[2]]) + v[in[3]];
        break;
      case op::Multiply0:
        r = 1.0f;
        break;
      case op::Multiply1:
        r = 1.0f * v[in[0]];
        break;
      case op::Multiply2:
        r = (1.0f * v[in[0]]) * v[in[1]];
        break;
      case op::Multiply3:
        r = ((1.0f * v[in[0]]) * v[in[1]]) * v[in[2]];
        break;
      case op::Multiply4:
        r = (((1.0f * v[in[0]]) * v[in[1]]) * v[in[2]]) * v[in[3]];
        break;
      case op::Divide:
        r = v[in[0]] / v[in[1]];
        break;
      case op::Subtract:
        r = v[in[0]] - v[in[1]];
        break;
      case op::Step:
        r = detail::step_of(v[in[0]], v[in[1]]);
        break;
      case op::Modulo:
        r = detail::modulo_of(v[in[0]], v[in[1]]);
        break;
      case op::Abs:
        r = std::fabs(v[in[0]]);
        break;
      case op::Sqrt:
        r = std::sqrt(v[in[0]]);
        break;
      case op::Sin:
        r = std::sin(v[in[0]]);
        break;
      case op::Atan2:
        r = std::atan2(v[in[1]], v[in[0]]);
        break;
      case op::LineStep:
        r = detail::line_step_of(v[in[0]], v[in[1]], v[in[2]], v[in[3]]);
        break;
      case op::Cube:
        r = raytrace_cube(v[in[0]], v[in[1]], v[t_at], 1.0f);
        break;
      default:
        r = 0.0f;
        break;
    }
    v[s.out] = r;
  }
}

float CheckedProgram::evaluate(float x, float y, float t) {
  values_[t_at] = t;
  run_lowered(fixed_, values_.data());
  return evaluate_prepared(x, y);
}

void CheckedProgram::prepare(float t) {
  values_[t_at] = t;
  run_lowered(fixed_, values_.data());
}

float CheckedProgram::evaluate_prepared(float x, float y) {
  values_[x_at] = x;
  values_[y_at] = y;
  run_lowered(varying_, values_.data());
  return values_[result_];
}

}  // namespace glint
