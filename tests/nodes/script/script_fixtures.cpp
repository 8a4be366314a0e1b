/*
 * Builds AnimatedGraph fixtures for the script tests: small_script is a fixed two-node script and
 * generated_script a seeded random one. Both fill vectors of node and link slots and turn them
 * into a StableGraph with from_slots, which keeps those indices and vacancies. They then wrap it
 * with AnimatedNodeGraph::from_graph and add the output, pan, zoom and shader-visibility
 * timelines, texts and goals. Each dereferences the from_slots and from_graph results without
 * checking, so the slots must link only live nodes and stay acyclic.
 */
#include "script_fixtures.hpp"

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

namespace glint::testing {

AnimatedGraph small_script() {
  using Link = AnimatedNodeGraph::Graph::Link;
  // The output is visible from tick 0 onward, sits at the origin and has one literal field
  // starting at 0.
  AnimatedNode output{ShaderFunction::Output, Interval::infinite(Keyframe{0}), {}, {}};
  output.movements.tree[Keyframe{0}] = Vec2{0.0f, 0.0f};
  output.fields.emplace_back().tree[Keyframe{0}] = 0.0f;
  // The input is visible from tick 4 up to tick 8 and slides from x = -2.5 to -2 between ticks 4
  // and 6.
  AnimatedNode input{ShaderFunction::InputX, Interval::finite(Keyframe{4}, Keyframe{8}), {}, {}};
  input.movements.tree[Keyframe{4}] = Vec2{-2.5f, 1.0f};
  input.movements.tree[Keyframe{6}] = Vec2{-2.0f, 1.0f};

  // Node slot 2 is left vacant, as a trailing vacancy.
  std::vector<std::optional<AnimatedNode>> nodes{output, input, std::nullopt};
  // Link 0 feeds the input into socket 0 of the output over the same interval as the input, and
  // link slot 1 is vacant.
  std::vector<std::optional<Link>> links{
      Link{1, 0, AnimatedLink{Interval::finite(Keyframe{4}, Keyframe{8}), 0}}, std::nullopt};
  auto [stable, bad] = AnimatedNodeGraph::Graph::from_slots(std::move(nodes), std::move(links));
  AnimatedGraph a;
  a.source = *AnimatedNodeGraph::from_graph(std::move(*stable));
  a.output = 0;
  a.pan_history.tree[Keyframe{0}] = Vec2{0.0f, 0.0f};
  a.zoom_history.tree[Keyframe{0}] = 10.0f;
  a.shader_visibility_history.tree[Keyframe{0}] = false;
  // The shader becomes visible at tick 4, when the input appears.
  a.shader_visibility_history.tree[Keyframe{4}] = true;
  a.texts.push_back(AnimatedText{Keyframe{2}, Keyframe{10}, "no, it's 0.5!", Vec2{100.0f, 50.0f},
                                 TextColour::White, false, true});
  a.goals.push_back(GoalUnlock{Vec2{3.2f, 0.35f}, ShaderFunction::Add});
  return a;
}

AnimatedGraph generated_script(unsigned seed, int node_count) {
  using Link = AnimatedNodeGraph::Graph::Link;
  std::mt19937 random(seed);
  // Draws from 0 to below - 1, so below must be positive.
  auto uniform = [&](std::uint32_t below) {
    return std::uniform_int_distribution<std::uint32_t>(0, below - 1)(random);
  };
  // Covers awkward values: any bit pattern (NaN and infinities included), whole numbers from -1000
  // to 999, tiny multiples of 1e-7, 1e20 and -0.0. Each case has chance 1/8; otherwise the value
  // is uniform in [-100, 100).
  auto any_float = [&]() {
    switch (uniform(8)) {
      case 0:
        return std::bit_cast<float>(static_cast<std::uint32_t>(random()));  // any bits
      case 1:
        return static_cast<float>(uniform(2000)) - 1000.0f;
      case 2:
        return 1e-7f * static_cast<float>(uniform(100));
      case 3:
        return 1e20f;
      case 4:
        return -0.0f;
      default:
        return std::uniform_real_distribution<float>(-100.0f, 100.0f)(random);
    }
  };
  auto interval = [&]() {
    const Keyframe start{uniform(600)};
    // One interval in three is finite, ending 1 to 100 ticks after a start drawn from [0, 600).
    if (uniform(3) == 0) return Interval::finite(start, Keyframe{start.tick + 1 + uniform(100)});
    return Interval::infinite(start);
  };

  std::vector<std::optional<AnimatedNode>> nodes;
  for (int i = 0; i < node_count; ++i) {
    // Slot 0 is always live, and later slots are vacant with chance 1/7.
    if (i > 0 && uniform(7) == 0) {
      nodes.emplace_back();
      continue;
    }
    AnimatedNode n;
    n.function = static_cast<ShaderFunction>(uniform(shader_function_count));
    n.visible = interval();
    // A node gets up to four movement keys, and a repeated tick overwrites the earlier key.
    for (std::uint32_t k = uniform(5); k > 0; --k) {
      n.movements.tree[Keyframe{uniform(600)}] = Vec2{any_float(), any_float()};
    }
    // A node gets up to four literal fields, the most graph_at accepts, each with up to three
    // keys.
    for (std::uint32_t f = uniform(5); f > 0; --f) {
      Timeline<float>& field = n.fields.emplace_back();
      for (std::uint32_t k = uniform(4); k > 0; --k)
        field.tree[Keyframe{uniform(600)}] = any_float();
    }
    nodes.push_back(std::move(n));
  }
  std::vector<std::optional<Link>> links;
  // Links run from higher to lower slots only, so the graph stays acyclic.
  for (int i = 0; i < node_count * 2; ++i) {
    const NodeIndex source = uniform(static_cast<std::uint32_t>(node_count));
    const NodeIndex target = uniform(static_cast<std::uint32_t>(node_count));
    // A link slot is also vacant on a 1-in-6 draw or when either end is a vacant node slot.
    // Sockets run from 0 to 3.
    if (uniform(6) == 0 || target >= source || !nodes[source] || !nodes[target]) {
      links.emplace_back();
      continue;
    }
    links.emplace_back(Link{source, target, AnimatedLink{interval(), uniform(4)}});
  }
  auto [stable, bad] = AnimatedNodeGraph::Graph::from_slots(std::move(nodes), std::move(links));
  AnimatedGraph a;
  a.source = *AnimatedNodeGraph::from_graph(std::move(*stable));
  // The output is any slot and may be vacant, so callers choose a live one themselves.
  a.output = uniform(static_cast<std::uint32_t>(node_count));
  for (std::uint32_t k = uniform(30); k > 0; --k) {
    a.pan_history.tree[Keyframe{uniform(600)}] = Vec2{any_float(), any_float()};
    a.zoom_history.tree[Keyframe{uniform(600)}] = any_float();
    a.shader_visibility_history.tree[Keyframe{uniform(600)}] = uniform(2) == 1;
  }
  // A pan key at the largest tick exercises the far end of the range.
  a.pan_history.tree[Keyframe{std::numeric_limits<std::uint32_t>::max()}] = Vec2{1.5f, -2.25f};
  using namespace std::string_view_literals;
  // The contents cover quoting and escapes, control characters, an embedded nul (kept whole by the
  // sv literal), combining and astral characters, empty text, CR LF and a next-line character.
  static constexpr std::string_view contents[] = {"plain"sv,
                                                  "line\nbreak and tab\t"sv,
                                                  "quote \" apostrophe ' backslash \\"sv,
                                                  "nul \0 here"sv,
                                                  "bell \x07 escape \x1b"sv,
                                                  "caf\u00e9 e\u0301 \u200b \U0001F600"sv,
                                                  ""sv,
                                                  "cr\r\n"sv,
                                                  "\u0085 next line"sv};
  // Three to fourteen texts are added. Their start and end ticks are drawn independently, so the
  // end may come first.
  for (std::uint32_t i = uniform(12) + 3; i > 0; --i) {
    const std::string content(contents[uniform(std::size(contents))]);
    a.texts.push_back(AnimatedText{
        Keyframe{uniform(600)}, Keyframe{uniform(600)}, content, Vec2{any_float(), any_float()},
        uniform(2) == 0 ? TextColour::White : TextColour::Black, uniform(2) == 1, uniform(2) == 1});
  }
  // Up to nine goals are added, each unlocking a random function.
  for (std::uint32_t i = uniform(10); i > 0; --i) {
    a.goals.push_back(GoalUnlock{Vec2{any_float(), any_float()},
                                 static_cast<ShaderFunction>(uniform(shader_function_count))});
  }
  return a;
}

}  // namespace glint::testing
