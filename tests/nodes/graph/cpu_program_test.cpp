#include "nodes/graph/cpu_program.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <new>

#include "nodes/graph/elements/evaluate_node.hpp"
#include "nodes/graph/elements/node_kinds.hpp"
#include "nodes/graph/graph_compiler.hpp"
#include "support/allocation_count.hpp"

namespace glint {
namespace {

using F = ShaderFunction;

CpuProgram program_of(const EditorGraph& g) {
  CompiledGraph c = compile_graph(g);
  return CpuProgram{std::move(c.instructions), std::move(c.stack), collect_literals(g)};
}

// An output fed straight from its literal.
CpuProgram constant(float value) {
  return CpuProgram{{{F::Output, {Operand::literal(0)}}}, {}, {value}};
}

// Every form of operator new counts, and each one's memory goes back through its delete (the
// sanitizer build checks that they pair).
TEST(HeapAllocations, CountEveryFormOfOperatorNew) {
  const long at_start = testing::heap_allocations();
  int* volatile one = new int(1);
  int* volatile many = new int[3];
  int* volatile one_or_none = new (std::nothrow) int(2);
  int* volatile many_or_none = new (std::nothrow) int[3];
  EXPECT_EQ(testing::heap_allocations() - at_start, 4);
  delete one;
  delete[] many;
  delete one_or_none;
  delete[] many_or_none;
}

TEST(SampleGrid, ClampsAndTruncatesToBytes) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  const std::pair<float, std::uint8_t> cases[] = {
      {1.0f, 255}, {0.5f, 127}, {-3.0f, 0},  {std::numeric_limits<float>::quiet_NaN(), 0},
      {inf, 255},  {-inf, 0},   {7.0f, 255}, {0.999f, 254},
      {0.0f, 0},
  };
  for (const auto& [value, byte] : cases) {
    CpuProgram p = constant(value);
    const auto grid = sample_grid_3x3(p, 0.0f, 0.0f, 0.0f, 1.0f);
    for (std::uint8_t b : grid) EXPECT_EQ(b, byte) << value;
  }
}

// Output = x + 10 y (through literals of scale 1/8), so each byte tells its point.
EditorGraph position_graph() {
  EditorGraph g;
  g.output = g.add_node(F::Output, 0, 0);
  const NodeIndex add = g.add_node(F::Add, 0, 0);
  const NodeIndex x = g.add_node(F::InputX, 0, 0);
  const NodeIndex y = g.add_node(F::InputY, 0, 0);
  const NodeIndex ten_y = g.add_node(F::Multiply, 0, 0);
  g.set_literal(ten_y, 1, 0.1f);
  EXPECT_TRUE(g.connect(add, g.output, 0));
  EXPECT_TRUE(g.connect(x, add, 0));
  EXPECT_TRUE(g.connect(ten_y, add, 1));
  EXPECT_TRUE(g.connect(y, ten_y, 0));
  return g;
}

TEST(SampleGrid, RowsFromTheTopEachFromTheLeft) {
  CpuProgram p = program_of(position_graph());
  // Centre (0.4, 4), spacing 0.25: x in {0.15, 0.4, 0.65}, y in {4.25, 4, 3.75}.
  const auto grid = sample_grid_3x3(p, 0.4f, 4.0f, 0.0f, 4.0f);
  auto byte = [](float x, float y) { return static_cast<std::uint8_t>((x + y * 0.1f) * 255.0f); };
  const std::array<std::uint8_t, 9> expected = {
      byte(0.15f, 4.25f), byte(0.4f, 4.25f), byte(0.65f, 4.25f),
      byte(0.15f, 4.0f),  byte(0.4f, 4.0f),  byte(0.65f, 4.0f),
      byte(0.15f, 3.75f), byte(0.4f, 3.75f), byte(0.65f, 3.75f),
  };
  EXPECT_EQ(grid, expected);
  EXPECT_GT(grid[0], grid[6]);  // top above bottom
  EXPECT_LT(grid[0], grid[2]);  // left before right
}

TEST(SampleGrid, ReadsTimeAndLeavesTheStackEmptyWithItsRoom) {
  EditorGraph g;
  g.output = g.add_node(F::Output, 0, 0);
  const NodeIndex t = g.add_node(F::InputT, 0, 0);
  const NodeIndex half = g.add_node(F::Multiply, 0, 0);
  g.set_literal(half, 1, 0.5f);
  ASSERT_TRUE(g.connect(half, g.output, 0));
  ASSERT_TRUE(g.connect(t, half, 0));
  const long at_start = testing::heap_allocations();
  CpuProgram p = program_of(g);
  EXPECT_GT(testing::heap_allocations(),
            at_start);  // the counter sees the compiler's allocations
  for (float time : {0.5f, 1.0f, 1.5f}) {
    const auto grid = sample_grid_3x3(p, 0.0f, 0.0f, time, 1.0f);
    EXPECT_EQ(grid[4], static_cast<std::uint8_t>(time * 0.5f * 255.0f));
    EXPECT_TRUE(p.stack.empty());
    EXPECT_GE(p.stack.capacity(), 3u);
  }
  const float* storage = p.stack.data();
  const long before = testing::heap_allocations();
  for (int i = 0; i < 10; ++i) sample_grid_3x3(p, 1.0f, 2.0f, 3.0f, 1.0f);
  EXPECT_EQ(testing::heap_allocations(), before);
  EXPECT_EQ(p.stack.data(), storage);
}

TEST(SampleGrid, MatchesEvaluatingEachNode) {
  // (sin(x) - atan2(y, 0.5)) times a cube cast at (x, y).
  EditorGraph g;
  g.output = g.add_node(F::Output, 0, 0);
  const NodeIndex x = g.add_node(F::InputX, 0, 0);
  const NodeIndex y = g.add_node(F::InputY, 0, 0);
  const NodeIndex sin = g.add_node(F::Sin, 0, 0);
  const NodeIndex atan = g.add_node(F::Atan2, 0, 0);
  const NodeIndex sub = g.add_node(F::Subtract, 0, 0);
  const NodeIndex cube = g.add_node(F::Cube, 0, 0);
  const NodeIndex mul = g.add_node(F::Multiply, 0, 0);
  g.set_literal(atan, 0, 0.5f);
  ASSERT_TRUE(g.connect(x, sin, 0) && g.connect(y, atan, 1) && g.connect(sin, sub, 0) &&
              g.connect(atan, sub, 1) && g.connect(sub, mul, 0) && g.connect(x, cube, 0) &&
              g.connect(y, cube, 1) && g.connect(cube, mul, 1) && g.connect(mul, g.output, 0));
  CpuProgram p = program_of(g);
  CheckedProgram checked(p.instructions, p.literals);
  const float cx = 0.05f, cy = 0.1f, t = 1.0f, scale = 10.0f;
  const auto grid = sample_grid_3x3(p, cx, cy, t, scale);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const float px = static_cast<float>(i - 1) / scale + cx;
      const float py = static_cast<float>(1 - j) / scale + cy;
      const float a = evaluate_node(F::Sin, {px}, px, py, t);
      const float b = evaluate_node(F::Atan2, {0.5f, py}, px, py, t);
      const float c = evaluate_node(F::Cube, {px, py}, px, py, t);
      const float v = (a - b) * c;
      EXPECT_EQ(evaluate_program(p, px, py, t), v);
      EXPECT_EQ(checked.evaluate(px, py, t), v);
      const float scaled = v * 255.0f;
      const auto expected = static_cast<std::uint8_t>(scaled > 0 ? std::min(scaled, 255.0f) : 0);
      EXPECT_EQ(grid[static_cast<std::size_t>(3 * j + i)], expected) << i << ", " << j;
    }
  }
}

