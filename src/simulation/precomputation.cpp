#include "simulation/precomputation.hpp"

#include <algorithm>
#include <barrier>
#include <optional>
#include <thread>

#include "nodes/graph/cpu_program.hpp"
#include "nodes/graph/graph_compiler.hpp"
#include "nodes/script/graph_at.hpp"
#include "simulation/camera_and_goals.hpp"

namespace glint {

namespace {

// A literal slot that the program reads and whose timeline has keys at more than one time. At
// or before its first key and after its last one a timeline holds its end values, so only
// times in between need sampling.
struct LiteralSource {
  std::uint32_t slot = 0;
  const Timeline<float>* timeline = nullptr;
  std::uint64_t first_nanos = 0;
  std::uint64_t last_nanos = 0;
  float first_value = 0.0f;
  float last_value = 0.0f;

  float value_at(Duration t) const {
    const std::uint64_t n = t.as_nanos();
    if (n <= first_nanos) return first_value;
    if (n > last_nanos) return last_value;
    return timeline->value_at(t);
  }
};

// A run of consecutive steps over which the visible nodes and links, and so the program, stay
// the same. Only runs in which some walker moves carry a program.
struct Segment {
  std::uint64_t first_step = 0;
  std::uint64_t end_step = 0;
  bool has_program = false;
  std::vector<Instruction> instructions;
  std::vector<float> literals;  // the literal list at the segment's first step
  std::vector<LiteralSource> sources;
};

// The ticks at which the visible set of nodes and links can change, ascending.
std::vector<std::uint32_t> change_ticks(const AnimatedNodeGraph& source) {
  std::vector<std::uint32_t> ticks;
  auto add = [&](const Interval& v) {
    ticks.push_back(v.start.tick);
    if (v.is_finite()) ticks.push_back(v.end.tick);
  };
  const auto& g = source.graph();
  for (NodeIndex n = 0; n < g.node_bound(); ++n) {
    if (const AnimatedNode* node = g.node_weight(n)) add(node->visible);
  }
  for (LinkIndex l = 0; l < g.link_bound(); ++l) {
    if (const auto* link = g.link(l)) add(link->weight.visible);
  }
  std::sort(ticks.begin(), ticks.end());
  ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
  return ticks;
}

// The literal slots the program reads whose values change over time.
std::vector<LiteralSource> literal_sources(const AnimatedGraph& animation, const EditorGraph& graph,
                                           const std::vector<Instruction>& instructions) {
  // Slot -> (node, socket) over the live nodes, in slot order.
  std::vector<std::pair<NodeIndex, std::uint32_t>> owner;
  const auto& g = graph.graph.graph();
  for (NodeIndex n = 0; n < g.node_bound(); ++n) {
    if (const EditorNode* node = g.node_weight(n)) {
      for (std::uint32_t s = 0; s < node->sockets.size(); ++s) owner.emplace_back(n, s);
    }
  }
  std::vector<std::uint32_t> slots;
  for (const Instruction& ins : instructions) {
    for (const Operand& op : ins.operands) {
      if (op.kind == Operand::Kind::Literal) slots.push_back(op.index);
    }
  }
  std::sort(slots.begin(), slots.end());
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());

