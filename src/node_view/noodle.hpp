#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/vec2.hpp"
#include "node_view/pipeline/instances.hpp"
#include "nodes/graph/editor_graph.hpp"

namespace glint::nodes {

// The cubic curve of one link, B(t) = start + c1·t + c2·t² + c3·t³ for t in [0, 1], drawn as
// `segments` straight tube segments of radius `width`.
struct Noodle {
  Vec2 start;
  Vec2 c1;
  Vec2 c2;
  Vec2 c3;
  float width = 0;
  // A whole number: the straight-line length over 0.2, the fraction cut off.
  float segments = 0;

  bool operator==(const Noodle&) const = default;

  // B(t) and its derivative B′(t) = c1 + 2·c2·t + 3·c3·t².
  Vec2 at(float t) const { return start + c1 * t + c2 * (t * t) + c3 * (t * t * t); }
  Vec2 tangent(float t) const { return c1 + 2.0f * c2 * t + 3.0f * c3 * (t * t); }
};

inline constexpr float noodle_width = 0.05f;
// Graph units of link per tube segment.
inline constexpr float noodle_segment_length = 0.2f;
// A link is drawn with at most this many segments, however far apart its ends are (a node at
// 1e30, a pointer far out of a zoomed-out view): a curve of a few hundred segments looks the same
// as one of millions. Links shorter than 102.4 graph units keep one segment per 0.2 units.
inline constexpr std::uint32_t max_segments_per_link = 512;
// The link lists stop growing at the segments of 256 MiB, as many as the largest vertex buffer
// that every GPU device must offer holds, so that whatever the graph, a frame's links cost a
// bounded amount; the segments beyond are counted, not made.
inline constexpr std::size_t link_list_limit = (std::size_t{256} << 20) / sizeof(LinkInstance);
// Written into every link segment (the link shader draws the wire colour instead).
inline constexpr std::array<float, 3> link_colour = {0.332f, 0.107f, 0.07f};

// The curve from `from` to `to` that leaves and arrives horizontally: the Bézier curve with
// control points from + (A, 0) and to − (A, 0), A = 0.4·|dx|, in polynomial form.
Noodle noodle_between(Vec2 from, Vec2 to);

// Where links leave a node: its output port. An `Output` node has no output port, yet a link
// dragged out of its output socket leaves from that socket's centre, the same place.
Vec2 link_start(const EditorNode& node);

// The curve of the link in slot `link`, from its source's output to the input port it ends on;
// nothing for a vacant slot. A link whose end is not a live node is a broken invariant.
std::optional<std::pair<LinkIndex, Noodle>> noodle_curve(const EditorGraph& graph, LinkIndex link);

// The curve from `point` to input port `socket` of the node (the port rule holds whatever the
// node's socket count); nothing when the index names no live node.
std::optional<Noodle> dummy_noodle(const NodeGraph& nodes, NodeIndex node, std::uint32_t socket,
                                   Vec2 point);

// The number of tube segments the noodle is drawn with: its whole segments, at most
// max_segments_per_link (none for a noodle shorter than 0.2, or one whose length is not a number).
std::uint32_t drawn_segments(const Noodle& noodle);

// Appends one tube segment per drawn segment n of the noodle: segment i runs from B(i / n) to
// B((i + 1) / n) with the unit tangents there. A noodle shorter than 0.2 has none. Appends
// nothing once `out` holds `limit` segments.
void noodle_segments(const Noodle& noodle, std::vector<LinkInstance>& out,
                     std::size_t limit = link_list_limit);

// The segments of every link, in link index order (at most link_list_limit of them).
std::vector<LinkInstance> collect_link_instances(const EditorGraph& graph);
// As above, with link `moving` re-curved from its start to `point` (its input end is dragged).
std::vector<LinkInstance> collect_link_instances_moving_end(const EditorGraph& graph,
                                                            LinkIndex moving, Vec2 point);
// As above, followed by the segments of a link being drawn that does not exist yet.
std::vector<LinkInstance> collect_link_instances_with_dummy(const EditorGraph& graph,
                                                            const Noodle& dummy);
// The three above into `out`, replacing what it held in the storage it has; each returns the
// number of segments the links are drawn with, those beyond link_list_limit included.
std::size_t collect_link_instances(const EditorGraph& graph, std::vector<LinkInstance>& out);
std::size_t collect_link_instances_moving_end(const EditorGraph& graph, LinkIndex moving,
                                              Vec2 point, std::vector<LinkInstance>& out);
std::size_t collect_link_instances_with_dummy(const EditorGraph& graph, const Noodle& dummy,
                                              std::vector<LinkInstance>& out);

}  // namespace glint::nodes
