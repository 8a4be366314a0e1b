/*
 * Evaluates a lowered node program on the CPU in two ways. The plain stack evaluator runs every
 * instruction at one point and gives the last result, and the 3×3 sampler uses it. CheckedProgram
 * splits the instructions by what they depend on: fixed steps run once per time in prepare, and x-
 * and y-dependent steps run per point, up to max_points points side by side. The prepared values
 * and the cube camera can be saved to a row and loaded again, whole or by entry, so prepare need
 * not run again for a known time. Callers call prepare (or a load) before any evaluate_prepared.
 */
#include "nodes/graph/cpu_program.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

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
    // An instruction needs at least as many operands as its function reads; a shortfall is
    // reported as index reads − 1 out of range.
    const std::size_t reads = inputs_read[index_of(instruction.function)];
    if (count < reads) index_out_of_range(reads - 1, count);
    for (const Operand& operand : instruction.operands) {
      const bool value = operand.kind == Operand::Kind::Value;
      // A value operand may only name an earlier instruction, so instruction 3 may read values 0
      // to 2 and each value exists before it is read.
      const std::size_t bound = value ? k : literal_count;
      if (operand.index >= bound) index_out_of_range(operand.index, bound);
    }
  }
}

// Runs the checked program at one point; the results go to stack[0..n).
inline float run(std::span<const Instruction> instructions, const float* literals, float* stack,
                 float x, float y, float t) {
  // Each instruction's result lands at its own index in the stack, which is what Value operand
  // indices refer to.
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
  // The last instruction's result is the program's result; check has ruled out an empty program.
  return top[-1];
}

}  // namespace

float evaluate_program(CpuProgram& program, float x, float y, float t) {
  check(program.instructions, program.literals.size());
  program.stack.resize(program.instructions.size());
  const float value =
      run(program.instructions, program.literals.data(), program.stack.data(), x, y, t);
  // Clearing keeps the vector's capacity, so the next call does not allocate again.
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
  // Column i sets x and row j sets y, with y falling down the rows. For scale 4 at centre (0, 0),
  // grid[0] samples (−0.25, 0.25) and grid[8] samples (0.25, −0.25), row-major from the top left.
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
      // The operand count picks the code. For example, an Add with 3 operands becomes Add0 + 3,
      // which is Add3.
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
  // Input and Output nodes are never lowered to steps; the constructor routes them to slots before
  // calling this.
  fatal("This node kind hands a value on and computes nothing!");
}

}  // namespace

