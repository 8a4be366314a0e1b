/*
 * Checks evaluate_node, which computes one node kind's value on the CPU from its input values and
 * the point x, y and time t, against exact expected results, IEEE edge cases included, and checks
 * raytrace_cube against reference brightnesses. The case table is run through check, which accepts
 * any NaN when NaN is expected, because NaN never compares equal to itself. The death test shows
 * that reading an input the list lacks aborts with a bounds message.
 */
#include "nodes/graph/elements/evaluate_node.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace glint {
namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

struct Case {
  const char* what;
  ShaderFunction kind;
  NodeInputs inputs;
  float expected;  // NaN: the result must be NaN
};

// The point and time default to zero, which the table's kinds do not read.
void check(const Case& c, float x = 0.0f, float y = 0.0f, float t = 0.0f) {
  const float v = evaluate_node(c.kind, c.inputs, x, y, t);
  // EXPECT_EQ can never pass for NaN, so NaN is checked by kind.
  if (std::isnan(c.expected)) {
    EXPECT_TRUE(std::isnan(v)) << c.what << ": " << v;
  } else {
    // Exact equality is used, so each expected value must be the exact float result.
    EXPECT_EQ(v, c.expected) << c.what;
  }
}

TEST(EvaluateNode, ValuesAndEdgeCases) {
  // Add sums left to right, so 1e8 + 1 rounds back to 1e8 (floats there are 8 apart) and the total
  // is 0. Step gives 1 when in >= threshold and 0 for NaN. Modulo is fract(a/b): -0.25 gives 0.75,
  // 5/2 gives 0.5, and /0 gives NaN. Atan2 takes (x, y), so (0, 1) is pi/2. LineStep compares y
  // with x*gradient+intercept: 1*2+0.5 = 2.5.
  const Case cases[] = {
      {"add in order", ShaderFunction::Add, {1.0f, 2.5f}, 3.5f},
      {"add of nothing", ShaderFunction::Add, {}, 0.0f},
      {"add loses the small term", ShaderFunction::Add, {1e8f, 1.0f, -1e8f}, 0.0f},
      {"multiply", ShaderFunction::Multiply, {3.0f, -2.0f, 0.5f}, -3.0f},
      {"multiply of nothing", ShaderFunction::Multiply, {}, 1.0f},
      {"divide", ShaderFunction::Divide, {1.0f, 4.0f}, 0.25f},
      {"divide by zero", ShaderFunction::Divide, {1.0f, 0.0f}, inf},
      {"zero by zero", ShaderFunction::Divide, {0.0f, 0.0f}, nan},
      {"subtract", ShaderFunction::Subtract, {1.0f, 3.0f}, -2.0f},
      {"step below", ShaderFunction::Step, {0.49f, 0.5f}, 0.0f},
      {"step on the threshold", ShaderFunction::Step, {0.5f, 0.5f}, 1.0f},
      {"step above", ShaderFunction::Step, {0.51f, 0.5f}, 1.0f},
      {"step with NaN", ShaderFunction::Step, {nan, 0.0f}, 0.0f},
      {"modulo of -0.25", ShaderFunction::Modulo, {-0.25f, 1.0f}, 0.75f},
      {"modulo with a period", ShaderFunction::Modulo, {5.0f, 2.0f}, 0.5f},
      {"modulo by zero", ShaderFunction::Modulo, {-0.25f, 0.0f}, nan},
      {"abs", ShaderFunction::Abs, {-2.0f}, 2.0f},
      {"abs of -inf", ShaderFunction::Abs, {-inf}, inf},
      {"sqrt", ShaderFunction::Sqrt, {2.25f}, 1.5f},
      {"sqrt of -1", ShaderFunction::Sqrt, {-1.0f}, nan},
      {"sin", ShaderFunction::Sin, {0.0f}, 0.0f},
      {"atan2 defaults", ShaderFunction::Atan2, {0.0f, 1.0f}, std::numbers::pi_v<float> / 2},
      {"atan2 of (-1, 0)", ShaderFunction::Atan2, {-1.0f, 0.0f}, std::numbers::pi_v<float>},
      {"atan2 of (0, -1)", ShaderFunction::Atan2, {0.0f, -1.0f}, -std::numbers::pi_v<float> / 2},
      {"output", ShaderFunction::Output, {0.3f}, 0.3f},
      {"output passes NaN", ShaderFunction::Output, {nan}, nan},
      {"line step on the line", ShaderFunction::LineStep, {2.5f, 1.0f, 2.0f, 0.5f}, 1.0f},
      {"line step below", ShaderFunction::LineStep, {2.4f, 1.0f, 2.0f, 0.5f}, 0.0f},
      {"line step above", ShaderFunction::LineStep, {2.6f, 1.0f, 2.0f, 0.5f}, 1.0f},
  };
  for (const Case& c : cases) check(c);
}

