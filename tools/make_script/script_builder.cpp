/*
 * Composes an AnimatedGraph in code and stops the tool with a message on any inconsistent request.
 * Each editing method checks its node, socket and tick against the timeline, then writes keyframes
 * into the trees of the node or link. Node, link, literal and goal edits bump version_, while
 * movement, view and text keys do not. check_unfrozen enforces the window [frozen_, limit_) set by
 * freeze and limit, so the calls for a section must land inside it. link finds the socket's
 * current feeder with feeding and ends it before adding its own, and end_node trims every touching
 * link to the node's end.
 */
#include "script_builder.hpp"

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "nodes/graph/elements/node_kinds.hpp"

namespace glint::tools {
namespace {

// Prints the message with up to two numbers (indices or ticks) to stderr and exits with status 1,
// so the run stops at the first inconsistent call.
[[noreturn]] void composition_error(const char* what, std::uint32_t a, std::uint32_t b = 0) {
  std::fprintf(stderr, "make_script: %s (%u, %u)\n", what, a, b);
  std::exit(1);
}

}  // namespace

// Accepts only ticks in [frozen_, limit_). A tick before frozen_ fails with the caller's message,
// and one at or after limit_ fails with a fixed message. With the defaults 0 and 0xFFFFFFFF, every
// tick below the maximum passes.
void ScriptBuilder::check_unfrozen(std::uint32_t at, const char* what) const {
  if (at < frozen_) composition_error(what, at, frozen_);
  if (at >= limit_) composition_error("change after the section's end", at, limit_);
}

// fields.resize(1) gives the output node exactly one field. The shader starts hidden, so a
// show_shader key is needed before it appears. Building the seed does not bump version_.
ScriptBuilder::ScriptBuilder() {
  AnimatedNode out;
  out.function = ShaderFunction::Output;
  out.visible = Interval::infinite(Keyframe{0});
  out.movements.tree[Keyframe{0}] = Vec2{0.0f, 0.0f};
  out.fields.resize(1);
  out.fields[0].tree[Keyframe{0}] = input_sockets(ShaderFunction::Output)[0].literal;
  script_.output = script_.source.add_node(std::move(out));
  script_.shader_visibility_history.tree[Keyframe{0}] = false;
}

// Both overloads turn an unknown node index into a composition error, so callers can use the
// returned reference without a null check.
AnimatedNode& ScriptBuilder::weight(Node n) {
  AnimatedNode* w = script_.source.node_weight(n.index);
  if (w == nullptr) composition_error("no such node", n.index);
  return *w;
}

const AnimatedNode& ScriptBuilder::weight(Node n) const {
  const AnimatedNode* w = script_.source.node_weight(n.index);
  if (w == nullptr) composition_error("no such node", n.index);
  return *w;
}

// Every socket first gets its kind's default literal at `at`. A later key at that same tick
// therefore sees a one-key tree and may replace it as a first key. A Node input links from `at`,
// which requires that node to exist at `at`. Sockets past the given inputs keep their defaults.
// For example, node(kind, 100, p, {2.0f, other}) keys socket 0 to 2 at tick 100 and links `other`
// into socket 1 from tick 100.
Node ScriptBuilder::node(ShaderFunction kind, std::uint32_t at, Vec2 position,
                         std::initializer_list<Input> inputs) {
  ++version_;
  const Sockets sockets = input_sockets(kind);
  if (inputs.size() > sockets.size()) composition_error("too many inputs", at, index_of(kind));
  check_unfrozen(at, "node added before the frozen tick");
  AnimatedNode n;
  n.function = kind;
  n.visible = Interval::infinite(Keyframe{at});
  n.movements.tree[Keyframe{at}] = position;
  for (const InputSocket& s : sockets) {
    n.fields.emplace_back();
    n.fields.back().tree[Keyframe{at}] = s.literal;
  }
  // The node is added before its inputs are applied, because key and link look it up by index.
  const Node made{script_.source.add_node(std::move(n))};
  std::size_t socket = 0;
  for (const Input& in : inputs) {
    if (const float* value = std::get_if<float>(&in)) {
      key(made, socket, at, *value);
    } else {
      link(std::get<Node>(in), made, socket, at);
    }
    ++socket;
  }
  return made;
}

void ScriptBuilder::end_node(Node n, std::uint32_t end) {
  ++version_;
  AnimatedNode& w = weight(n);
  // The end must come after the node's start, and the node must still be unbounded, so a node can
  // be ended only once.
  if (end <= w.visible.start.tick || w.visible.is_finite()) composition_error("bad end", n.index);
  check_unfrozen(end, "node ended before the frozen tick");
  w.visible = Interval::finite(w.visible.start, Keyframe{end});
  const auto& graph = script_.source.graph();
  // Incoming and outgoing links are gathered into one list so the same trimming applies to both. A
  // link starting at or after `end` is an error, and a link that already ends earlier keeps its
  // end. For example, with a node ended at 50, an infinite link from 20 becomes finite from 20 to
  // 50.
  std::vector<LinkIndex> touching;
  for (LinkIndex l : graph.incoming(n.index)) touching.push_back(l);
  for (LinkIndex l : graph.outgoing(n.index)) touching.push_back(l);
  for (LinkIndex l : touching) {
    AnimatedLink& link = script_.source.link(l)->weight;
    if (link.visible.start.tick >= end) composition_error("link after its node's end", l);
    if (!link.visible.is_finite() || link.visible.end.tick > end) {
      link.visible = Interval::finite(link.visible.start, Keyframe{end});
    }
  }
}

// Movement keys skip the frozen window and limit and leave version_ unchanged. Any tick from the
// node's start on is accepted, and a key at an existing tick replaces the old one.
void ScriptBuilder::move(Node n, std::uint32_t at, Vec2 position) {
  AnimatedNode& w = weight(n);
  if (at < w.visible.start.tick) composition_error("move before the node exists", n.index, at);
  w.movements.tree[Keyframe{at}] = position;
}

// Keys must come in strictly increasing ticks, except when replacing the single default at the
// node's start. A later key is checked twice: at its own tick, and at the second-to-last key's
// tick, because the new last key reshapes the segment that starts there. For example, with keys at
// 10 and 40 and freeze(30), a key at 60 fails because the segment from 10 would change.
void ScriptBuilder::key(Node n, std::size_t socket, std::uint32_t at, float value) {
  ++version_;
  AnimatedNode& w = weight(n);
  if (socket >= w.fields.size()) composition_error("no such socket", n.index);
  if (at < w.visible.start.tick) composition_error("key before the node exists", n.index, at);
  auto& tree = w.fields[socket].tree;
  // The key that a new node's socket starts with may be replaced; otherwise keys come in order.
  const bool first_key = tree.size() == 1 && at == w.visible.start.tick;
  if (!first_key && !tree.empty() && at <= tree.rbegin()->first.tick) {
    composition_error("literal key before the timeline's last key", n.index, at);
  }
  if (!first_key) {
    check_unfrozen(at, "literal key before the frozen tick");
    // The check needs at least two keys, since a single key has no segment before the new one to
    // reshape.
    if (tree.size() >= 2)
      check_unfrozen(std::prev(tree.end(), 2)->first.tick, "literal key reshapes a frozen segment");
  }
  tree[Keyframe{at}] = value;
}

// Accepts any tick from the node's start, in any order, and replaces an existing key at the same
// tick. It skips the frozen and limit checks but still bumps version_.
void ScriptBuilder::key_unread(Node n, std::size_t socket, std::uint32_t at, float value) {
  ++version_;
  AnimatedNode& w = weight(n);
  if (socket >= w.fields.size()) composition_error("no such socket", n.index);
  if (at < w.visible.start.tick) composition_error("key before the node exists", n.index, at);
  w.fields[socket].tree[Keyframe{at}] = value;
}

// Scans the incoming links of `to` and returns the first one, in the graph's incoming order, whose
// field_index is `socket` and whose interval contains `at`.
std::optional<LinkIndex> ScriptBuilder::feeding(Node to, std::size_t socket,
                                                std::uint32_t at) const {
  const auto& graph = script_.source.graph();
  for (LinkIndex l : graph.incoming(to.index)) {
    const AnimatedLink& link = graph.link(l)->weight;
    if (link.field_index == socket && link.visible.contains(Keyframe{at})) return l;
  }
  return std::nullopt;
}

// Returns nullopt when no link feeds the socket at `at`, for example when only literals drive it.
std::optional<Node> ScriptBuilder::source_of(Node to, std::size_t socket, std::uint32_t at) const {
  const std::optional<LinkIndex> l = feeding(to, socket, at);
  if (!l) return std::nullopt;
  return Node{script_.source.graph().link(*l)->source};
}

// Both nodes must exist at `at`, and the tick must lie in the unfrozen window. The current feeder
// is ended at `at` before the new link is added, so the new link takes over from that tick. For
// example, if A feeds socket 1 of C from 10, link(B, C, 1, 50) ends A's link at 50 and starts B's
// there. Replacing a link at the very tick it started fails inside end_link.
LinkIndex ScriptBuilder::link(Node from, Node to, std::size_t socket, std::uint32_t at) {
  ++version_;
  const AnimatedNode& target = weight(to);
  const AnimatedNode& source = weight(from);
  if (socket >= target.fields.size()) composition_error("no such socket", to.index);
  if (!target.visible.contains(Keyframe{at}) || !source.visible.contains(Keyframe{at})) {
    composition_error("link to a node that does not exist yet", from.index, to.index);
  }
  check_unfrozen(at, "link added before the frozen tick");
  if (const std::optional<LinkIndex> old = feeding(to, socket, at)) end_link(*old, at);
  const std::optional<LinkIndex> made = script_.source.try_add_link(
      from.index, to.index, AnimatedLink{Interval::infinite(Keyframe{at}), socket});
  // try_add_link returns nothing when the new edge would make the graph cyclic.
  if (!made) composition_error("link closes a cycle", from.index, to.index);
  return *made;
}

void ScriptBuilder::end_link(LinkIndex l, std::uint32_t end) {
  ++version_;
  auto* link = script_.source.link(l);
  if (link == nullptr) composition_error("no such link", l);
  AnimatedLink& w = link->weight;
  if (end <= w.visible.start.tick) composition_error("link ends before it starts", l, end);
  check_unfrozen(end, "link ended before the frozen tick");
  // Ending only shortens a link: one that already ends at or before `end` is left as it is. This
  // test runs after the frozen check.
  if (w.visible.is_finite() && w.visible.end.tick <= end) return;
  w.visible = Interval::finite(w.visible.start, Keyframe{end});
}

// Pan, zoom and shader-visibility keys take any tick, replace a key at the same tick, skip the
// frozen window and leave version_ unchanged.
void ScriptBuilder::pan(std::uint32_t at, Vec2 pan) {
  script_.pan_history.tree[Keyframe{at}] = pan;
}

void ScriptBuilder::zoom(std::uint32_t at, float zoom) {
  script_.zoom_history.tree[Keyframe{at}] = zoom;
}

void ScriptBuilder::show_shader(std::uint32_t at, bool shown) {
  script_.shader_visibility_history.tree[Keyframe{at}] = shown;
}

void ScriptBuilder::text(std::uint32_t appear, std::uint32_t disappear, std::string content,
                         Vec2 position, TextStyle style) {
  // Texts are appended in call order, always in white. The only check is that `disappear` comes
  // strictly after `appear`; neither tick is held to the frozen window.
  if (disappear <= appear) composition_error("text disappears before it appears", appear);
  script_.texts.push_back(AnimatedText{Keyframe{appear}, Keyframe{disappear}, std::move(content),
                                       position, TextColour::White, style.background,
                                       style.title_font});
}

// Goals are appended in call order, and duplicates are kept. They bump version_ because goals are
// among the changes version() counts.
void ScriptBuilder::goal(Vec2 position, ShaderFunction unlocks) {
  ++version_;
  script_.goals.push_back(GoalUnlock{position, unlocks});
}

// Reads the earliest movement key, which node() places at the node's start, so later move calls do
// not change the result.
Vec2 ScriptBuilder::position_of(Node n) const { return weight(n).movements.tree.begin()->second; }

ShaderFunction ScriptBuilder::kind_of(Node n) const { return weight(n).function; }

}  // namespace glint::tools