// Lowers the checked instructions into three step lists and a value table that holds one slot per
// input, literal and result, each slot max_points floats wide. Example: [InputX, InputT,
// Multiply(v0, v1), Add(v2, lit0), Output(v3)] puts both steps in on_x_. Their non-varying inputs,
// the t slot and literal 0, become shared. Only t goes to shared_, and both go to prepared_.
CheckedProgram::CheckedProgram(std::span<const Instruction> instructions,
                               std::vector<float> literals)
    : literals_(std::move(literals)) {
  check(instructions, literals_.size());
  constexpr auto points = static_cast<std::uint32_t>(max_points);
  // The slot layout is: the input slots, then from literal_base one slot per literal, then from
  // results_at one per instruction.
  const auto results_at = static_cast<std::uint32_t>(literal_base + literals_.size());
  values_.assign((results_at + instructions.size()) * points, 0.0f);

  // Where the value of each instruction is found, and which of x and y it depends on.
  constexpr std::uint8_t on_x = 1, on_y = 2;
  std::vector<std::uint32_t> where(instructions.size());
  std::vector<std::uint8_t> reads(instructions.size());
  std::vector<bool> literal_read(literals_.size(), false);
  // Maps an operand to its slot and records which literals are read at all.
  auto source = [&](const Operand& operand) {
    if (operand.kind == Operand::Kind::Value) return where[operand.index];
    literal_read[operand.index] = true;
    return literal_base + operand.index;
  };
  auto source_reads = [&](const Operand& operand) -> std::uint8_t {
    return operand.kind == Operand::Kind::Value ? reads[operand.index] : 0;
  };
  // This gathers slots that do not vary but are read by a varying step. Varying steps read every
  // point, so these slots need their value copied to every point.
  std::vector<std::uint32_t> shared;
  for (std::size_t k = 0; k < instructions.size(); ++k) {
    const Instruction& instruction = instructions[k];
    switch (instruction.function) {
      case ShaderFunction::InputX:
        where[k] = x_at;
        reads[k] = on_x;
        continue;
      case ShaderFunction::InputY:
        where[k] = y_at;
        reads[k] = on_y;
        continue;
      case ShaderFunction::InputT:
        where[k] = t_at;
        reads[k] = 0;
        continue;
      // Output computes nothing; it aliases its operand's slot and dependence.
      case ShaderFunction::Output:
        where[k] = source(instruction.operands[0]);
        reads[k] = source_reads(instruction.operands[0]);
        continue;
      default:
        break;
    }
    has_cube_ = has_cube_ || instruction.function == ShaderFunction::Cube;
    Lowered step{
        .code = code_of(instruction), .out = results_at + static_cast<std::uint32_t>(k), .in = {}};
    std::uint8_t depends = 0;
    for (std::size_t i = 0; i < instruction.operands.size(); ++i) {
      step.in[i] = source(instruction.operands[i]);
      depends |= source_reads(instruction.operands[i]);
    }
    if (depends != 0) {
      for (std::size_t i = 0; i < instruction.operands.size(); ++i) {
        if (source_reads(instruction.operands[i]) == 0) shared.push_back(step.in[i]);
      }
    }
    where[k] = step.out;
    // A step that reads both x and y goes to on_y_ with the y-only steps. Only a step that reads x
    // alone goes to on_x_, so x-dependent values can be reused while y changes.
    reads[k] = depends;
    (depends == 0 ? fixed_ : depends == on_x ? on_x_ : on_y_).push_back(step);
  }
  // The program's result is the slot of the last instruction, which is usually the aliased Output.
  result_ = where.back() * points;
  // A fixed result is computed only at point 0, so readers take point 0 for every point.
  result_varies_ = reads.back() != 0;
  std::sort(shared.begin(), shared.end());
  shared.erase(std::unique(shared.begin(), shared.end()), shared.end());
  for (std::uint32_t s = 0; s < literals_.size(); ++s) {
    if (!literal_read[s]) continue;
    // Every point starts with the literal; prepare copies it again only when it changes.
    const std::uint32_t at = literal_base + s;
    std::fill_n(values_.begin() + at * points, points, literals_[s]);
    // Each entry records whether the literal is shared; prepare then refreshes either all its
    // points or only point 0, which is the only point the fixed steps read.
    literals_read_.push_back({s, std::binary_search(shared.begin(), shared.end(), at)});
  }
  for (std::uint32_t v : shared) {
    // Shared literals are excluded here because prepare fills them itself. Every other shared
    // slot, such as t or a fixed result, is copied across points after the fixed steps run.
    if (v < literal_base || v >= results_at) shared_.push_back(v * points);
    prepared_.push_back(v * points);
  }
  // A fixed result that is not already shared is kept among the prepared values, so that a loaded
  // row restores it.
  if (!result_varies_ && !std::binary_search(shared.begin(), shared.end(), where.back())) {
    prepared_.push_back(result_);
  }
  // Slot numbers become element offsets only after all lookups above are done.
  for (std::vector<Lowered>* steps : {&fixed_, &on_x_, &on_y_}) {
    for (Lowered& step : *steps) {
      step.out *= points;
      for (std::uint32_t& in : step.in) in *= points;
    }
  }
}

namespace {

// One instruction at every point: `rule` of its inputs' values there. A result never shares its
// place with an input, so the points can be computed side by side in vector registers.
template <std::size_t Points, class Rule>
inline void for_each_point(float* __restrict r, const float* __restrict a,
                           const float* __restrict b, const float* __restrict c,
                           const float* __restrict d, Rule rule) {
  for (std::size_t p = 0; p < Points; ++p) r[p] = rule(a[p], b[p], c[p], d[p]);
}

}  // namespace

