#include "simulation/precomputation.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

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

// The node and the field of the script that own a literal slot.
struct SlotOwner {
  NodeIndex node = 0;
  std::uint32_t field = 0;
};

// A run of consecutive steps over which the visible nodes and links, and so the program, stay
// the same. Only runs in which some walker moves carry a program.
struct Segment {
  std::uint64_t first_step = 0;
  std::uint64_t end_step = 0;
  bool has_program = false;
  std::vector<Instruction> instructions;
  std::vector<float> literals;    // the literal list at the segment's first step
  std::vector<SlotOwner> owners;  // by slot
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

// The cells around one walker's cell evaluated in the current step: walkers on the same cell
// read the same points. Cell (dx, dy) of the 3x3 neighbourhood is entry (dx + 1) + 3 (dy + 1).
struct CellReads {
  GridPosition centre;
  std::uint16_t known = 0;  // one bit per entry
  std::array<std::uint8_t, 9> bytes{};
};

std::uint64_t first_moving_step(const std::vector<Walker>& walkers) {
  std::uint64_t first = UINT64_MAX;
  for (const Walker& w : walkers) first = std::min(first, w.start_step);
  return first;
}

// Splits the steps into runs of one visible set, checks that every run can be built (the output
// node visible, the visible links acyclic) and compiles the runs in which a walker moves, the
// runs shared out over `threads` threads. A run that cannot be built aborts as graph_at does,
// the earliest first.
std::vector<Segment> build_segments(const PrecomputeInput& input, std::uint64_t count,
                                    std::size_t threads) {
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
  auto build = [&](std::size_t first) {
    for (std::size_t s = first; s < segments.size(); s += threads) {
      Segment& seg = segments[s];
      Result<EditorGraph, GraphError> graph =
          try_graph_at(input.animation, step_time(input.step, seg.first_step));
      if (!graph) {
        unusable[s] = 1;
        continue;
      }
      if (!seg.has_program) continue;
      seg.instructions = compile_instructions(*graph);
      seg.literals = collect_literals(*graph);
      seg.owners = slot_owners(*graph);
      seg.sources = literal_sources(input.animation, seg);
    }
  };
  threads = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(segments.size(), 1));
  {
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(build, t);
    build(0);
  }
  for (std::size_t s = 0; s < segments.size(); ++s) {
    if (unusable[s] != 0)
      (void)graph_at(input.animation, step_time(input.step, segments[s].first_step));
  }
  return segments;
}

// One automaton step in a byte, as a run keeps it for the next one: from a walker's moves its
// records and state at any step are made again by record_step alone.
using Moves = std::vector<std::uint8_t>;

std::uint8_t move_byte(const AutomatonStep& s) {
  return static_cast<std::uint8_t>((s.dx + 1) | (s.dy + 1) << 2 | static_cast<int>(s.kind) << 4 |
                                   s.faces_positive_x << 7);
}

AutomatonStep step_of(std::uint8_t m) {
  return AutomatonStep{(m & 3) - 1, (m >> 2 & 3) - 1, static_cast<StepKind>(m >> 4 & 7),
                       (m >> 7) != 0};
}

// What one thread needs to move its walkers: the program of the current segment and the cells
// evaluated in the current step.
struct WalkerContext {
  std::optional<CheckedProgram> program;
  const Segment* loaded = nullptr;
  std::vector<CellReads> memo;
};

// Moves a group of walkers through steps [first, end), one step for all of them at a time, and
// appends each step they take to their moves.
void simulate_walkers(const PrecomputeInput& input, const std::vector<Segment>& segments,
                      std::span<Walker* const> group, std::span<Moves* const> moves,
                      std::uint64_t first, std::uint64_t end, WalkerContext& context) {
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
    std::vector<CellReads>& memo = context.memo;
    const std::uint64_t last = std::min(seg.end_step, end);
    for (std::uint64_t i = std::max(seg.first_step, first); i < last; ++i) {
      const Duration t = step_time(input.step, i);
      const float ts = t.as_secs_f32();
      for (const LiteralSource& source : seg.sources) {
        program.literals()[source.slot] = source.value_at(t);
      }
      program.prepare(ts);
      memo.clear();
      for (std::size_t g = 0; g < group.size(); ++g) {
        Walker* w = group[g];
        if (i < w->start_step) continue;
        // The cells of the walker's 3x3 neighbourhood, each evaluated only if the rule reads it
        // and no other walker on the same cell has read it in this step.
        const GridPosition cell = w->character.grid_position;
        auto here = std::find_if(memo.begin(), memo.end(),
                                 [&](const CellReads& r) { return r.centre == cell; });
        if (here == memo.end()) here = memo.insert(memo.end(), CellReads{cell, 0, {}});
        CellReads& reads = *here;
        const Vec2 centre = grid_centre(w->character, input.scale);
        auto x_of = [&](std::int32_t dx) {
          return static_cast<float>(dx) / input.scale + centre.x;
        };
        auto y_of = [&](std::int32_t dy) {
          return static_cast<float>(-dy) / input.scale + centre.y;
        };
        auto entry = [](std::int32_t dx, std::int32_t dy) {
          return static_cast<std::size_t>((dx + 1) + 3 * (dy + 1));
        };
        // The rule reads its own cell and the one below first, and but for a fall the one ahead:
        // those are evaluated side by side.
        const std::int32_t forward = w->automaton.facing == 0 ? 1 : -1;
        std::array<float, 3> xs{}, ys{}, values{};
        std::array<std::size_t, 3> opening{};
        std::size_t n = 0;
        for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{forward, 0}}) {
          const std::size_t e = entry(dx, dy);
          if (reads.known >> e & 1) continue;
          opening[n] = e;
          xs[n] = x_of(dx);
          ys[n] = y_of(dy);
          ++n;
        }
        if (n > 0) {
          program.evaluate_prepared(std::span(xs).first(n), std::span(ys).first(n),
                                    std::span(values).first(n));
          for (std::size_t p = 0; p < n; ++p) {
            reads.bytes[opening[p]] = brightness_byte(values[p]);
            reads.known |= static_cast<std::uint16_t>(1u << opening[p]);
          }
        }
        auto read = [&](std::int32_t dx, std::int32_t dy) {
          const std::size_t e = entry(dx, dy);
          if (!(reads.known >> e & 1)) {
            reads.bytes[e] = brightness_byte(program.evaluate_prepared(x_of(dx), y_of(dy)));
            reads.known |= static_cast<std::uint16_t>(1u << e);
          }
          return reads.bytes[e];
        };
        const AutomatonStep result = automaton_step_reading(w->automaton, read);
        record_step(w->character, result, step_time(input.step, i - w->start_step), input.scale);
        moves[g]->push_back(move_byte(result));
      }
    }
  }
}

