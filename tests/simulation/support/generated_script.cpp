#include "simulation/support/generated_script.hpp"

#include <array>

#include "nodes/graph/elements/node_kinds.hpp"

namespace glint {

namespace {

// SplitMix64: small, fast and the same on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
  float uniform(float lo, float hi) {
    const float u = static_cast<float>(next() >> 40) / 16777216.0f;
    return lo + (hi - lo) * u;
  }
  bool chance(std::uint32_t percent) { return below(100) < percent; }

 private:
  std::uint64_t state_;
};

Timeline<float> keyed(Random& rng, float lo, float hi, std::uint32_t first_tick,
                      std::uint32_t last_tick, std::uint32_t keys) {
  Timeline<float> t;
  t.tree[Keyframe{first_tick}] = rng.uniform(lo, hi);
  for (std::uint32_t k = 1; k < keys; ++k) {
    t.tree[Keyframe{first_tick + rng.below(last_tick - first_tick + 1)}] = rng.uniform(lo, hi);
  }
  return t;
}

Timeline<float> constant(std::uint32_t tick, float value) {
  Timeline<float> t;
  t.tree[Keyframe{tick}] = value;
  return t;
}

struct Builder {
  AnimatedGraph script;
  Random rng;

  NodeIndex node(ShaderFunction f, Interval visible) {
    AnimatedNode n;
    n.function = f;
    n.visible = visible;
    n.movements.tree[visible.start] = Vec2{rng.uniform(-20.0f, 20.0f), rng.uniform(-20.0f, 20.0f)};
    for (const InputSocket& s : input_sockets(f))
      n.fields.push_back(constant(visible.start.tick, s.literal));
    return script.source.add_node(std::move(n));
  }
  void link(NodeIndex from, NodeIndex to, std::uint64_t socket, Interval visible) {
    script.source.try_add_link(from, to, AnimatedLink{visible, socket});
  }
  Timeline<float>& field(NodeIndex n, std::size_t socket) {
    return script.source.node_weight(n)->fields[socket];
  }
};

constexpr Interval always = Interval::infinite(Keyframe{0});

}  // namespace