// The literal values may change between evaluations of a checked program.
TEST(CheckedProgram, ReadsTheCurrentLiterals) {
  const EditorGraph g = position_graph();
  CpuProgram p = program_of(g);
  CheckedProgram checked(p.instructions, p.literals);
  EXPECT_EQ(checked.evaluate(0.25f, 2.0f, 0.0f), 0.25f + 2.0f * 0.1f);
  ASSERT_EQ(checked.literals().size(), p.literals.size());
  for (float& literal : checked.literals()) {
    if (literal == 0.1f) literal = 0.5f;
  }
  EXPECT_EQ(checked.evaluate(0.25f, 2.0f, 0.0f), 0.25f + 2.0f * 0.5f);
}

// Every kind with every operand count it can have, its operands any mix of literals and the
// inputs, gives the node's own value bit for bit: sums and products start from 0 and 1 (so that
// -0 + -0 is +0), NaN and infinities pass through.
TEST(CheckedProgram, EveryKindAndOperandCountIsTheNodesValue) {
  const float x = -0.0f, y = 0.3f, t = 1.7f;
  // The first three choices are the inputs x, y and t (instructions 0, 1, 2), the rest literals.
  const float choices[] = {x,
                           y,
                           t,
                           -0.0f,
                           0.75f,
                           std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
  constexpr std::size_t n = std::size(choices);
  for (std::size_t kind = 0; kind < shader_function_count; ++kind) {
    const auto f = static_cast<F>(kind);
    if (f == F::InputX || f == F::InputY || f == F::InputT) continue;
    for (std::size_t count = inputs_read[kind]; count <= max_sockets; ++count) {
      std::size_t combinations = 1;
      for (std::size_t i = 0; i < count; ++i) combinations *= n;
      for (std::size_t c = 0; c < combinations; ++c) {
        std::vector<Instruction> instructions = {
            {F::InputX, {}}, {F::InputY, {}}, {F::InputT, {}}, {f, {}}};
        std::vector<float> literals;
        NodeInputs in;
        for (std::size_t i = 0, rest = c; i < count; ++i, rest /= n) {
          const std::size_t pick = rest % n;
          in.push_back(choices[pick]);
          if (pick < 3) {
            instructions.back().operands.push_back(
                Operand::value(static_cast<std::uint32_t>(pick)));
          } else {
            instructions.back().operands.push_back(
                Operand::literal(static_cast<std::uint32_t>(literals.size())));
            literals.push_back(choices[pick]);
          }
        }
        instructions.push_back({F::Output, {Operand::value(3)}});
        CheckedProgram checked(instructions, literals);
        const float want = evaluate_node(f, in, x, y, t);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(checked.evaluate(x, y, t)),
                  std::bit_cast<std::uint32_t>(want))
            << "kind " << kind << ", " << count << " operands, combination " << c;
      }
    }
  }
}

