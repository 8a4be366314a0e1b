/*
 * Decides equality of animation scripts: same_slots compares two node graphs slot by slot, vacant
 * slots included, and AnimatedGraph's equality combines that comparison with a plain comparison of
 * every other member.
 */
#include "nodes/script/animated_graph.hpp"

namespace glint {

bool same_slots(const AnimatedNodeGraph& a, const AnimatedNodeGraph& b) {
  const auto& ga = a.graph();
  const auto& gb = b.graph();
  // Different bounds mean a different slot layout, so the graphs are unequal even when all their
  // occupied slots would match.
  if (ga.node_bound() != gb.node_bound() || ga.link_bound() != gb.link_bound()) return false;
  for (NodeIndex n = 0; n < ga.node_bound(); ++n) {
    const AnimatedNode* na = ga.node_weight(n);
    const AnimatedNode* nb = gb.node_weight(n);
    // A slot that is vacant in one graph and occupied in the other fails the comparison, while two
    // vacant slots count as equal.
    if ((na == nullptr) != (nb == nullptr)) return false;
    if (na != nullptr && !(*na == *nb)) return false;
  }
  for (LinkIndex l = 0; l < ga.link_bound(); ++l) {
    const auto* la = ga.link(l);
    const auto* lb = gb.link(l);
    if ((la == nullptr) != (lb == nullptr)) return false;
    // Links are equal only when both ends and the weight match, so the same link re-targeted at
    // another slot makes the graphs differ.
    if (la != nullptr &&
        (la->source != lb->source || la->target != lb->target || !(la->weight == lb->weight))) {
      return false;
    }
  }
  return true;
}

bool AnimatedGraph::operator==(const AnimatedGraph& other) const {
  return same_slots(source, other.source) && output == other.output &&
         pan_history == other.pan_history && zoom_history == other.zoom_history &&
         shader_visibility_history == other.shader_visibility_history && texts == other.texts &&
         goals == other.goals;
}

}  // namespace glint
