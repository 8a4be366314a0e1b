// A precomputation that takes over from an earlier one is the whole precomputation of the edited
// script, record for record, on the production's own script and walkers.
#include <gtest/gtest.h>

#include <string_view>

#include "glint_demo_script.hpp"
#include "nodes/graph/graph_compiler.hpp"
#include "nodes/script/graph_at.hpp"
#include "nodes/script/script_reader.hpp"
#include "simulation/camera_and_goals.hpp"
#include "simulation/precomputation.hpp"
#include "simulation/support/generated_script.hpp"

namespace glint {
namespace {

constexpr Duration sim_step = Duration::from_nanos(6'944'444);
// The production's sound track is 144.5 s long; the edits here are all made before 125 s.
constexpr Duration track = Duration::from_secs(125);

const AnimatedGraph& production_script() {
  static const AnimatedGraph script = [] {
    const std::span<const std::uint8_t> bytes = assets::animation();
    auto parsed = parse_animation(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!parsed) ADD_FAILURE() << parsed.error().to_string();
    return parsed ? std::move(*parsed) : AnimatedGraph{};
  }();
  return script;
}

// As the application starts them: six walkers from 28.5 s, the camera held through the intro.
PrecomputeInput production_input(AnimatedGraph script) {
  return PrecomputeInput{generated_walkers({4104, 4104, 4104, 4104, 4104, 4104}),
                         std::move(script),
                         sim_step,
                         Vec2{0.0f, 0.0f},
                         3673,
                         1080.0f,
                         track};
}

// The first step whose tick is k or later: where a change keyed at k shows.
std::uint64_t first_step_of(Keyframe k) {
  const std::uint64_t n = time_of(k).as_nanos();
  return (n + sim_step.as_nanos() - 1) / sim_step.as_nanos();
}

// Reports the first difference rather than one opaque inequality.
void expect_identical(const Precomputation& got, const Precomputation& want) {
  ASSERT_EQ(got.walkers.size(), want.walkers.size());
  for (std::size_t w = 0; w < want.walkers.size(); ++w) {
    const auto& a = got.walkers[w].character.steps;
    const auto& b = want.walkers[w].character.steps;
    ASSERT_EQ(a.size(), b.size()) << "walker " << w;
    for (std::size_t i = 0; i < b.size(); ++i) {
      ASSERT_EQ(a[i], b[i]) << "walker " << w << " record " << i;
    }
    ASSERT_EQ(got.walkers[w], want.walkers[w]) << "walker " << w;
  }
  ASSERT_EQ(got.camera_path, want.camera_path);
  ASSERT_EQ(got.goals, want.goals);
}

// What the program reads at time t: the nodes that lead to the output (the output first, then a
// node it reads) and, for each literal operand, the node and field that own its slot.
struct ProgramAt {
  std::vector<NodeIndex> emitted;
  std::vector<std::pair<NodeIndex, std::uint32_t>> literal_fields;
};

ProgramAt program_at(const AnimatedGraph& script, Duration t) {
  const EditorGraph graph = graph_at(script, t);
  const CompiledGraph compiled = compile_graph(graph);
  std::vector<std::pair<NodeIndex, std::uint32_t>> owner;  // by slot
  const auto& g = graph.stable_graph();
  for (NodeIndex n = 0; n < g.node_bound(); ++n) {
    if (const EditorNode* node = g.node_weight(n)) {
      for (std::uint32_t s = 0; s < node->sockets.size(); ++s) owner.emplace_back(n, s);
    }
  }
  ProgramAt p;
  for (const Instruction& ins : compiled.instructions) {
    for (const Operand& op : ins.operands) {
      if (op.kind == Operand::Kind::Literal) p.literal_fields.push_back(owner.at(op.index));
    }
  }
  // Emitted nodes: the output and every node a visible link leads from into an emitted node.
  std::vector<NodeIndex> pending = {graph.output};
  std::vector<bool> seen(g.node_bound(), false);
  while (!pending.empty()) {
    const NodeIndex n = pending.back();
    pending.pop_back();
    if (seen[n]) continue;
    seen[n] = true;
    p.emitted.push_back(n);
    for (LinkIndex l : g.incoming(n)) pending.push_back(g.link(l)->source);
  }
  return p;
}

enum class Edit { LiteralKey, NodeRemoved, LinkAdded, GoalAdded };

struct Case {
  Edit edit;
  std::uint32_t tick;
};

std::string name_of(const ::testing::TestParamInfo<Case>& info) {
  const char* names[] = {"LiteralKey", "NodeRemoved", "LinkAdded", "GoalAdded"};
  return std::string(names[static_cast<int>(info.param.edit)]) + "At" +
         std::to_string(info.param.tick / 4) + "s";
}

class ResumedPrecomputation : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() {
    before_ = new ResumablePrecomputation(
        precompute_timeline_resuming(production_input(production_script()), nullptr, 2));
  }
  static void TearDownTestSuite() {
    delete before_;
    before_ = nullptr;
  }
  static ResumablePrecomputation* before_;
};

ResumablePrecomputation* ResumedPrecomputation::before_ = nullptr;

// Each edit as the editor records it at tick k, then the run that takes over from the run of
// the script before it: the same as the whole run of the edited script, simulated again only
// from the first step at which the walkers read anything else.
TEST_P(ResumedPrecomputation, IsTheWholePrecomputationOfTheEditedScript) {
  const auto [edit, tick] = GetParam();
  const Keyframe k{tick};
  const Duration at = time_of(k);
  AnimatedGraph script = production_script();
  const ProgramAt program = program_at(script, at);
  const std::uint64_t count = step_count(track, sim_step);
  // Where the result must start to differ from the run before: nothing before the step.
  std::uint64_t earliest = 0;
  std::uint64_t latest = count;
  switch (edit) {
    case Edit::LiteralKey: {
      // A literal the program reads whose timeline has a key before k: the new key changes the
      // values between them, before its own tick.
      std::optional<std::pair<NodeIndex, std::uint32_t>> field;
      for (const auto& f : program.literal_fields) {
        const auto& tree = script.source.node_weight(f.first)->fields[f.second].tree;
        if (!tree.empty() && tree.begin()->first < k) field = f;
      }
      ASSERT_TRUE(field.has_value());
      auto& timeline = script.source.node_weight(field->first)->fields[field->second];
      timeline.tree[k] = timeline.value_at(at) + 0.5f;
      earliest = first_step_of(timeline.tree.begin()->first) + 1;
      latest = first_step_of(k) - 1;
      break;
    }
    case Edit::NodeRemoved: {
      // The node the output reads from: the program loses it from the first step of tick k.
      const NodeIndex n = program.emitted.at(1);
      AnimatedNode& node = *script.source.node_weight(n);
      ASSERT_LT(node.visible.start, k);
      node.visible = Interval::finite(node.visible.start, k);
      earliest = latest = first_step_of(k);
      break;
    }
    case Edit::LinkAdded: {
      // A link onto a socket the program reads as a literal, from a node it reads.
      bool added = false;
      for (auto it = program.literal_fields.rbegin(); it != program.literal_fields.rend() && !added;
           ++it) {
        for (NodeIndex source : program.emitted) {
          if (source == it->first || source == script.output) continue;
          if (script.source.try_add_link(source, it->first,
                                         AnimatedLink{Interval::infinite(k), it->second})) {
            added = true;
            break;
          }
        }
      }
      ASSERT_TRUE(added);
      earliest = latest = first_step_of(k);
      break;
    }
    case Edit::GoalAdded: {
      // Where a walker is at the goal's time: the walkers read no goal, nothing is simulated
      // again, and the new goal is reached.
      const Walker& w = before_->result.walkers[3];
      script.goals.push_back(
          {w.character.steps.at(first_step_of(k) - w.start_step).position, ShaderFunction::Sin});
      earliest = latest = count;
      break;
    }
  }

  const PrecomputeInput input = production_input(std::move(script));
  const ResumablePrecomputation resumed = precompute_timeline_resuming(input, before_->history, 2);
  const std::uint64_t from = first_simulated_step(*resumed.history);
  EXPECT_GE(from, earliest);
  EXPECT_LE(from, latest);
  EXPECT_GT(from, 4104u) << "the walkers' first steps are taken over";
  expect_identical(resumed.result, precompute_timeline(input, 2));
  if (edit == Edit::GoalAdded) {
    EXPECT_TRUE(resumed.result.goals.back().reached.has_value());
  }
}

// An earlier run of another script, or of other walkers, leaves nothing to take over.
TEST_F(ResumedPrecomputation, AfterAnotherScriptOrOtherWalkersTheWholeTrackIsSimulated) {
  const PrecomputeInput production = production_input(production_script());
  const Precomputation whole = precompute_timeline(production, 2);
  const ResumablePrecomputation other_script =
      precompute_timeline_resuming(production_input(generated_script(7)), nullptr, 2);
  PrecomputeInput other_walkers = production;
  other_walkers.walkers[2].automaton.threshold = 33;
  const ResumablePrecomputation after_other_walkers =
      precompute_timeline_resuming(other_walkers, nullptr, 2);
  for (const auto& earlier : {other_script.history, after_other_walkers.history}) {
    const ResumablePrecomputation resumed = precompute_timeline_resuming(production, earlier, 2);
    EXPECT_EQ(first_simulated_step(*resumed.history), 0u);
    expect_identical(resumed.result, whole);
  }
}

INSTANTIATE_TEST_SUITE_P(ProductionScript, ResumedPrecomputation,
                         ::testing::Values(Case{Edit::LiteralKey, 160}, Case{Edit::LiteralKey, 320},
                                           Case{Edit::LiteralKey, 480},
                                           Case{Edit::NodeRemoved, 160},
                                           Case{Edit::NodeRemoved, 320},
                                           Case{Edit::NodeRemoved, 480}, Case{Edit::LinkAdded, 160},
                                           Case{Edit::LinkAdded, 320}, Case{Edit::LinkAdded, 480},
                                           Case{Edit::GoalAdded, 160}, Case{Edit::GoalAdded, 320},
                                           Case{Edit::GoalAdded, 480}),
                         name_of);

}  // namespace
}  // namespace glint