  std::vector<LiteralSource> sources;
  for (std::uint32_t slot : slots) {
    const auto [n, socket] = owner.at(slot);
    const Timeline<float>& timeline = animation.source.node_weight(n)->fields.at(socket);
    if (timeline.tree.size() < 2) continue;  // one value at every time
    sources.push_back(LiteralSource{slot, &timeline,
                                    time_of(timeline.tree.begin()->first).as_nanos(),
                                    time_of(timeline.tree.rbegin()->first).as_nanos(),
                                    timeline.tree.begin()->second, timeline.tree.rbegin()->second});
  }
  return sources;
}

// The cells evaluated in the current step: walkers on the same cell read the same points.
struct CellMemo {
  GridPosition centre;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::uint8_t byte = 0;
};

std::uint64_t first_moving_step(const std::vector<Walker>& walkers) {
  std::uint64_t first = UINT64_MAX;
  for (const Walker& w : walkers) first = std::min(first, w.start_step);
  return first;
}

// Splits the steps into runs of one visible set, checks that every run can be built (the output
// node visible) and compiles the runs in which a walker moves.
std::vector<Segment> build_segments(const PrecomputeInput& input, std::uint64_t count) {
  const std::vector<std::uint32_t> ticks = change_ticks(input.animation.source);
  const std::uint64_t moving_from = first_moving_step(input.walkers);
  std::vector<Segment> segments;
  std::uint64_t i = 0;
  while (i < count) {
    // The band of ticks [low, high) between two change ticks that holds the tick of step i.
    const std::uint32_t tick = tick_of(step_time(input.step, i)).tick;
    const auto above = std::upper_bound(ticks.begin(), ticks.end(), tick);
    const std::uint64_t low = above == ticks.begin() ? 0 : *(above - 1);
    const std::uint64_t high = above == ticks.end() ? UINT64_MAX : *above;
    Segment seg;
    seg.first_step = i;
    std::uint64_t j = i + 1;
    while (j < count) {
      const std::uint32_t k = tick_of(step_time(input.step, j)).tick;
      if (k < low || k >= high) break;
      ++j;
    }
    seg.end_step = j;
    const Duration t = step_time(input.step, i);
    const EditorGraph graph = graph_at(input.animation, t);
    if (j > moving_from) {
      CompiledGraph compiled = compile_graph(graph);
      seg.has_program = true;
      seg.sources = literal_sources(input.animation, graph, compiled.instructions);
      seg.instructions = std::move(compiled.instructions);
      seg.literals = collect_literals(graph);
    }
    segments.push_back(std::move(seg));
    i = j;
  }
  return segments;
}

// What one thread needs to move its walkers: the program of the current segment and the cells
// evaluated in the current step.
struct WalkerContext {
  std::optional<CheckedProgram> program;
  const Segment* loaded = nullptr;
  std::vector<CellMemo> memo;
};

// Moves a group of walkers through steps [first, end), one step for all of them at a time.
void simulate_walkers(const PrecomputeInput& input, const std::vector<Segment>& segments,
                      const std::vector<Walker*>& group, std::uint64_t first, std::uint64_t end,
                      WalkerContext& context) {
  if (group.empty()) return;
  std::uint64_t moving_from = UINT64_MAX;
  for (const Walker* w : group) moving_from = std::min(moving_from, w->start_step);
  first = std::max(first, moving_from);
  for (const Segment& seg : segments) {
    if (seg.end_step <= first || seg.first_step >= end || !seg.has_program) continue;
    if (context.loaded != &seg) {
      context.program.emplace(seg.instructions, seg.literals);
      context.loaded = &seg;
    }
    CheckedProgram& program = *context.program;
    std::vector<CellMemo>& memo = context.memo;
    const std::uint64_t last = std::min(seg.end_step, end);
    for (std::uint64_t i = std::max(seg.first_step, first); i < last; ++i) {
      const Duration t = step_time(input.step, i);
      const float ts = t.as_secs_f32();
      for (const LiteralSource& source : seg.sources) {
        program.literals()[source.slot] = source.value_at(t);
      }
      program.prepare(ts);
      memo.clear();
      for (Walker* w : group) {
        if (i < w->start_step) continue;
        // The cells of the walker's 3x3 neighbourhood, each evaluated only if the rule reads it
        // and no other walker on the same cell has read it in this step.
        const GridPosition cell = w->character.grid_position;
        const Vec2 centre = grid_centre(w->character, input.scale);
        auto read = [&](std::int32_t dx, std::int32_t dy) {
          for (const CellMemo& m : memo) {
            if (m.centre == cell && m.dx == dx && m.dy == dy) return m.byte;
          }
          const float x = static_cast<float>(dx) / input.scale + centre.x;
          const float y = static_cast<float>(-dy) / input.scale + centre.y;
          const std::uint8_t byte = brightness_byte(program.evaluate_prepared(x, y));
          memo.push_back({cell, dx, dy, byte});
          return byte;
        };
        const AutomatonStep result = automaton_step_reading(w->automaton, read);
        record_step(w->character, result, step_time(input.step, i - w->start_step), input.scale);
      }
    }
  }
}

// Splits the walkers into `count` groups of about equal work, keeping walkers that stand on one
// cell together so that they keep sharing their cells.
void group_walkers(std::vector<Walker>& walkers, std::vector<std::vector<Walker*>>& groups) {
  std::vector<std::vector<Walker*>> clusters;
  for (Walker& w : walkers) {
    auto same = std::find_if(clusters.begin(), clusters.end(), [&](const auto& c) {
      return c.front()->character.grid_position == w.character.grid_position;
    });
    if (same == clusters.end()) {
      clusters.push_back({&w});
    } else {
      same->push_back(&w);
    }
  }
  std::stable_sort(clusters.begin(), clusters.end(),
                   [](const auto& a, const auto& b) { return a.size() > b.size(); });
  for (auto& g : groups) g.clear();
  for (const auto& cluster : clusters) {
    auto lightest =
        std::min_element(groups.begin(), groups.end(),
                         [](const auto& a, const auto& b) { return a.size() < b.size(); });
    lightest->insert(lightest->end(), cluster.begin(), cluster.end());
  }
}

// Steps between two regroupings of the walkers over the threads.
constexpr std::uint64_t steps_per_round = 144;

// The walkers on `threads` threads (the calling one included), regrouped every round by where
// they stand. Which thread moves a walker does not change its result.
void simulate_in_parallel(const PrecomputeInput& input, const std::vector<Segment>& segments,
                          std::vector<Walker>& walkers, std::uint64_t count, std::size_t threads) {
  std::vector<std::vector<Walker*>> groups(threads);
  std::uint64_t round_first = 0;
  group_walkers(walkers, groups);
  auto next_round = [&]() noexcept {
    round_first += steps_per_round;
    group_walkers(walkers, groups);
  };
  std::barrier sync(static_cast<std::ptrdiff_t>(threads), next_round);
  auto work = [&](std::size_t me) {
    WalkerContext context;
    while (round_first < count) {
      simulate_walkers(input, segments, groups[me], round_first,
                       std::min(count, round_first + steps_per_round), context);
      sync.arrive_and_wait();
    }
  };
  std::vector<std::jthread> helpers;
  for (std::size_t g = 1; g < threads; ++g) helpers.emplace_back(work, g);
  work(0);
}

}  // namespace