// Steps a thread moves a group of walkers before it lets go of them.
constexpr std::uint64_t steps_per_turn = 144;

// The walkers over steps [from, count) on `threads` threads (the calling one included). No
// thread waits for another while there is a walker to move: each takes the free walker furthest
// behind, together with the free walkers on its cell at the same step (they share their cells'
// evaluations), moves them for a turn and lets them go. Each walker's steps depend on nothing but
// its own state and the script, so which thread moves it does not change its result.
void simulate_in_parallel(const PrecomputeInput& input, const std::vector<Segment>& segments,
                          std::vector<Walker>& walkers, std::vector<Moves>& moves,
                          std::uint64_t from, std::uint64_t count, std::size_t threads) {
  struct Progress {
    std::uint64_t next = 0;  // the first step not yet simulated
    bool busy = false;
  };
  std::vector<Progress> progress(walkers.size(), Progress{from, false});
  std::mutex mutex;
  std::condition_variable released;

  auto work = [&] {
    WalkerContext context;
    std::vector<std::size_t> taken;
    std::vector<Walker> local;  // the taken walkers, moved here away from their neighbours
    std::vector<Walker*> group;
    std::vector<Moves*> their_moves;
    std::unique_lock lock(mutex);
    while (true) {
      std::optional<std::size_t> pick;
      bool unfinished = false;
      for (std::size_t w = 0; w < walkers.size(); ++w) {
        if (progress[w].next >= count) continue;
        unfinished = true;
        if (!progress[w].busy && (!pick || progress[w].next < progress[*pick].next)) pick = w;
      }
      if (!unfinished) break;
      if (!pick) {
        released.wait(lock);
        continue;
      }
      const std::uint64_t first = progress[*pick].next;
      const GridPosition cell = walkers[*pick].character.grid_position;
      taken.clear();
      for (std::size_t w = 0; w < walkers.size(); ++w) {
        if (!progress[w].busy && progress[w].next == first &&
            walkers[w].character.grid_position == cell) {
          taken.push_back(w);
          progress[w].busy = true;
        }
      }
      lock.unlock();

      const std::uint64_t end = std::min(count, (first / steps_per_turn + 1) * steps_per_turn);
      local.clear();
      group.clear();
      their_moves.clear();
      for (std::size_t w : taken) local.push_back(std::move(walkers[w]));
      for (std::size_t g = 0; g < taken.size(); ++g) {
        group.push_back(&local[g]);
        their_moves.push_back(&moves[taken[g]]);
      }
      simulate_walkers(input, segments, group, their_moves, first, end, context);
      for (std::size_t g = 0; g < taken.size(); ++g) walkers[taken[g]] = std::move(local[g]);

      lock.lock();
      for (std::size_t w : taken) progress[w] = Progress{end, false};
      released.notify_all();
    }
  };
  std::vector<std::jthread> helpers;
  for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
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

// What a finished run keeps for the next one.
class PrecomputeHistory {
 public:
  PrecomputeInput input;  // the walkers as they started, the script and the settings
  std::vector<Segment> segments;
  std::vector<Moves> moves;                // per walker, every step it took
  std::vector<std::uint8_t> final_facing;  // per walker, after its last step
  std::uint64_t first_simulated = 0;
};

namespace {

// The first step of `input` at which a walker would read anything else than in the earlier run:
// its own state (the walkers, the step, the scale and the track length), the program or one of
// the literal values the program reads. `count` when the walkers read the same at every step.
std::uint64_t first_difference(const PrecomputeHistory& earlier, const PrecomputeInput& input,
                               const std::vector<Segment>& segments, std::uint64_t count) {
  const PrecomputeInput& before = earlier.input;
  if (before.step != input.step || !same_bits(before.scale, input.scale) ||
      step_count(before.total, before.step) != count || before.walkers != input.walkers) {
    return 0;
  }
  const std::uint64_t moving_from = first_moving_step(input.walkers);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> literal_pairs;  // (old slot, new slot)
  auto old_seg = earlier.segments.begin();
  for (const Segment& seg : segments) {
    if (!seg.has_program) continue;
    for (; old_seg != earlier.segments.end() && old_seg->first_step < seg.end_step; ++old_seg) {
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

ResumablePrecomputation run_precomputation(PrecomputeInput input, const PrecomputeHistory* earlier,
                                           std::size_t threads, bool keep_history) {
  const std::uint64_t count = step_count(input.total, input.step);
  Precomputation out;
  out.goals = initial_goals(input.animation);
  out.camera_path.reserve(count);
  std::vector<Walker> started_as = keep_history ? input.walkers : std::vector<Walker>{};

  // Where each walker stands until it starts, and where its records of this run begin.
  std::vector<Vec2> start_positions;
  std::vector<std::size_t> first_record;
  for (Walker& w : input.walkers) {
    start_positions.push_back(grid_centre(w.character, input.scale));
    first_record.push_back(w.character.steps.size());
  }
  std::vector<Segment> segments = build_segments(input, count, threads);

  // The step to simulate from: the first one at which the walkers read anything else than in
  // the earlier run. Before it they take the same steps, made again from that run's moves.
  std::uint64_t from = 0;
  if (earlier != nullptr) {
    const std::uint64_t differs = first_difference(*earlier, input, segments, count);
    from = differs >= count ? count : differs <= first_moving_step(input.walkers) ? 0 : differs;
  }
  std::vector<Moves> moves(input.walkers.size());
  for (std::size_t w = 0; w < input.walkers.size(); ++w) {
    Walker& walker = input.walkers[w];
    if (count <= walker.start_step) continue;
    walker.character.steps.reserve(walker.character.steps.size() + (count - walker.start_step));
    moves[w].reserve(count - walker.start_step);
  }
  const std::size_t used = std::min(threads, input.walkers.size());
  if (from > 0) {
    auto replay = [&](std::size_t w) {
      Walker& walker = input.walkers[w];
      if (from <= walker.start_step) return;
      const Moves& done = earlier->moves[w];
      const std::uint64_t taken = from - walker.start_step;
      moves[w].assign(done.begin(), done.begin() + static_cast<std::ptrdiff_t>(taken));
      for (std::uint64_t j = 0; j < taken; ++j) {
        record_step(walker.character, step_of(done[j]), step_time(input.step, j), input.scale);
      }
      // The facing the earlier run had on entry to the next step, or at its end.
      walker.automaton.facing =
          from < count ? (step_of(done[taken]).faces_positive_x ? 0 : 1) : earlier->final_facing[w];
    };
    // Each walker on its own: thread t replays walkers t, t + used, ...
    auto replay_share = [&](std::size_t t) {
      for (std::size_t w = t; w < input.walkers.size(); w += std::max<std::size_t>(used, 1)) {
        replay(w);
      }
    };
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < used; ++t) helpers.emplace_back(replay_share, t);
    replay_share(0);
  }

  if (from < count) {
    if (used <= 1) {
      std::vector<Walker*> all;
      std::vector<Moves*> all_moves;
      for (std::size_t w = 0; w < input.walkers.size(); ++w) {
        all.push_back(&input.walkers[w]);
        all_moves.push_back(&moves[w]);
      }
      WalkerContext context;
      simulate_walkers(input, segments, all, all_moves, from, count, context);
    } else {
      simulate_in_parallel(input, segments, input.walkers, moves, from, count, used);
    }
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

  ResumablePrecomputation result;
  if (keep_history) {
    auto history = std::make_shared<PrecomputeHistory>();
    for (Segment& seg : segments) seg.sources.clear();  // they point into this run's script
    history->segments = std::move(segments);
    history->moves = std::move(moves);
    for (const Walker& w : input.walkers) history->final_facing.push_back(w.automaton.facing);
    history->first_simulated = from;
    out.walkers = std::move(input.walkers);
    history->input = std::move(input);
    history->input.walkers = std::move(started_as);
    result.history = std::move(history);
  } else {
    out.walkers = std::move(input.walkers);
  }
  result.result = std::move(out);
  return result;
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
  return run_precomputation(std::move(input), nullptr, threads, false).result;
}

ResumablePrecomputation precompute_timeline_resuming(
    PrecomputeInput input, std::shared_ptr<const PrecomputeHistory> earlier, std::size_t threads) {
  return run_precomputation(std::move(input), earlier.get(), threads, true);
}

std::uint64_t first_simulated_step(const PrecomputeHistory& history) {
  return history.first_simulated;
}

}  // namespace glint