// The instructions that read neither x nor y (here the literal sum, the time and a cube cast at
// a fixed point) are computed by prepare, which also copies a literal read beside x to every point
// and makes the camera of a cube cast at each point; then those that read only y at every point,
// alone or side by side with others, and again at another y in a column evaluated before. Every
// point evaluated after it has the value of a whole evaluation, also after the literals change
// and prepare runs again, and so has every point of a copy that loads what prepare left.
TEST(CheckedProgram, PreparedPointsMatchWholeEvaluations) {
  EditorGraph g;
  g.output = g.add_node(F::Output, 0, 0);
  const NodeIndex x = g.add_node(F::InputX, 0, 0);
  const NodeIndex y = g.add_node(F::InputY, 0, 0);
  const NodeIndex t = g.add_node(F::InputT, 0, 0);
  const NodeIndex fixed_sum = g.add_node(F::Add, 0, 0);
  const NodeIndex cube = g.add_node(F::Cube, 0, 0);
  const NodeIndex wave = g.add_node(F::Sin, 0, 0);
  const NodeIndex height = g.add_node(F::Abs, 0, 0);
  const NodeIndex mix = g.add_node(F::LineStep, 0, 0);
  const NodeIndex out = g.add_node(F::Multiply, 0, 0);
  const NodeIndex cube_at_point = g.add_node(F::Cube, 0, 0);
  const NodeIndex total = g.add_node(F::Add, 0, 0);
  const NodeIndex shift = g.add_node(F::Subtract, 0, 0);
  g.set_literal(shift, 1, 0.3f);
  g.set_literal(fixed_sum, 0, 0.25f);
  g.set_literal(fixed_sum, 1, 0.5f);
  g.set_literal(cube, 0, 0.1f);
  g.set_literal(cube, 1, -0.2f);
  ASSERT_TRUE(g.connect(x, wave, 0) && g.connect(wave, mix, 0) && g.connect(fixed_sum, mix, 1) &&
              g.connect(t, mix, 2) && g.connect(y, height, 0) && g.connect(height, mix, 3) &&
              g.connect(mix, out, 0) && g.connect(cube, out, 1) && g.connect(out, total, 0) &&
              g.connect(x, shift, 0) && g.connect(shift, cube_at_point, 0) &&
              g.connect(y, cube_at_point, 1) && g.connect(cube_at_point, total, 1) &&
              g.connect(total, g.output, 0));
  CpuProgram p = program_of(g);
  CheckedProgram checked(p.instructions, p.literals);
  // Another copy of the program, prepared at another time with other literals, takes each row
  // that `checked` saves after its prepare in place of a prepare of its own.
  CheckedProgram loaded(p.instructions, p.literals);
  loaded.literals()[0] = 7.0f;
  loaded.prepare(9.0f);
  // A third copy holds the whole row of the first prepare and takes of every later one only the
  // entries that read the time or the literal that changes.
  CheckedProgram patched(p.instructions, p.literals);
  const std::vector<std::uint32_t> changing_slots = {1};
  const std::vector<std::uint32_t> changing = checked.prepared_entries_reading(changing_slots);
  ASSERT_FALSE(changing.empty());
  ASSERT_LT(changing.size(), checked.prepared_size()) << "the literals that do not change stay out";
  std::vector<float> row(checked.prepared_size());
  std::vector<float> values(changing.size());
  bool first = true;
  for (float literal : {0.5f, -3.0f}) {
    p.literals[1] = literal;
    checked.literals()[1] = literal;
    for (float time : {0.0f, 2.5f}) {
      checked.prepare(time);
      checked.save_prepared(row);
      loaded.load_prepared(row);
      if (std::exchange(first, false)) patched.load_prepared(row);
      checked.save_prepared(changing, values);
      patched.load_prepared(changing, values);
      std::vector<float> xs, ys, want;
      for (float px : {-0.4f, 0.0f, 0.9f}) {
        for (float py : {-1.0f, 0.2f}) {
          want.push_back(evaluate_program(p, px, py, time));
          xs.push_back(px);
          ys.push_back(py);
          EXPECT_EQ(std::bit_cast<std::uint32_t>(checked.evaluate_prepared(px, py)),
                    std::bit_cast<std::uint32_t>(want.back()))
              << literal << " " << time << " " << px << " " << py;
          EXPECT_EQ(std::bit_cast<std::uint32_t>(loaded.evaluate_prepared(px, py)),
                    std::bit_cast<std::uint32_t>(want.back()))
              << "loaded row: " << literal << " " << time << " " << px << " " << py;
          EXPECT_EQ(std::bit_cast<std::uint32_t>(patched.evaluate_prepared(px, py)),
                    std::bit_cast<std::uint32_t>(want.back()))
              << "patched row: " << literal << " " << time << " " << px << " " << py;
        }
      }
      // Side by side, in every number of points up to the most.
      for (std::size_t n = 1; n <= CheckedProgram::max_points; ++n) {
        for (std::size_t first = 0; first + n <= xs.size(); ++first) {
          std::vector<float> got(n);
          checked.evaluate_prepared(std::span(xs).subspan(first, n),
                                    std::span(ys).subspan(first, n), got);
          std::vector<float> got_loaded(n);
          loaded.evaluate_prepared(std::span(xs).subspan(first, n), std::span(ys).subspan(first, n),
                                   got_loaded);
          for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got[i]),
                      std::bit_cast<std::uint32_t>(want[first + i]))
                << n << " points from " << first << ", point " << i;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got_loaded[i]),
                      std::bit_cast<std::uint32_t>(want[first + i]))
                << "loaded row: " << n << " points from " << first << ", point " << i;
          }
          // Another y in the column of each point, one after the other.
          for (std::size_t i = 0; i < n; ++i) {
            const float y = ys[first + i] + 0.75f;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(checked.evaluate_prepared_at_x_of(i, y)),
                      std::bit_cast<std::uint32_t>(evaluate_program(p, xs[first + i], y, time)))
                << n << " points from " << first << ", column of point " << i;
          }
        }
      }
    }
  }
  // A picture that is the same everywhere gives every point its value.
  const std::vector<Instruction> sine_of_time = {
      {F::InputT, {}}, {F::Sin, {Operand::value(0)}}, {F::Output, {Operand::value(1)}}};
  CheckedProgram flat(sine_of_time, {});
  flat.prepare(1.0f);
  std::vector<float> got(3);
  const std::vector<float> xs = {0.0f, 1.0f, 2.0f};
  flat.evaluate_prepared(xs, xs, got);
  EXPECT_EQ(got, std::vector<float>(3, std::sin(1.0f)));
  // Its row holds that value.
  CheckedProgram flat_loaded(sine_of_time, {});
  flat_loaded.prepare(3.0f);
  std::vector<float> flat_row(flat.prepared_size());
  flat.save_prepared(flat_row);
  flat_loaded.load_prepared(flat_row);
  flat_loaded.evaluate_prepared(xs, xs, got);
  EXPECT_EQ(got, std::vector<float>(3, std::sin(1.0f)));
}