template <std::size_t Points>
void CheckedProgram::run(const std::vector<Lowered>& steps, std::size_t first_point) {
  // With first_point offset, run<1> computes a single point other than 0;
  // evaluate_prepared_at_x_of relies on this.
  float* v = values_.data() + first_point;
  for (const Lowered& s : steps) {
    auto each = [&](auto rule) {
      for_each_point<Points>(v + s.out, v + s.in[0], v + s.in[1], v + s.in[2], v + s.in[3], rule);
    };
    switch (s.code) {
      case op::Add0:
        each([](float, float, float, float) { return 0.0f; });
        break;
      case op::Add1:
        each([](float a, float, float, float) { return 0.0f + a; });
        break;
      case op::Add2:
        each([](float a, float b, float, float) { return (0.0f + a) + b; });
        break;
      case op::Add3:
        each([](float a, float b, float c, float) { return ((0.0f + a) + b) + c; });
        break;
      case op::Add4:
        each([](float a, float b, float c, float d) { return (((0.0f + a) + b) + c) + d; });
        break;
      case op::Multiply0:
        each([](float, float, float, float) { return 1.0f; });
        break;
      case op::Multiply1:
        each([](float a, float, float, float) { return 1.0f * a; });
        break;
      case op::Multiply2:
        each([](float a, float b, float, float) { return (1.0f * a) * b; });
        break;
      case op::Multiply3:
        each([](float a, float b, float c, float) { return ((1.0f * a) * b) * c; });
        break;
      case op::Multiply4:
        each([](float a, float b, float c, float d) { return (((1.0f * a) * b) * c) * d; });
        break;
      case op::Divide:
        each([](float a, float b, float, float) { return a / b; });
        break;
      case op::Subtract:
        each([](float a, float b, float, float) { return a - b; });
        break;
      case op::Step:
        each([](float a, float b, float, float) { return detail::step_of(a, b); });
        break;
      case op::Modulo:
        each([](float a, float b, float, float) { return detail::modulo_of(a, b); });
        break;
      case op::Abs:
        each([](float a, float, float, float) { return std::fabs(a); });
        break;
      case op::Sqrt:
        each([](float a, float, float, float) { return std::sqrt(a); });
        break;
      case op::Sin:
        each([](float a, float, float, float) { return std::sin(a); });
        break;
      case op::Atan2:
        // The operands go to atan2 swapped: the first input is the x argument and the second is
        // the y argument.
        each([](float a, float b, float, float) { return std::atan2(b, a); });
        break;
      case op::LineStep:
        each([](float a, float b, float c, float d) { return detail::line_step_of(a, b, c, d); });
        break;
      case op::Cube:
        // The cube reads the camera that prepare computed for the time.
        each([this](float a, float b, float, float) { return raytrace_cube(camera_, a, b, 1.0f); });
        break;
      default:
        break;
    }
  }
}

float CheckedProgram::evaluate(float x, float y, float t) {
  prepare(t);
  return evaluate_prepared(x, y);
}

void CheckedProgram::prepare(float t) {
  constexpr std::size_t points = max_points;
  float* v = values_.data();
  // Only point 0 of t is written; if a varying step reads t, the shared_ loop copies it to the
  // other points.
  v[t_at * points] = t;
  if (has_cube_) camera_ = cube_camera(t);
  for (const auto& [s, shared] : literals_read_) {
    float* at = v + (literal_base + s) * points;
    // Comparing bits means a change between 0 and −0 is seen, and a NaN literal that has not
    // changed is skipped.
    if (std::bit_cast<std::uint32_t>(*at) == std::bit_cast<std::uint32_t>(literals_[s])) continue;
    std::fill_n(at, shared ? points : 1, literals_[s]);
  }
  // Fixed steps read and write point 0 only.
  run<1>(fixed_, 0);
  // This loop must follow the fixed steps, because some shared slots hold their results.
  for (std::uint32_t i : shared_) std::fill_n(v + i + 1, points - 1, v[i]);
}

void CheckedProgram::save_prepared(std::span<float> row) const {
  std::size_t k = 0;
  // The row holds the point-0 value of each prepared slot in order, then, with a cube, the
  // camera's floats, so it needs prepared_.size() plus camera_floats room.
  for (std::uint32_t i : prepared_) row[k++] = values_[i];
  if (has_cube_) std::memcpy(row.data() + k, &camera_, sizeof camera_);
}

void CheckedProgram::load_prepared(std::span<const float> row) {
  constexpr std::size_t points = max_points;
  float* v = values_.data();
  std::size_t k = 0;
  // Loading fills every point, which prepare's shared_ copy would otherwise do.
  for (std::uint32_t i : prepared_) std::fill_n(v + i, points, row[k++]);
  if (has_cube_) std::memcpy(&camera_, row.data() + k, sizeof camera_);
}

