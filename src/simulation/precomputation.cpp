#include "simulation/precomputation.hpp"

#include <algorithm>
#include <array>
#include <barrier>
#include <bit>
#include <condition_variable>
#include <functional>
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

// The threads of one precomputation, started once and given one piece of work after another:
// run(work) calls work(t) on thread t for every t below size() (the calling thread is thread 0)
// and returns when all have returned.
class Crew {
 public:
  explicit Crew(std::size_t size) : size_(std::max<std::size_t>(size, 1)), sync_(size_) {
    for (std::size_t t = 1; t < size_; ++t) {
      helpers_.emplace_back([this, t] {
        while (true) {
          sync_.arrive_and_wait();  // work is there, or the crew is done
          if (done_) return;
          (*work_)(t);
          sync_.arrive_and_wait();
        }
      });
    }
  }
  ~Crew() {
    done_ = true;
    if (size_ > 1) sync_.arrive_and_wait();
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  std::size_t size() const { return size_; }

  template <class Work>
  void run(Work&& work) {
    std::function<void(std::size_t)> job = std::ref(work);
    work_ = &job;
    if (size_ > 1) sync_.arrive_and_wait();
    work(0);
    if (size_ > 1) sync_.arrive_and_wait();
    work_ = nullptr;
  }

 private:
  std::size_t size_;
  std::barrier<> sync_;
  std::function<void(std::size_t)>* work_ = nullptr;
  bool done_ = false;
  std::vector<std::jthread> helpers_;  // last: joined before the barrier goes
};

// Splits the steps into runs of one visible set, checks that every run can be built (the output
// node visible, the visible links acyclic) and compiles the runs in which a walker moves, the
// runs shared out over the crew. A run that cannot be built aborts as graph_at does,
// the earliest first.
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

// A finished run's script and runs, whose programs a later run takes where its graph is the same.
struct EarlierRuns {
  const AnimatedGraph& script;
  const std::vector<Segment>& segments;
};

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
  auto build = [&](std::size_t first) {
    for (std::size_t s = first; s < segments.size(); s += crew.size()) {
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
          continue;
        }
      }
      Result<EditorGraph, GraphError> graph = try_graph_at(input.animation, t);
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
  crew.run(build);
  for (std::size_t s = 0; s < segments.size(); ++s) {
    if (unusable[s] != 0) {
      (void)graph_at(input.animation, step_time(input.step, segments[s].first_step));
    }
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
        // The column of each point evaluated side by side, while its values are kept: a later
        // cell in that column needs only the instructions that read y.
        std::array<std::int32_t, 3> column{};
        std::size_t n = 0;
        for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{forward, 0}}) {
          const std::size_t e = entry(dx, dy);
          if (reads.known >> e & 1) continue;
          opening[n] = e;
          column[n] = dx;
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
        std::size_t kept = n;
        auto read = [&](std::int32_t dx, std::int32_t dy) {
          const std::size_t e = entry(dx, dy);
          if (!(reads.known >> e & 1)) {
            const auto same = std::find(column.begin(), column.begin() + kept, dx);
            const float value = same != column.begin() + kept
                                    ? program.evaluate_prepared_at_x_of(
                                          static_cast<std::size_t>(same - column.begin()), y_of(dy))
                                    : program.evaluate_prepared(x_of(dx), y_of(dy));
            if (same == column.begin() + kept && kept > 0) column[0] = 2;  // it took point 0
            reads.bytes[e] = brightness_byte(value);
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

// Steps after which a thread looks whether the walkers it moves have parted.
constexpr std::uint64_t steps_per_turn = 144;

// The walkers over steps [from, count) on the first `threads` threads of the crew. Walkers
// on one cell move together on one thread, sharing their cells' evaluations; the walkers a thread
// takes stay with it to the end of the track, but at the end of every turn those that have parted
// from the first of them are handed to a thread that has nothing to do. So the threads wait for
// each other only when walkers part. Each walker's steps depend on nothing but its own state and
// the script, so which thread moves it does not change its result.
void simulate_in_parallel(const PrecomputeInput& input, const std::vector<Segment>& segments,
                          std::vector<Walker>& walkers, std::vector<Moves>& moves,
                          std::uint64_t from, std::uint64_t count, Crew& crew,
                          std::size_t threads) {
  // Walkers on one cell at step `next`, waiting for a thread.
  struct Group {
    std::vector<std::size_t> walkers;
    std::uint64_t next = 0;
  };
  auto by_cell = [&](const std::vector<std::size_t>& ws, std::uint64_t next) {
    std::vector<Group> groups;
    for (std::size_t w : ws) {
      auto same = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
        return walkers[g.walkers.front()].character.grid_position ==
               walkers[w].character.grid_position;
      });
      if (same == groups.end()) {
        groups.push_back({{w}, next});
      } else {
        same->walkers.push_back(w);
      }
    }
    return groups;
  };
  std::vector<std::size_t> all(walkers.size());
  for (std::size_t w = 0; w < all.size(); ++w) all[w] = w;
  std::vector<Group> waiting = by_cell(all, from);
  std::size_t moving = 0;  // threads moving a group
  std::mutex mutex;
  std::condition_variable handed_out;

  auto work = [&](std::size_t thread) {
    if (thread >= threads) return;
    WalkerContext context;
    // The group's walkers and moves, moved here away from their neighbours while this thread
    // moves them, and put back before any of them is handed on.
    std::vector<Walker> local;
    std::vector<Moves> local_moves;
    std::vector<Walker*> group;
    std::vector<Moves*> group_moves;
    std::unique_lock lock(mutex);
    while (true) {
      if (waiting.empty()) {
        if (moving == 0) break;
        handed_out.wait(lock);
        continue;
      }
      Group mine = std::move(waiting.back());
      waiting.pop_back();
      ++moving;
      lock.unlock();

      auto take = [&] {
        local.clear();
        local_moves.clear();
        for (std::size_t w : mine.walkers) {
          local.push_back(std::move(walkers[w]));
          local_moves.push_back(std::move(moves[w]));
        }
        group.clear();
        group_moves.clear();
        for (std::size_t g = 0; g < local.size(); ++g) {
          group.push_back(&local[g]);
          group_moves.push_back(&local_moves[g]);
        }
      };
      auto put_back = [&] {
        for (std::size_t g = 0; g < local.size(); ++g) {
          walkers[mine.walkers[g]] = std::move(local[g]);
          moves[mine.walkers[g]] = std::move(local_moves[g]);
        }
      };
      take();
      while (mine.next < count) {
        const std::uint64_t end =
            std::min(count, (mine.next / steps_per_turn + 1) * steps_per_turn);
        simulate_walkers(input, segments, group, group_moves, mine.next, end, context);
        mine.next = end;
        const GridPosition cell = local.front().character.grid_position;
        if (mine.next >= count || std::all_of(local.begin(), local.end(), [&](const Walker& w) {
              return w.character.grid_position == cell;
            })) {
          continue;
        }
        // Keep the first walker's cell; the others go to threads with nothing to do.
        put_back();
        std::vector<Group> parted = by_cell(mine.walkers, mine.next);
        mine = std::move(parted.front());
        lock.lock();
        for (std::size_t g = 1; g < parted.size(); ++g) waiting.push_back(std::move(parted[g]));
        lock.unlock();
        handed_out.notify_all();
        take();
      }
      put_back();

      lock.lock();
      --moving;
      if (moving == 0 && waiting.empty()) handed_out.notify_all();
    }
  };
  crew.run(work);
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
  Crew crew(threads);
  std::optional<EarlierRuns> earlier_runs;
  if (earlier != nullptr)
    earlier_runs.emplace(EarlierRuns{earlier->input.animation, earlier->segments});
  std::vector<Segment> segments =
      build_segments(input, count, crew, earlier_runs ? &*earlier_runs : nullptr);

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
    // Each walker on its own: thread t replays walkers t, t + crew size, ...
    crew.run([&](std::size_t t) {
      for (std::size_t w = t; w < input.walkers.size(); w += crew.size()) replay(w);
    });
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
      simulate_in_parallel(input, segments, input.walkers, moves, from, count, crew, used);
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