TEST(SampleGridDeath, BrokenProgramsAbort) {
  CpuProgram empty{};
  EXPECT_DEATH(sample_grid_3x3(empty, 0, 0, 0, 1), "no instructions");
  CpuProgram past_literals{{{F::Output, {Operand::literal(3)}}}, {}, {1.0f}};
  EXPECT_DEATH(sample_grid_3x3(past_literals, 0, 0, 0, 1), "index out of bounds");
  CpuProgram past_stack{{{F::Sin, {Operand::value(0)}}}, {}, {}};
  EXPECT_DEATH(sample_grid_3x3(past_stack, 0, 0, 0, 1), "index out of bounds");
  CpuProgram short_operands{{{F::Divide, {Operand::literal(0)}}}, {}, {1.0f}};
  EXPECT_DEATH(sample_grid_3x3(short_operands, 0, 0, 0, 1), "index out of bounds");
  for (const CpuProgram& broken : {empty, past_literals, past_stack, short_operands}) {
    EXPECT_DEATH(CheckedProgram(broken.instructions, broken.literals),
                 "no instructions|out of bounds");
  }
}

// An instruction with fewer operands than its kind reads names the last input the kind reads.
TEST(SampleGridDeath, ShortInstructionNamesTheInputItReads) {
  const std::pair<Instruction, const char*> cases[] = {
      {{F::Divide, {}}, "the len is 0 but the index is 1\n"},
      {{F::LineStep, {Operand::literal(0)}}, "the len is 1 but the index is 3\n"},
      {{F::Sin, {}}, "the len is 0 but the index is 0\n"},
  };
  for (const auto& [instruction, message] : cases) {
    CpuProgram p{{instruction, {F::Output, {Operand::value(0)}}}, {}, {1.0f}};
    EXPECT_DEATH(sample_grid_3x3(p, 0, 0, 0, 1), message);
    EXPECT_DEATH(CheckedProgram(p.instructions, p.literals), message);
  }
}

}  // namespace
}  // namespace glint