AnimatedGraph generated_script(std::uint64_t seed) {
  Builder b{{}, Random(seed)};
  Random& rng = b.rng;
  using F = ShaderFunction;

  // The ground: solid where y <= 0.5 + amplitude * sin(frequency * x + phase), with amplitude,
  // frequency and height keyed over time.
  const NodeIndex output = b.node(F::Output, always);
  b.script.output = output;
  const NodeIndex x = b.node(F::InputX, always);
  const NodeIndex y = b.node(F::InputY, always);
  const NodeIndex scaled_x = b.node(F::Multiply, always);
  b.link(x, scaled_x, 0, always);
  b.field(scaled_x, 1) = keyed(rng, 6.0f, 14.0f, 0, 180, 6);
  const NodeIndex phase = b.node(F::Add, always);
  b.link(scaled_x, phase, 0, always);
  b.field(phase, 1) = keyed(rng, 0.0f, 6.0f, 20, 170, 5);
  const NodeIndex wave = b.node(F::Sin, always);
  b.link(phase, wave, 0, always);
  const NodeIndex amplitude = b.node(F::Multiply, always);
  b.link(wave, amplitude, 0, always);
  b.field(amplitude, 1) = keyed(rng, 0.02f, 0.12f, 0, 160, 4);
  const NodeIndex height = b.node(F::Add, always);
  b.link(amplitude, height, 0, always);
  b.field(height, 1) = keyed(rng, 0.45f, 0.6f, 10, 150, 5);
  const NodeIndex ground = b.node(F::Step, always);
  b.link(height, ground, 0, always);
  b.link(y, ground, 1, always);
  const NodeIndex picture = b.node(F::Add, always);
  b.link(ground, picture, 0, always);
  b.link(picture, output, 0, always);

  // Speckles: a random web of nodes over x, y and each other, thresholded and added faintly, so
  // that the walkers with low thresholds see more obstacles than the others.
  std::vector<NodeIndex> pool{x, y, scaled_x, wave, height};
  // Nodes whose value nothing reads yet; they are preferred as sources so that almost every node
  // ends up feeding the output.
  std::vector<NodeIndex> unread;
  // Node kinds in about the proportions of the production's own script.
  struct Weighted {
    F kind;
    std::uint32_t weight;
  };
  constexpr std::array<Weighted, 13> kinds{{{F::Multiply, 52},
                                            {F::Step, 51},
                                            {F::Add, 42},
                                            {F::InputX, 6},
                                            {F::InputY, 5},
                                            {F::Subtract, 5},
                                            {F::Abs, 3},
                                            {F::Modulo, 3},
                                            {F::Sin, 2},
                                            {F::Divide, 1},
                                            {F::Atan2, 1},
                                            {F::Sqrt, 1},
                                            {F::Cube, 1}}};
  auto pick_kind = [&]() {
    std::uint32_t total = 0;
    for (const Weighted& k : kinds) total += k.weight;
    std::uint32_t roll = rng.below(total);
    for (const Weighted& k : kinds) {
      if (roll < k.weight) return k.kind;
      roll -= k.weight;
    }
    return F::Add;
  };
  // Only a reader that is there all the time takes a node off the unread list, so that nodes
  // which come and go never cut off what feeds them.
  auto pick_source = [&](bool lasting_reader) {
    if (!unread.empty() && rng.chance(65)) {
      const std::size_t k = rng.below(static_cast<std::uint32_t>(unread.size()));
      const NodeIndex from = unread[k];
      if (lasting_reader) unread.erase(unread.begin() + static_cast<std::ptrdiff_t>(k));
      return from;
    }
    // Recent nodes more often, so that long chains form.
    const std::size_t back = std::min<std::size_t>(pool.size(), 1 + rng.below(12));
    return rng.chance(70) ? pool[pool.size() - back]
                          : pool[rng.below(static_cast<std::uint32_t>(pool.size()))];
  };
  for (int k = 0; k < 134; ++k) {
    const F f = pick_kind();
    // Some nodes come and go while the walkers are out; their links go with them.
    Interval visible = always;
    if (rng.chance(10)) {
      const std::uint32_t start = rng.below(150);
      visible = rng.chance(50)
                    ? Interval::finite(Keyframe{start}, Keyframe{start + 1 + rng.below(40)})
                    : Interval::infinite(Keyframe{start});
    }
    const NodeIndex n = b.node(f, visible);
    const std::size_t sockets = input_sockets(f).size();
    for (std::size_t s = 0; s < sockets; ++s) {
      if (rng.chance(92)) {
        const bool lasting = visible == always;
        const NodeIndex from = pick_source(lasting);
        if (rng.chance(15)) {
          // A link that is replaced on the same socket part way through.
          const std::uint32_t end = 100 + rng.below(60);
          b.link(from, n, s, Interval::finite(visible.start, Keyframe{end}));
          b.link(pick_source(lasting), n, s, Interval::infinite(Keyframe{end}));
        } else {
          b.link(from, n, s, always);
        }
      } else {
        b.field(n, s) = keyed(rng, -2.0f, 2.0f, 0, 170, 1 + rng.below(5));
      }
    }
    pool.push_back(n);
    if (visible == always) unread.push_back(n);
  }
  // Everything still unread is thresholded (which also stops a NaN) and counted into the
  // speckle source.
  // A few taps early in the web, where the values still vary across the picture.
  for (int tap = 0; tap < 8; ++tap) unread.push_back(pool[5 + rng.below(40)]);
  NodeIndex last = b.node(F::Add, always);
  while (!unread.empty()) {
    const NodeIndex bit = b.node(F::Step, always);
    b.link(unread.back(), bit, 0, always);
    b.field(bit, 1) = keyed(rng, -1.0f, 1.0f, 0, 170, 2);
    unread.pop_back();
    const NodeIndex sum = b.node(F::Add, always);
    b.link(last, sum, 0, always);
    b.link(bit, sum, 1, always);
    last = sum;
  }
  // Stripes across the picture whose phase is that count.
  const NodeIndex across = b.node(F::Multiply, always);
  b.link(x, across, 0, always);
  b.field(across, 1) = constant(0, 40.0f);
  const NodeIndex up = b.node(F::Multiply, always);
  b.link(y, up, 0, always);
  b.field(up, 1) = keyed(rng, 20.0f, 30.0f, 0, 170, 3);
  const NodeIndex diagonal = b.node(F::Add, always);
  b.link(across, diagonal, 0, always);
  b.link(up, diagonal, 1, always);
  const NodeIndex shifted = b.node(F::Add, always);
  b.link(diagonal, shifted, 0, always);
  b.link(last, shifted, 1, always);
  const NodeIndex stripes = b.node(F::Sin, always);
  b.link(shifted, stripes, 0, always);
  const NodeIndex speckle = b.node(F::Step, always);
  b.link(stripes, speckle, 0, always);
  b.field(speckle, 1) = keyed(rng, 0.3f, 0.9f, 0, 170, 4);
  const NodeIndex faint = b.node(F::Multiply, always);
  b.link(speckle, faint, 0, always);
  b.field(faint, 1) = constant(0, 0.3f);
  b.link(faint, picture, 1, always);

  b.script.goals = {
      {{0.26f, 0.75f}, F::Add},  {{0.4f, 0.55f}, F::Multiply}, {{0.6f, 0.5f}, F::Step},
      {{0.1f, 0.5f}, F::Abs},    {{0.8f, 0.45f}, F::Sin},      {{1.0f, 0.5f}, F::Modulo},
      {{-0.2f, 0.5f}, F::Atan2}, {{1.4f, 0.6f}, F::Cube},      {{3.2f, 0.35f}, F::Sqrt},
  };
  return std::move(b.script);
}

