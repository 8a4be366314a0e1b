#include "simulation/segments.hpp"

#include <algorithm>
#include <bit>

#include "nodes/graph/graph_compiler.hpp"
#include "nodes/script/graph_at.hpp"
#include "simulation/camera_and_goals.hpp"

namespace glint::simulation {

namespace {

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

// Slot -> (node, field) over the live nodes of the graph, in slot order.
std::vector<SlotOwner> slot_owners(const EditorGraph& graph) {
  std::vector<SlotOwner> owners;
  const auto& g = graph.graph.graph();
  for (NodeIndex n = 0; n < g.node_bound(); ++n) {
    if (const EditorNode* node = g.node_weight(n)) {
      for (std::uint32_t s = 0; s < node->sockets.size(); ++s) owners.push_back({n, s});
    }
  }
  return owners;
}

const Timeline<float>& owner_timeline(const AnimatedGraph& animation, SlotOwner owner) {
  return animation.source.node_weight(owner.node)->fields.at(owner.field);
}

// The literal slots the program reads, ascending, each once.
std::vector<std::uint32_t> slots_read(const std::vector<Instruction>& instructions) {
  std::vector<std::uint32_t> slots;
  for (const Instruction& ins : instructions) {
    for (const Operand& op : ins.operands) {
      if (op.kind == Operand::Kind::Literal) slots.push_back(op.index);
    }
  }
  std::sort(slots.begin(), slots.end());
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
  return slots;
}

// The literal slots the program reads whose values change over time.
std::vector<LiteralSource> literal_sources(const AnimatedGraph& animation, const Segment& seg) {
  std::vector<LiteralSource> sources;
  for (std::uint32_t slot : slots_read(seg.instructions)) {
    const Timeline<float>& timeline = owner_timeline(animation, seg.owners.at(slot));
    if (timeline.tree.size() < 2) continue;  // one value at every time
    sources.push_back(LiteralSource{slot, &timeline,
                                    time_of(timeline.tree.begin()->first).as_nanos(),
                                    time_of(timeline.tree.rbegin()->first).as_nanos(),
                                    timeline.tree.begin()->second, timeline.tree.rbegin()->second});
  }
  return sources;
}

// Whether the editor graphs of two scripts at tick k have the same nodes (index, kind and socket
// count) and links (index, ends and socket): then they compile to the same instructions with the
// same literal slots, and one can be built where the other can.
bool same_visible_graph(const AnimatedGraph& a, const AnimatedGraph& b, Keyframe k) {
  if (a.output != b.output) return false;
  const auto& ga = a.source.graph();
  const auto& gb = b.source.graph();
  auto node_at = [k](const auto& g, NodeIndex n) -> const AnimatedNode* {
    if (n >= g.node_bound()) return nullptr;
    const AnimatedNode* node = g.node_weight(n);
    return node != nullptr && node->visible.contains(k) ? node : nullptr;
  };
  for (NodeIndex n = 0; n < std::max(ga.node_bound(), gb.node_bound()); ++n) {
    const AnimatedNode* x = node_at(ga, n);
    const AnimatedNode* y = node_at(gb, n);
    if ((x == nullptr) != (y == nullptr)) return false;
    if (x != nullptr && (x->function != y->function || x->fields.size() != y->fields.size())) {
      return false;
    }
  }
  auto link_at = [&](const auto& g,
                     LinkIndex l) -> const StableGraph<AnimatedNode, AnimatedLink>::Link* {
    if (l >= g.link_bound()) return nullptr;
    const auto* link = g.link(l);
    if (link == nullptr || !link->weight.visible.contains(k)) return nullptr;
    return node_at(g, link->source) != nullptr && node_at(g, link->target) != nullptr ? link
                                                                                      : nullptr;
  };
  for (LinkIndex l = 0; l < std::max(ga.link_bound(), gb.link_bound()); ++l) {
    const auto* x = link_at(ga, l);
    const auto* y = link_at(gb, l);
    if ((x == nullptr) != (y == nullptr)) return false;
    if (x != nullptr && (x->source != y->source || x->target != y->target ||
                         x->weight.field_index != y->weight.field_index)) {
      return false;
    }
  }
  return true;
}

// The literal list of a run's first step, from the slots' owners.
std::vector<float> literals_at(const AnimatedGraph& animation, const std::vector<SlotOwner>& owners,
                               Duration t) {
  std::vector<float> literals;
  literals.reserve(owners.size());
  for (const SlotOwner& owner : owners) {
    literals.push_back(owner_timeline(animation, owner).value_at(t));
  }
  return literals;
}

bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool same_bits(const Timeline<float>& a, const Timeline<float>& b) {
  return std::equal(a.tree.begin(), a.tree.end(), b.tree.begin(), b.tree.end(),
                    [](const auto& x, const auto& y) {
                      return x.first == y.first && same_bits(x.second, y.second);
                    });
}

}  // namespace

std::uint64_t first_moving_step(const std::vector<Walker>& walkers) {
  std::uint64_t first = UINT64_MAX;
  for (const Walker& w : walkers) first = std::min(first, w.start_step);
  return first;
}

std::vector<Segment> build_segments(const PrecomputeInput& input, std::uint64_t count, Crew& crew,
                                    const EarlierRuns* earlier) {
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
    seg.has_program = j > moving_from;
    segments.push_back(std::move(seg));
    i = j;
  }