TEST(EvaluateNode, AbsClearsTheSignBitOnly) {
  // Abs of -0.0 and of negated NaN must both come back with a clear sign bit.
  EXPECT_FALSE(std::signbit(evaluate_node(ShaderFunction::Abs, {-0.0f}, 0, 0, 0)));
  EXPECT_FALSE(std::signbit(evaluate_node(ShaderFunction::Abs, {-nan}, 0, 0, 0)));
}

TEST(EvaluateNode, InputsReadThePointAndTime) {
  EXPECT_EQ(evaluate_node(ShaderFunction::InputX, {}, 0.25f, 0.5f, 3.0f), 0.25f);
  EXPECT_EQ(evaluate_node(ShaderFunction::InputY, {}, 0.25f, 0.5f, 3.0f), 0.5f);
  EXPECT_EQ(evaluate_node(ShaderFunction::InputT, {}, 0.25f, 0.5f, 3.0f), 3.0f);
  // Sin must match std::sin exactly, not just closely.
  EXPECT_EQ(evaluate_node(ShaderFunction::Sin, {1.0f}, 0, 0, 0), std::sin(1.0f));
}

TEST(EvaluateNode, CubeFacesAtTimeOne) {
  struct CubeCase {
    const char* what;
    float x, y;
    float cpu;   // first light weighed 1
    float wgsl;  // first light weighed 0.5
  };
  const CubeCase cases[] = {
      {"face +x", 0.0f, 0.0f, -0.1911f, 0.0917f},
      {"top face", 0.0f, 0.25f, 0.9507f, 0.5971f},
      {"miss", 0.9f, 0.9f, 0.0f, 0.0f},
  };
  for (const CubeCase& c : cases) {
    // The references are given to four decimals, hence the 5e-4 tolerance.
    EXPECT_NEAR(evaluate_node(ShaderFunction::Cube, {c.x, c.y}, 0.7f, 0.2f, 1.0f), c.cpu, 5e-4f)
        << c.what;
    // The last argument is the first light's weight, 0.5 here against 1 on the CPU path.
    EXPECT_NEAR(raytrace_cube(c.x, c.y, 1.0f, 0.5f), c.wgsl, 5e-4f) << c.what;
  }
  // At t = 0 the camera looks along -x from (5, 0, 2.5); the ray through the centre meets the
  // +x face: -0.5656854 + 0.2 * 0.8728715 + 0.2.
  EXPECT_NEAR(raytrace_cube(0.0f, 0.0f, 0.0f, 1.0f), -0.5656854f + 0.2f * 0.8728715f + 0.2f, 1e-6f);
}

// The failure names the last input the kind reads, not the length of the list.
TEST(EvaluateNodeDeath, MissingInputsAbortNamingTheInputAskedFor) {
  EXPECT_DEATH(evaluate_node(ShaderFunction::Divide, {1.0f}, 0, 0, 0),
               "the len is 1 but the index is 1");
  // Output reads its only input, index 0.
  EXPECT_DEATH(evaluate_node(ShaderFunction::Output, {}, 0, 0, 0),
               "the len is 0 but the index is 0");
  EXPECT_DEATH(evaluate_node(ShaderFunction::LineStep, {1.0f, 2.0f}, 0, 0, 0),
               "the len is 2 but the index is 3");
  EXPECT_DEATH(evaluate_node(ShaderFunction::Atan2, {}, 0, 0, 0),
               "the len is 0 but the index is 1");
}

}  // namespace
}  // namespace glint