std::vector<Walker> generated_walkers(const std::vector<std::uint64_t>& start_steps) {
  constexpr std::array<std::uint8_t, 6> thresholds{64, 128, 32, 96, 160, 192};
  std::vector<Walker> walkers;
  for (std::size_t w = 0; w < start_steps.size(); ++w) {
    const Vec2 start{0.25f, 0.75f};
    walkers.push_back(Walker{fresh_character(start), start, start_steps[w],
                             AutomatonState{0, true, thresholds[w % thresholds.size()]}});
  }
  return walkers;
}

AnimatedGraph chain_script(std::uint32_t length) {
  AnimatedGraph script;
  auto node = [&](ShaderFunction function, float x) {
    AnimatedNode n;
    n.function = function;
    n.visible = Interval::infinite(Keyframe{0});
    n.movements.tree[Keyframe{0}] = Vec2{x, 0.0f};
    n.fields.resize(input_sockets(function).size());
    for (auto& field : n.fields) field.tree[Keyframe{0}] = 0.0f;
    return script.source.add_node(std::move(n));
  };
  NodeIndex previous = node(ShaderFunction::InputX, 0.0f);
  for (std::uint32_t i = 0; i < length; ++i) {
    const NodeIndex add = node(ShaderFunction::Add, static_cast<float>(i + 1));
    (void)script.source.try_add_link(previous, add,
                                     AnimatedLink{Interval::infinite(Keyframe{0}), 0});
    previous = add;
  }
  script.output = node(ShaderFunction::Output, static_cast<float>(length + 1));
  (void)script.source.try_add_link(previous, script.output,
                                   AnimatedLink{Interval::infinite(Keyframe{0}), 0});
  script.pan_history.tree[Keyframe{0}] = Vec2{0.0f, 0.0f};
  script.zoom_history.tree[Keyframe{0}] = 10.0f;
  return script;
}

}  // namespace glint
