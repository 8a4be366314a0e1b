/*
 * Puts into the script's source graph nodes and links that exist from tick 0 on, each timeline
 * holding a single keyframe at tick 0.
 */
#include "still_script.hpp"

#include <utility>

namespace glint::testing {

NodeIndex StillScript::node(ShaderFunction function, Vec2 at,
                            std::initializer_list<float> literals) {
  AnimatedNode n;
  n.function = function;
  n.visible = Interval::infinite(Keyframe{0});
  n.movements.tree[Keyframe{0}] = at;
  for (float literal : literals) {
    // Fields follow the order of `literals`, so the i-th value becomes field i.
    n.fields.emplace_back();
    n.fields.back().tree[Keyframe{0}] = literal;
  }
  return script_.source.add_node(std::move(n));
}

std::optional<LinkIndex> StillScript::link(NodeIndex from, NodeIndex to, std::uint64_t socket) {
  return script_.source.try_add_link(from, to,
                                     AnimatedLink{Interval::infinite(Keyframe{0}), socket});
}

}  // namespace glint::testing