std::vector<std::uint32_t> CheckedProgram::prepared_entries_reading(
    std::span<const std::uint32_t> slots) const {
  constexpr std::uint32_t points = max_points;
  // Marks the slots that change with t or with the given literals, then spreads the mark through
  // the fixed steps. Fixed steps are in instruction order, so every input is marked before its
  // reader.
  std::vector<bool> varies(values_.size() / points, false);
  varies[t_at] = true;
  for (std::uint32_t s : slots) varies[literal_base + s] = true;
  for (const Lowered& step : fixed_) {
    bool reads = step.code == op::Cube;  // through the camera of the time
    for (std::uint32_t in : step.in) reads = reads || varies[in / points];
    if (reads) varies[step.out / points] = true;
  }
  std::vector<std::uint32_t> entries;
  for (std::uint32_t e = 0; e < prepared_.size(); ++e) {
    if (varies[prepared_[e] / points]) entries.push_back(e);
  }
  // The camera depends on time, so all of its entries are always included after the prepared
  // entries.
  if (has_cube_) {
    for (std::size_t c = 0; c < camera_floats; ++c) {
      entries.push_back(static_cast<std::uint32_t>(prepared_.size() + c));
    }
  }
  return entries;
}

void CheckedProgram::save_prepared(std::span<const std::uint32_t> entries,
                                   std::span<float> values) const {
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const std::uint32_t e = entries[k];
    // Entries from prepared_.size() on address the camera's floats one by one.
    if (e < prepared_.size()) {
      values[k] = values_[prepared_[e]];
    } else {
      std::memcpy(&values[k],
                  reinterpret_cast<const char*>(&camera_) + (e - prepared_.size()) * sizeof(float),
                  sizeof(float));
    }
  }
}

void CheckedProgram::load_prepared(std::span<const std::uint32_t> entries,
                                   std::span<const float> values) {
  constexpr std::size_t points = max_points;
  float* v = values_.data();
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const std::uint32_t e = entries[k];
    if (e < prepared_.size()) {
      std::fill_n(v + prepared_[e], points, values[k]);
    } else {
      std::memcpy(reinterpret_cast<char*>(&camera_) + (e - prepared_.size()) * sizeof(float),
                  &values[k], sizeof(float));
    }
  }
}

float CheckedProgram::evaluate_prepared(float x, float y) {
  // Both lists must run: on_x_ first, because on_y_ steps may read x-dependent results.
  values_[x_at * max_points] = x;
  values_[y_at * max_points] = y;
  run<1>(on_x_, 0);
  run<1>(on_y_, 0);
  return values_[result_];
}

float CheckedProgram::evaluate_prepared_at_x_of(std::size_t point, float y) {
  // Only on_y_ runs at this point, reusing the x-dependent values left there by an earlier batch
  // evaluation with that x.
  values_[y_at * max_points + point] = y;
  run<1>(on_y_, point);
  return values_[result_ + (result_varies_ ? point : 0)];
}

void CheckedProgram::evaluate_prepared(std::span<const float> xs, std::span<const float> ys,
                                       std::span<float> out) {
  // The point count is capped by the shortest span and max_points; it then selects a compile-time
  // width.
  const std::size_t n = std::min({xs.size(), ys.size(), out.size(), max_points});
  std::copy_n(xs.begin(), n, values_.begin() + x_at * max_points);
  std::copy_n(ys.begin(), n, values_.begin() + y_at * max_points);
  switch (n) {
    case 1:
      run<1>(on_x_, 0);
      run<1>(on_y_, 0);
      break;
    case 2:
      run<2>(on_x_, 0);
      run<2>(on_y_, 0);
      break;
    case 3:
      run<3>(on_x_, 0);
      run<3>(on_y_, 0);
      break;
    case 4:
      run<4>(on_x_, 0);
      run<4>(on_y_, 0);
      break;
    // With zero points, nothing is run and out is left unwritten.
    default:
      return;
  }
  // A fixed result is read from point 0 for every p.
  for (std::size_t p = 0; p < n; ++p) out[p] = values_[result_ + (result_varies_ ? p : 0)];
}

}  // namespace glint
