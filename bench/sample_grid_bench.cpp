// The 3x3 sampler of a compiled node program, against the bare loop over its instructions.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "nodes/graph/cpu_program.hpp"
#include "nodes/graph/elements/evaluate_node.hpp"
#include "nodes/graph/elements/node_kinds.hpp"
#include "nodes/graph/graph_compiler.hpp"

namespace glint {
namespace {

using F = ShaderFunction;

// A graph of about 170 nodes in the spirit of an authored one: the three inputs, a wide mix of
// arithmetic and wave nodes, a couple of cube casts, each node fed by recent nodes or its
// literals, all leading to the output.
EditorGraph generated_graph() {
  std::mt19937 random(2024);
  EditorGraph g;
  g.output = g.add_node(F::Output, 0, 0);
  std::vector<NodeIndex> made = {g.add_node(F::InputX, 0, 0), g.add_node(F::InputY, 0, 0),
                                 g.add_node(F::InputT, 0, 0)};
  const F common[] = {F::Add,   F::Multiply, F::Subtract, F::Divide,   F::Step, F::Modulo,
                      F::Abs,   F::Sin,      F::Add,      F::Multiply, F::Sin,  F::Sqrt,
                      F::Atan2, F::LineStep, F::Subtract, F::Modulo};
  for (int i = 0; i < 140; ++i) {
    const F kind = (i == 50 || i == 100) ? F::Cube : common[random() % std::size(common)];
    const NodeIndex n = g.add_node(kind, 0, 0);
    const auto sockets = static_cast<std::uint32_t>(input_sockets(kind).size());
    for (std::uint32_t s = 0; s < sockets; ++s) {
      if (s > 0 && random() % 4 == 0) {
        g.set_literal(n, s, static_cast<float>(random() % 100) / 25.0f - 2.0f);
        continue;
      }
      const std::size_t window = std::min<std::size_t>(made.size(), 12);
      const NodeIndex source = made[made.size() - 1 - random() % window];
      (void)g.connect(source, n, s);
    }
    made.push_back(n);
  }
  // Gather the nodes nothing reads into one sum so that every node feeds the output.
  NodeIndex sum = made.back();
  for (std::size_t i = 3; i + 1 < made.size(); ++i) {
    if (!g.stable_graph().outgoing(made[i]).empty()) continue;
    const NodeIndex add = g.add_node(F::Add, 0, 0);
    (void)g.connect(sum, add, 0);
    (void)g.connect(made[i], add, 1);
    sum = add;
  }
  (void)g.connect(sum, g.output, 0);
  return g;
}

CpuProgram generated_program() {
  const EditorGraph g = generated_graph();
  CompiledGraph c = compile_graph(g);
  return CpuProgram{std::move(c.instructions), std::move(c.stack), collect_literals(g)};
}

void BM_SampleGrid3x3(benchmark::State& state) {
  CpuProgram program = generated_program();
  float t = 0.0f;
  for (auto _ : state) {
    auto grid = sample_grid_3x3(program, 0.3f, 0.6f, t, 64.0f);
    benchmark::DoNotOptimize(grid);
    t += 1.0f / 144.0f;
  }
  state.counters["instructions"] = static_cast<double>(program.instructions.size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SampleGrid3x3);

// Nine passes over the instructions that fetch every operand by index into a plain array and
// combine them with one addition: the walk itself, without the nodes' arithmetic.
void BM_BareInstructionLoop9(benchmark::State& state) {
  const CpuProgram program = generated_program();
  std::vector<float> stack(program.instructions.size());
  const float* literals = program.literals.data();
  for (auto _ : state) {
    for (int p = 0; p < 9; ++p) {
      float* top = stack.data();
      for (const Instruction& instruction : program.instructions) {
        float v = static_cast<float>(p);
        for (const Operand& o : instruction.operands) {
          v += o.kind == Operand::Kind::Value ? stack[o.index] : literals[o.index];
        }
        *top++ = v;
      }
      benchmark::DoNotOptimize(stack.back());
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareInstructionLoop9);

// Nine passes that compute every node's value straight from plain arrays: no lists, no range
// checks, no byte conversion. The floor for the sampler.
void BM_DirectEvaluation9(benchmark::State& state) {
  const CpuProgram program = generated_program();
  std::vector<float> stack(program.instructions.size());
  const float* literals = program.literals.data();
  float t = 0.0f;
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        const float x = static_cast<float>(i - 1) / 64.0f + 0.3f;
        const float y = static_cast<float>(1 - j) / 64.0f + 0.6f;
        std::size_t k = 0;
        for (const Instruction& instruction : program.instructions) {
          float in[4] = {0, 0, 0, 0};
          std::size_t n = 0;
          for (const Operand& o : instruction.operands) {
            in[n++] = o.kind == Operand::Kind::Value ? stack[o.index] : literals[o.index];
          }
          float v;
          switch (instruction.function) {
            case F::Add:
              v = in[0] + in[1];
              break;
            case F::Multiply:
              v = in[0] * in[1];
              break;
            case F::Divide:
              v = in[0] / in[1];
              break;
            case F::Subtract:
              v = in[0] - in[1];
              break;
            case F::Step:
              v = in[1] <= in[0] ? 1.0f : 0.0f;
              break;
            case F::Modulo: {
              const float q = in[0] / in[1];
              v = q - std::floor(q);
              break;
            }
            case F::Abs:
              v = std::fabs(in[0]);
              break;
            case F::Sqrt:
              v = std::sqrt(in[0]);
              break;
            case F::Sin:
              v = std::sin(in[0]);
              break;
            case F::Atan2:
              v = std::atan2(in[1], in[0]);
              break;
            case F::InputX:
              v = x;
              break;
            case F::InputY:
              v = y;
              break;
            case F::InputT:
              v = t;
              break;
            case F::Output:
              v = in[0];
              break;
            case F::LineStep:
              v = in[1] * in[2] + in[3] <= in[0] ? 1.0f : 0.0f;
              break;
            case F::Cube:
              v = raytrace_cube(in[0], in[1], t, 1.0f);
              break;
            default:
              v = 0.0f;
          }
          stack[k++] = v;
        }
        benchmark::DoNotOptimize(stack.back());
      }
    }
    t += 1.0f / 144.0f;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectEvaluation9);

}  // namespace
}  // namespace glint

BENCHMARK_MAIN();
