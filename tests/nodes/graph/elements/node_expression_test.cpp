/*
 * Checks node_expression, which appends a node kind's expression in shader source to a string,
 * given each input's expression as text. Every case starts from "x = ", so the results also prove
 * the call appends rather than overwrites. Kinds are checked for operand order, since several swap
 * their inputs, and the death test shows that too few inputs abort.
 */
#include "nodes/graph/elements/node_expression.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodes/graph/elements/node_kinds.hpp"

namespace glint {
namespace {

// The inputs are taken by value so that braced lists in the cases build them directly.
std::string expression(ShaderFunction f, std::vector<std::string> inputs) {
  std::string out = "x = ";  // appended to, never replaced
  node_expression(f, inputs, out);
  return out;
}

TEST(NodeExpression, EveryKind) {
  const std::vector<std::string> ab = {"a", "b"};
  struct Case {
    ShaderFunction kind;
    std::vector<std::string> inputs;
    std::string expected;
  };
  // Add and Multiply join any number of inputs and append nothing when there are none; Step and
  // Atan2 put b before a; LineStep becomes step(x*g+i,y).
  const Case cases[] = {
      {ShaderFunction::Add, ab, "x = a + b"},
      {ShaderFunction::Add, {"a", "b", "c"}, "x = a + b + c"},
      {ShaderFunction::Add, {}, "x = "},
      {ShaderFunction::Multiply, {"a", "b", "c", "d"}, "x = a * b * c * d"},
      {ShaderFunction::Multiply, {}, "x = "},
      {ShaderFunction::Divide, ab, "x = a / b"},
      {ShaderFunction::Subtract, ab, "x = a - b"},
      {ShaderFunction::Step, ab, "x = step(b,a)"},
      {ShaderFunction::Modulo, ab, "x = fract(a/b)"},
      {ShaderFunction::Abs, {"a"}, "x = abs(a)"},
      {ShaderFunction::Sqrt, {"a"}, "x = sqrt(a)"},
      {ShaderFunction::Sin, {"node_3"}, "x = sin(node_3)"},
      {ShaderFunction::Atan2, ab, "x = atan2(b,a)"},
      {ShaderFunction::InputX, {}, "x = in.xy.x"},
      {ShaderFunction::InputY, {}, "x = in.xy.y"},
      {ShaderFunction::InputT, {}, "x = uniforms.time"},
      {ShaderFunction::Output, {"literals[0].x"}, "x = literals[0].x"},
      {ShaderFunction::LineStep, {"y", "x", "g", "i"}, "x = step(x*g+i,y)"},
      {ShaderFunction::Cube, ab, "x = raytrace_cube(a,b)"},
  };
  for (const Case& c : cases) {
    // display_name labels a failing case.
    EXPECT_EQ(expression(c.kind, c.inputs), c.expected) << display_name(c.kind);
  }
}

TEST(NodeExpressionDeath, TooFewInputsAbort) {
  // Divide needs two inputs and LineStep needs four.
  EXPECT_DEATH(expression(ShaderFunction::Divide, {"a"}), "index out of bounds");
  EXPECT_DEATH(expression(ShaderFunction::LineStep, {"a", "b", "c"}), "index out of bounds");
}

}  // namespace
}  // namespace glint
