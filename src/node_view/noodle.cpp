#include "node_view/noodle.hpp"

#include <algorithm>
#include <cmath>

#include "core/fatal.hpp"
#include "node_view/port_positions.hpp"

namespace glint::nodes {
namespace {

float length(Vec2 v) { return std::sqrt(length_squared(v)); }

// The unit tangent at t. Where the curve stops for an instant (a link whose ends are straight
// above each other has a zero first derivative at both ends) the segment's own direction stands
// in for it, so that no end of a tube is lost to a division by zero.
[[gnu::always_inline]] inline Vec2 unit_tangent(const Noodle& noodle, float t, Vec2 chord) {
  const Vec2 d = noodle.tangent(t);
  const float l = length(d);
  if (l > 0.0f) [[likely]] {
    return d / l;
  }
  const float c = length(chord);
  return c > 0.0f ? chord / c : Vec2{1.0f, 0.0f};
}

const EditorNode& live_node(const EditorGraph& graph, NodeIndex n) {
  const EditorNode* node = graph.node(n);
  if (node == nullptr) fatal("Link refers to a node that does not exist!");
  return *node;
}

// The noodle of every link, in link index order, with link `moving` re-curved to `point`.
template <class F>
void for_each_noodle(const EditorGraph& graph, LinkIndex moving, Vec2 point, F&& f) {
  for (LinkIndex l = 0; l < graph.stable_graph().link_bound(); ++l) {
    auto curve = noodle_curve(graph, l);
    if (!curve) continue;
    f(l == moving ? noodle_between(curve->second.start, point) : curve->second);
  }
}

// The segments of every link, then those of `extra` (when given), into `out`, which grows at
// most once; returns how many there are, those beyond link_list_limit included.
std::size_t links(const EditorGraph& graph, LinkIndex moving, Vec2 point, const Noodle* extra,
                  std::vector<LinkInstance>& out) {
  std::size_t count = extra != nullptr ? drawn_segments(*extra) : 0;
  for_each_noodle(graph, moving, point,
                  [&](const Noodle& noodle) { count += drawn_segments(noodle); });
  out.clear();
  out.reserve(std::clamp<std::size_t>(count, 4, link_list_limit));
  for_each_noodle(graph, moving, point,
                  [&](const Noodle& noodle) { noodle_segments(noodle, out); });
  if (extra != nullptr) noodle_segments(*extra, out);
  return count;
}

std::vector<LinkInstance> links(const EditorGraph& graph, LinkIndex moving, Vec2 point,
                                const Noodle* extra) {
  std::vector<LinkInstance> out;
  links(graph, moving, point, extra, out);
  return out;
}

}  // namespace

Noodle noodle_between(Vec2 from, Vec2 to) {
  const float a = 0.4f * std::abs(to.x - from.x);
  const Vec2 p1 = from + Vec2{a, 0.0f};
  const Vec2 p2 = to - Vec2{a, 0.0f};
  return Noodle{
      .start = from,
      .c1 = 3.0f * (p1 - from),
      .c2 = 3.0f * (from - 2.0f * p1 + p2),
      .c3 = to - 3.0f * p2 + 3.0f * p1 - from,
      .width = noodle_width,
      .segments = std::trunc(length(to - from) / noodle_segment_length),
  };
}

Vec2 link_start(const EditorNode& node) {
  return port_positions::output(node).value_or(node.position + output_socket_centre);
}

std::optional<std::pair<LinkIndex, Noodle>> noodle_curve(const EditorGraph& graph, LinkIndex link) {
  const auto* l = graph.link(link);
  if (l == nullptr) return std::nullopt;
  const EditorNode& source = live_node(graph, l->source);
  const EditorNode& target = live_node(graph, l->target);
  return std::pair{link,
                   noodle_between(link_start(source), port_positions::input(target, l->weight))};
}

std::optional<Noodle> dummy_noodle(const NodeGraph& nodes, NodeIndex node, std::uint32_t socket,
                                   Vec2 point) {
  const EditorNode* target = nodes.node_weight(node);
  if (target == nullptr) return std::nullopt;
  return noodle_between(point, port_positions::input(*target, socket));
}

std::uint32_t drawn_segments(const Noodle& noodle) {
  // Saturating: negative and NaN give 0.
  if (!(noodle.segments > 0.0f)) return 0;
  if (noodle.segments >= static_cast<float>(max_segments_per_link)) return max_segments_per_link;
  return static_cast<std::uint32_t>(noodle.segments);
}

void noodle_segments(const Noodle& noodle, std::vector<LinkInstance>& out, std::size_t limit) {
  if (out.size() >= limit) return;
  const std::uint32_t n =
      static_cast<std::uint32_t>(std::min<std::size_t>(drawn_segments(noodle), limit - out.size()));
  if (n == 0) return;
  // Below the cap the noodle's own segment count, a whole number, is the divisor.
  const float divisor = static_cast<float>(drawn_segments(noodle));
  // Each knot's point and tangent serve the segments on both sides of it.
  Vec2 start = noodle.at(0.0f);
  Vec2 end = noodle.at(1.0f / divisor);
  Vec2 start_direction = unit_tangent(noodle, 0.0f, end - start);
  for (std::uint32_t i = 0; i < n; ++i) {
    const float t1 = static_cast<float>(i + 1) / divisor;
    if (i != 0) end = noodle.at(t1);
    const Vec2 end_direction = unit_tangent(noodle, t1, end - start);
    out.push_back(LinkInstance{
        .colour = link_colour,
        .start_position = start,
        .end_position = end,
        .start_direction = start_direction,
        .end_direction = end_direction,
        .radius = noodle.width,
    });
    start = end;
    start_direction = end_direction;
  }
}

std::vector<LinkInstance> collect_link_instances(const EditorGraph& graph) {
  return links(graph, no_index, {}, nullptr);
}

std::vector<LinkInstance> collect_link_instances_moving_end(const EditorGraph& graph,
                                                            LinkIndex moving, Vec2 point) {
  return links(graph, moving, point, nullptr);
}

std::vector<LinkInstance> collect_link_instances_with_dummy(const EditorGraph& graph,
                                                            const Noodle& dummy) {
  return links(graph, no_index, {}, &dummy);
}

std::size_t collect_link_instances(const EditorGraph& graph, std::vector<LinkInstance>& out) {
  return links(graph, no_index, {}, nullptr, out);
}

std::size_t collect_link_instances_moving_end(const EditorGraph& graph, LinkIndex moving,
                                              Vec2 point, std::vector<LinkInstance>& out) {
  return links(graph, moving, point, nullptr, out);
}

std::size_t collect_link_instances_with_dummy(const EditorGraph& graph, const Noodle& dummy,
                                              std::vector<LinkInstance>& out) {
  return links(graph, no_index, {}, &dummy, out);
}

}  // namespace glint::nodes
