#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/fatal.hpp"
#include "core/inline_vec.hpp"
#include "nodes/graph/elements/node_kinds.hpp"
#include "nodes/graph/elements/shader_function.hpp"

namespace glint {

// The input values of one node, in socket order.
using NodeInputs = InlineVec<float, 4>;

// Brightness of the axis-aligned cube from -1 to 1, seen through the image point (x, y) by a
// camera circling it at time t (seconds); `first_light` weighs the first of the two lights.
// 0 where the ray misses.
float raytrace_cube(float x, float y, float t, float first_light);

// The circling camera of raytrace_cube at one time: where it is and its three directions.
struct CubeCamera {
  float position[3];
  float forward[3];
  float right[3];
  float up[3];
};
CubeCamera cube_camera(float t);
// raytrace_cube(x, y, t, first_light) with the camera of time t, bit for bit.
float raytrace_cube(const CubeCamera& camera, float x, float y, float first_light);

namespace detail {

// The rules of the kinds that are more than one operator, shared by every evaluator.
inline float step_of(float in, float threshold) { return threshold <= in ? 1.0f : 0.0f; }
inline float modulo_of(float a, float b) {
  const float q = a / b;
  return q - std::floor(q);
}
inline float line_step_of(float in, float slope, float x, float offset) {
  return slope * x + offset <= in ? 1.0f : 0.0f;
}

// The value of one node from `count` inputs at `in`; the caller guarantees that count is at least
// the inputs_read of the kind.
inline float evaluate(ShaderFunction function, const float* in, std::size_t count, float x, float y,
                      float t) {
  switch (function) {
    case ShaderFunction::Add: {
      float sum = 0.0f;
      for (std::size_t i = 0; i < count; ++i) sum += in[i];
      return sum;
    }
    case ShaderFunction::Multiply: {
      float product = 1.0f;
      for (std::size_t i = 0; i < count; ++i) product *= in[i];
      return product;
    }
    case ShaderFunction::Divide:
      return in[0] / in[1];
    case ShaderFunction::Subtract:
      return in[0] - in[1];
    case ShaderFunction::Step:
      return step_of(in[0], in[1]);
    case ShaderFunction::Modulo:
      return modulo_of(in[0], in[1]);
    case ShaderFunction::Abs:
      return std::fabs(in[0]);
    case ShaderFunction::Sqrt:
      return std::sqrt(in[0]);
    case ShaderFunction::Sin:
      return std::sin(in[0]);
    case ShaderFunction::Atan2:
      return std::atan2(in[1], in[0]);
    case ShaderFunction::InputX:
      return x;
    case ShaderFunction::InputY:
      return y;
    case ShaderFunction::InputT:
      return t;
    case ShaderFunction::Output:
      return in[0];
    case ShaderFunction::LineStep:
      return line_step_of(in[0], in[1], in[2], in[3]);
    case ShaderFunction::Cube:
      return raytrace_cube(in[0], in[1], t, 1.0f);
  }
  fatal("unknown node kind");
}

}  // namespace detail

// The value of one node in single precision. Infinities and NaN are ordinary values here; an
// input list shorter than the kind reads aborts, naming the last input the kind reads.
inline float evaluate_node(ShaderFunction function, const NodeInputs& in, float x, float y,
                           float t) {
  const std::size_t read = inputs_read[index_of(function)];
  if (in.size() < read) index_out_of_range(read - 1, in.size());
  return detail::evaluate(function, in.data(), in.size(), x, y, t);
}

}  // namespace glint
