/*
 * Checks the table of node kinds: for each ShaderFunction, its position in the enum, its display
 * name, its script name, its description and its default input sockets, each with an optional
 * label and a literal. It also checks that input_sockets gives a copy that the caller may change.
 */
#include "nodes/graph/elements/node_kinds.hpp"

#include <gtest/gtest.h>

namespace glint {
namespace {

// Indices are sampled across the enum, and display and script names can differ, as with Modulo
// shown as sawtooth.
TEST(NodeKinds, IndexOrderAndNames) {
  struct Case {
    ShaderFunction kind;
    std::size_t index;
    std::string_view name;
    std::string_view script_name;
  };
  const Case cases[] = {
      {ShaderFunction::Add, 0, "add", "Add"},
      {ShaderFunction::Modulo, 5, "sawtooth", "Modulo"},
      {ShaderFunction::Sqrt, 7, "square root", "Sqrt"},
      {ShaderFunction::InputX, 10, "input: x position", "InputX"},
      {ShaderFunction::Output, 13, "output", "Output"},
      {ShaderFunction::LineStep, 14, "line step", "LineStep"},
      {ShaderFunction::Cube, 15, "raytrace cube", "Cube"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(index_of(c.kind), c.index);
    EXPECT_EQ(display_name(c.kind), c.name);
    EXPECT_EQ(node_kind(c.kind).script_name, c.script_name);
  }
  EXPECT_EQ(description(ShaderFunction::Step),
            "If 'in' is less than 'threshold', output 0. Otherwise, output 1.");
  EXPECT_EQ(description(ShaderFunction::Abs),
            "Make negative inputs positive, don't change positive inputs.");
  EXPECT_EQ(description(ShaderFunction::Cube),
            "A special node which raytraces a cube and returns the brightness.");
}

TEST(NodeKinds, SocketsOfEachKind) {
  using L = std::optional<std::string_view>;
  // Add's literals default to 0.0 and Multiply's to 1.0, the identity of each operation; the three
  // input kinds have no sockets.
  const std::pair<ShaderFunction, Sockets> cases[] = {
      {ShaderFunction::Add, {{L{}, 0.0f}, {L{}, 0.0f}}},
      {ShaderFunction::Multiply, {{L{}, 1.0f}, {L{}, 1.0f}}},
      {ShaderFunction::Divide, {{"numerator", 1.0f}, {"divide", 1.0f}}},
      {ShaderFunction::Subtract, {{"+", 0.0f}, {"-", 0.0f}}},
      {ShaderFunction::Step, {{"in", 0.0f}, {"threshold", 0.0f}}},
      {ShaderFunction::Modulo, {{"in", 0.0f}, {"period", 1.0f}}},
      {ShaderFunction::Abs, {{L{}, 0.0f}}},
      {ShaderFunction::Sqrt, {{L{}, 0.0f}}},
      {ShaderFunction::Sin, {{L{}, 0.0f}}},
      {ShaderFunction::Atan2, {{"x", 0.0f}, {"y", 1.0f}}},
      {ShaderFunction::InputX, {}},
      {ShaderFunction::InputY, {}},
      {ShaderFunction::InputT, {}},
      {ShaderFunction::Output, {{"pixel", 0.0f}}},
      {ShaderFunction::LineStep,
       {{"y", 0.0f}, {"x", 0.0f}, {"gradient", 1.0f}, {"intercept", 0.0f}}},
      {ShaderFunction::Cube, {{"x", 0.0f}, {"y", 0.0f}}},
  };
  for (const auto& [kind, sockets] : cases) {
    EXPECT_EQ(input_sockets(kind), sockets) << display_name(kind);
  }
}

TEST(NodeKinds, InputSocketsAreAFreshCopy) {
  Sockets s = input_sockets(ShaderFunction::Multiply);
  s[0].literal = 7.0f;
  // Changing the copy leaves the table's default at 1.0.
  EXPECT_EQ(input_sockets(ShaderFunction::Multiply)[0].literal, 1.0f);
}

}  // namespace
}  // namespace glint