std::vector<Walker> reset_walkers(const std::vector<Walker>& walkers) {
  std::vector<Walker> fresh;
  fresh.reserve(walkers.size());
  for (const Walker& w : walkers) {
    fresh.push_back(Walker{fresh_character(w.position), w.position, w.start_step,
                           AutomatonState{0, w.automaton.invert, w.automaton.threshold}});
  }
  return fresh;
}

Precomputation precompute_timeline(PrecomputeInput input, std::size_t threads) {
  const std::uint64_t count = step_count(input.total, input.step);
  Precomputation out;
  out.goals = initial_goals(input.animation);
  out.camera_path.reserve(count);

  // Where each walker stands until it starts, and where its records of this run begin.
  std::vector<Vec2> start_positions;
  std::vector<std::size_t> first_record;
  for (Walker& w : input.walkers) {
    start_positions.push_back(grid_centre(w.character, input.scale));
    first_record.push_back(w.character.steps.size());
    if (count > w.start_step) {
      w.character.steps.reserve(w.character.steps.size() + (count - w.start_step));
    }
  }
  const std::vector<Segment> segments = build_segments(input, count);

  const std::size_t used = std::min(threads, input.walkers.size());
  if (used <= 1) {
    std::vector<Walker*> all;
    for (Walker& w : input.walkers) all.push_back(&w);
    WalkerContext context;
    simulate_walkers(input, segments, all, 0, count, context);
  } else {
    simulate_in_parallel(input, segments, input.walkers, count, used);
  }

  // Goals and camera from the positions after each step, in walker order.
  CameraAndGoals follow(input, out.goals, out.camera_path);
  for (std::uint64_t i = 0; i < count; ++i) {
    const Duration t = step_time(input.step, i);
    for (std::size_t w = 0; w < input.walkers.size(); ++w) {
      const Walker& walker = input.walkers[w];
      follow.add_walker(
          i >= walker.start_step
              ? walker.character.steps[first_record[w] + (i - walker.start_step)].position
              : start_positions[w],
          t);
    }
    follow.finish_step(i, input.walkers.size());
  }
  out.walkers = std::move(input.walkers);
  return out;
}

}  // namespace glint
