#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/vec2.hpp"
#include "nodes/graph/acyclic_graph.hpp"
#include "nodes/graph/elements/shader_function.hpp"
#include "nodes/script/keyframe.hpp"
#include "nodes/script/timeline.hpp"

namespace glint {

enum class TextColour : std::uint8_t { White, Black };

// One node of the script: its kind, the ticks during which it exists, its keyframed position and
// one keyframed literal per input socket, in socket order.
struct AnimatedNode {
  ShaderFunction function = ShaderFunction::Add;
  Interval visible;
  Timeline<Vec2> movements;
  std::vector<Timeline<float>> fields;

  bool operator==(const AnimatedNode&) const = default;
};

// One link of the script; its ends are those of the graph link that carries it. field_index is
// the input socket of the target that it feeds.
struct AnimatedLink {
  Interval visible;
  std::uint64_t field_index = 0;

  bool operator==(const AnimatedLink&) const = default;
};

// Every node and link that ever exists, acyclic over the links of all times together.
using AnimatedNodeGraph = AcyclicGraph<AnimatedNode, AnimatedLink>;

struct AnimatedText {
  Keyframe appear;
  Keyframe disappear;
  std::string content;
  Vec2 position;
  TextColour colour = TextColour::White;
  bool background = false;
  bool title_font = false;

  bool operator==(const AnimatedText&) const = default;
};

struct GoalUnlock {
  Vec2 position;
  ShaderFunction unlocks = ShaderFunction::Add;

  bool operator==(const GoalUnlock&) const = default;
};

// The root record of the animation script. A plain value: copying it copies everything.
struct AnimatedGraph {
  AnimatedNodeGraph source;
  std::uint32_t output = 0;
  Timeline<Vec2> pan_history;
  Timeline<float> zoom_history;
  Timeline<bool> shader_visibility_history;
  std::vector<AnimatedText> texts;
  std::vector<GoalUnlock> goals;

  // Graphs compare slot by slot: the same occupied and vacant slots at the same indices, equal
  // weights and equal link ends.
  bool operator==(const AnimatedGraph& other) const;
};

bool same_slots(const AnimatedNodeGraph& a, const AnimatedNodeGraph& b);

}  // namespace glint
