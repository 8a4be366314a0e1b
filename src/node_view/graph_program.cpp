/*
 * Builds the node graph's primitive for one frame from the editor state. links_for picks how links
 * are gathered from the editor's interaction: a link with one end following the pointer, a new
 * link dragged out of an output or an input, or just the graph's links. The two draw_graph
 * overloads share one path, the first making a fresh primitive and the second overwriting a reused
 * one field by field.
 */
#include "node_view/graph_program.hpp"

#include <limits>
#include <variant>

#include "core/fatal.hpp"
#include "node_view/node_geometry.hpp"
#include "node_view/noodle.hpp"
#include "nodes/graph/graph_compiler.hpp"

namespace glint::nodes {
namespace {

// The link segments into `out`; returns how many there are, those it has no room for included.
std::size_t links_for(const NodeEditor& editor, std::vector<LinkInstance>& out) {
  const EditorGraph& graph = editor.graph;
  // While a link end is moved, that link is re-curved from its start to the pointer.
  if (const auto* moving = std::get_if<MovingLinkEnd>(&editor.interaction)) {
    return collect_link_instances_moving_end(graph, moving->link, editor.pointer_graph, out);
  }
  // The dummy link starts at the node's position plus the fixed output_socket_centre offset and
  // ends at the pointer.
  if (const auto* from_output = std::get_if<LinkingFromOutput>(&editor.interaction)) {
    const EditorNode* node = graph.node(from_output->node);
    if (node == nullptr) fatal("Drawing dummy link from nonexistent node!");
    return collect_link_instances_with_dummy(
        graph, noodle_between(node->position + output_socket_centre, editor.pointer_graph), out);
  }
  // Out of an input the dummy runs the other way, from the pointer to that input socket.
  if (const auto* from_input = std::get_if<LinkingFromInput>(&editor.interaction)) {
    const auto dummy =
        dummy_noodle(graph.graph, from_input->node, static_cast<std::uint32_t>(from_input->socket),
                     editor.pointer_graph);
    if (!dummy) fatal("Drawing dummy link to nonexistent node!");
    return collect_link_instances_with_dummy(graph, *dummy, out);
  }
  // With no link being dragged, only the graph's own links are drawn.
  return collect_link_instances(graph, out);
}

}  // namespace

GraphPrimitive draw_graph(const NodeEditor& editor, ui::Rectangle bounds,
                          std::chrono::steady_clock::time_point now) {
  GraphPrimitive p;
  draw_graph(editor, bounds, now, p);
  return p;
}

void draw_graph(const NodeEditor& editor, ui::Rectangle bounds,
                std::chrono::steady_clock::time_point now, GraphPrimitive& p) {
  constexpr float infinity = std::numeric_limits<float>::infinity();
  // The canvas's height over its width, used to place the menu slots; a 600 by 800 canvas gives
  // 0.75.
  const float aspect = bounds.height / bounds.width;
  p.pan = editor.pan;
  p.zoom = editor.zoom;
  collect_symbol_instances(editor, aspect, p.symbol_variants);
  collect_node_instances(editor, aspect, now, p.nodes);
  // The count returned less the length of the list.
  p.dropped_link_segments = links_for(editor, p.links) - p.links.size();
  collect_socket_instances(editor, p.sockets);
  p.mouse_position = editor.pointer_graph;
  p.preview_shader = editor.preview_shader;
  collect_preview_instances(editor.graph, now, p.previews);
  collect_literals(editor.graph, p.literals);
  // The fields below are set on every call, so a reused primitive keeps none of its earlier values
  // for them.
  p.inspector_uvs_strong = {infinity, infinity};
  p.inspector_uvs_soft = {infinity, infinity};
  p.blur_enabled = false;
  p.background_enabled = false;
  p.time = 0.0f;
}

}  // namespace glint::nodes
