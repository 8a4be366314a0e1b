#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "nodes/graph/instruction.hpp"

namespace glint {

// A compiled graph's instructions and value stack, with the literal values they read.
struct CpuProgram {
  std::vector<Instruction> instructions;
  std::vector<float> stack;
  std::vector<float> literals;
};

// Evaluates the program at the nine points of a 3x3 grid with spacing 1 / scale around
// (centre_x, centre_y) at time t (seconds). Byte 3 j + i is the point
// ((i - 1) / scale + centre_x, (1 - j) / scale + centre_y): rows from the top down, each from the
// left; a value becomes trunc(clamp(value * 255, 0, 255)), NaN 0. The stack is left empty and
// keeps its room, so nothing is allocated once it has grown to the program's size.
std::array<std::uint8_t, 9> sample_grid_3x3(CpuProgram& program, float centre_x, float centre_y,
                                            float t, float scale);

// One evaluation of the program at (x, y, t): the output node's value. The stack is left empty.
float evaluate_program(CpuProgram& program, float x, float y, float t);

}  // namespace glint