  std::vector<std::uint8_t> unusable(segments.size(), 0);  // one byte each: written by many threads
  // The later segments first: the graph grows over the track, and so does the cost of a segment.
  auto build = [&](std::size_t item, std::size_t) {
    const std::size_t s = segments.size() - 1 - item;
    Segment& seg = segments[s];
    const Duration t = step_time(input.step, seg.first_step);
    if (earlier != nullptr) {
      // The earlier run's segment over the same step, if its graph is this one's.
      const auto& before = earlier->segments;
      auto over = std::upper_bound(
          before.begin(), before.end(), seg.first_step,
          [](std::uint64_t step, const Segment& b) { return step < b.first_step; });
      if (over != before.begin() && (--over)->end_step > seg.first_step &&
          over->has_program == seg.has_program &&
          same_visible_graph(earlier->script, input.animation, tick_of(t))) {
        seg.instructions = over->instructions;
        seg.owners = over->owners;
        seg.literals = literals_at(input.animation, seg.owners, t);
        seg.sources = literal_sources(input.animation, seg);
        return;
      }
    }
    Result<EditorGraph, GraphError> graph = try_graph_at(input.animation, t);
    if (!graph) {
      unusable[s] = 1;
      return;
    }
    if (!seg.has_program) return;
    seg.instructions = compile_instructions(*graph);
    seg.literals = collect_literals(*graph);
    seg.owners = slot_owners(*graph);
    seg.sources = literal_sources(input.animation, seg);
  };
  crew.share(segments.size(), build);
  // A crew that was stopped has left segments unbuilt: the run ends without them.
  if (crew.stop_requested()) return segments;
  for (std::size_t s = 0; s < segments.size(); ++s) {
    if (unusable[s] != 0) {
      (void)graph_at(input.animation, step_time(input.step, segments[s].first_step));
    }
  }
  return segments;
}

std::uint64_t first_difference(const PrecomputeInput& before,
                               const std::vector<Segment>& before_segments,
                               const PrecomputeInput& input, const std::vector<Segment>& segments,
                               std::uint64_t count) {
  if (before.step != input.step || !same_bits(before.scale, input.scale) ||
      step_count(before.total, before.step) != count || before.walkers != input.walkers) {
    return 0;
  }
  const std::uint64_t moving_from = first_moving_step(input.walkers);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> literal_pairs;  // (old slot, new slot)
  auto old_seg = before_segments.begin();
  for (const Segment& seg : segments) {
    if (!seg.has_program) continue;
    for (; old_seg != before_segments.end() && old_seg->first_step < seg.end_step; ++old_seg) {
      const std::uint64_t a = std::max({seg.first_step, old_seg->first_step, moving_from});
      const std::uint64_t b = std::min(seg.end_step, old_seg->end_step);
      if (a < b) {
        // Both programs compute the same when they have the same instructions and each literal
        // operand has the same value at every step, whatever slot it is numbered in.
        if (!old_seg->has_program || old_seg->instructions.size() != seg.instructions.size()) {
          return a;
        }
        literal_pairs.clear();
        for (std::size_t k = 0; k < seg.instructions.size(); ++k) {
          const Instruction& x = old_seg->instructions[k];
          const Instruction& y = seg.instructions[k];
          if (x.function != y.function || x.operands.size() != y.operands.size()) return a;
          for (std::size_t o = 0; o < x.operands.size(); ++o) {
            const Operand& p = x.operands[o];
            const Operand& q = y.operands[o];
            if (p.kind != q.kind) return a;
            if (p.kind == Operand::Kind::Value) {
              if (p.index != q.index) return a;
            } else {
              literal_pairs.emplace_back(p.index, q.index);
            }
          }
        }
        std::sort(literal_pairs.begin(), literal_pairs.end());
        literal_pairs.erase(std::unique(literal_pairs.begin(), literal_pairs.end()),
                            literal_pairs.end());
        std::uint64_t differs = b;
        for (const auto& [p, q] : literal_pairs) {
          const Timeline<float>& was = owner_timeline(before.animation, old_seg->owners.at(p));
          const Timeline<float>& is = owner_timeline(input.animation, seg.owners.at(q));
          if (same_bits(was, is)) continue;
          for (std::uint64_t i = a; i < differs; ++i) {
            const Duration t = step_time(input.step, i);
            if (!same_bits(was.value_at(t), is.value_at(t))) {
              differs = i;
              break;
            }
          }
        }
        if (differs < b) return differs;
      }
      if (old_seg->end_step >= seg.end_step) break;
    }
  }
  return count;
}

}  // namespace glint::simulation
