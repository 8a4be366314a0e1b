#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "nodes/graph/elements/evaluate_node.hpp"
#include "nodes/graph/instruction.hpp"

namespace glint {

// A compiled graph's instructions and value stack, with the literal values they read.
struct CpuProgram {
  std::vector<Instruction> instructions;
  std::vector<float> stack;
  std::vector<float> literals;
};

// A program value as the byte a sample holds: trunc(clamp(value * 255, 0, 255)), NaN 0.
inline std::uint8_t brightness_byte(float value) {
  const float scaled = value * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<std::uint8_t>(scaled);
}

// Every evaluation below first checks the program: it has instructions, every operand names an
// earlier result or an existing literal, and every instruction has the inputs its kind reads. A
// program that fails aborts (it is a broken invariant of the compiler) with the index that was
// asked for and the length it lies beyond: the operand's index, or for an instruction with too
// few operands the last input its kind reads.

// Evaluates the program at the nine points of a 3x3 grid with spacing 1 / scale around
// (centre_x, centre_y) at time t (seconds). Byte 3 j + i is the point
// ((i - 1) / scale + centre_x, (1 - j) / scale + centre_y): rows from the top down, each from the
// left; a value becomes brightness_byte(value). The stack is left empty and keeps its room, so
// nothing is allocated once it has grown to the program's size.
std::array<std::uint8_t, 9> sample_grid_3x3(CpuProgram& program, float centre_x, float centre_y,
                                            float t, float scale);

// One evaluation of the program at (x, y, t): the output node's value. The stack is left empty.
float evaluate_program(CpuProgram& program, float x, float y, float t);

// A program checked once, then evaluated at any number of points with the same arithmetic as
// sample_grid_3x3 and bit for bit its values. It keeps its own lowered copy of the instructions:
// every operand is an index into one array of values (x, y and t, the literals, the results), the
// instructions that only hand a value on (the inputs, the output) are gone, and the instructions
// that read neither x nor y are kept apart, so that many points at one time and with one set of
// literal values compute them once (prepare, then evaluate_prepared). Up to max_points points
// are evaluated side by side, each instruction once for all of them. The literal values may
// change between evaluations, their number may not.
class CheckedProgram {
 public:
  // The most points one evaluate_prepared takes.
  static constexpr std::size_t max_points = 4;

  CheckedProgram(std::span<const Instruction> instructions, std::vector<float> literals);

  // The literal values the instructions read, by slot.
  std::span<float> literals() { return literals_; }

  // The output node's value at (x, y, t).
  float evaluate(float x, float y, float t);

  // Computes the instructions that read neither x nor y at time t with the current literals.
  void prepare(float t);
  // The output node's value at (x, y) and the time of the last prepare. Valid until the literals
  // change; then prepare again.
  float evaluate_prepared(float x, float y);
  // The same at the points (xs[i], ys[i]), at most max_points of them, into out[i].
  void evaluate_prepared(std::span<const float> xs, std::span<const float> ys,
                         std::span<float> out);
  // The value at the x of point `point` of the last evaluate_prepared of several points and at
  // y, computing only the instructions that read y: those that read only x keep their values
  // at that point. Valid until the next prepare or evaluation of a single point.
  float evaluate_prepared_at_x_of(std::size_t point, float y);

  // What prepare leaves for the evaluations after it, as a row of prepared_size() floats: the
  // time, the literals and the fixed results that the varying instructions read, the output where
  // it reads neither x nor y, and the cube's camera. A row saved after prepare(t) and loaded into
  // this program or another of the same instructions stands in for prepare(t) with the literals
  // it had then, bit for bit: one thread can prepare the steps that others evaluate.
  std::size_t prepared_size() const { return prepared_.size() + (has_cube_ ? camera_floats : 0); }
  void save_prepared(std::span<float> row) const;
  void load_prepared(std::span<const float> row);
  // The entries of a row that can differ between two prepares whose literals differ only in the
  // given slots: those that read the time (a cube reads it through its camera) or one of those
  // literals, directly or through fixed results, and the camera.
  std::vector<std::uint32_t> prepared_entries_reading(std::span<const std::uint32_t> slots) const;
  // Some entries of a row: values[k] is entry entries[k]. Loaded into a program that holds a
  // whole row, they make the row of another prepare that differs from it only in them.
  void save_prepared(std::span<const std::uint32_t> entries, std::span<float> values) const;
  void load_prepared(std::span<const std::uint32_t> entries, std::span<const float> values);

 private:
  // One lowered instruction: what it computes, where its inputs are and where its result goes,
  // each as the index of the value's first point.
  struct Lowered {
    std::uint8_t code = 0;
    std::uint32_t out = 0;
    std::array<std::uint32_t, 4> in{};
  };

  // Where x, y, t and the first literal sit among the values (times max_points).
  static constexpr std::uint32_t x_at = 0, y_at = 1, t_at = 2, literal_base = 3;

  std::vector<float> literals_;
  // The literal slots the instructions read, each with whether a varying instruction reads it
  // (then every point holds it).
  std::vector<std::pair<std::uint32_t, bool>> literals_read_;
  // The time and the results of the fixed instructions that the varying instructions read:
  // copied to every point by prepare.
  std::vector<std::uint32_t> shared_;
  // The values the varying instructions and the output read of what prepare computed or copied,
  // at their first point: a prepared row.
  std::vector<std::uint32_t> prepared_;
  static constexpr std::size_t camera_floats = sizeof(CubeCamera) / sizeof(float);
  std::vector<float> values_;  // value v at point p: values_[v * max_points + p]
  // The instructions in their order, split by what they read, directly or through earlier
  // results; each list reads only its own and the earlier lists' results.
  std::vector<Lowered> fixed_;  // neither x nor y
  std::vector<Lowered> on_x_;   // x, not y
  std::vector<Lowered> on_y_;   // y, and maybe x
  std::uint32_t result_ = 0;    // where the output node's value is
  bool result_varies_ = false;
  bool has_cube_ = false;
  CubeCamera camera_{};  // of the time of the last prepare

  // Runs the instructions for `Points` points from point `first_point` on.
  template <std::size_t Points>
  void run(const std::vector<Lowered>& steps, std::size_t first_point);
};

}  // namespace glint
