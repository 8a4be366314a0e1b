#include "node_view/graph_program.hpp"

#include <limits>
#include <variant>

#include "core/fatal.hpp"
#include "nodes/graph/graph_compiler.hpp"
#include "node_view/node_geometry.hpp"
#include "node_view/noodle.hpp"

namespace glint::nodes {
namespace {

std::vector<LinkInstance> links_for(const NodeEditor& editor) {
  const EditorGraph& graph = editor.graph;
  if (const auto* moving = std::get_if<MovingLinkEnd>(&editor.interaction)) {
    return collect_link_instances_moving_end(graph, moving->link, editor.pointer_graph);
  }
  if (const auto* linking = std::get_if<LinkingFromOutput>(&editor.interaction)) {
    const EditorNode* node = graph.node(linking->node);
    if (node == nullptr) fatal("Drawing dummy link from nonexistent node!");
    return collect_link_instances_with_dummy(
        graph, noodle_between(node->position + output_socket_centre, editor.pointer_graph));
  }
  if (const auto* linking = std::get_if<LinkingFromInput>(&editor.interaction)) {
    const auto dummy =
        dummy_noodle(graph.graph, linking->node, static_cast<std::uint32_t>(linking->socket),
                     editor.pointer_graph);
    if (!dummy) fatal("Drawing dummy link to nonexistent node!");
    return collect_link_instances_with_dummy(graph, *dummy);
  }
  return collect_link_instances(graph);
}

}  // namespace

GraphPrimitive draw_graph(const NodeEditor& editor, ui::Rectangle bounds,
                          std::chrono::steady_clock::time_point now) {
  constexpr float infinity = std::numeric_limits<float>::infinity();
  const float aspect = bounds.height / bounds.width;
  GraphPrimitive p;
  p.pan = editor.pan;
  p.zoom = editor.zoom;
  p.symbol_variants = collect_symbol_instances(editor, aspect);
  p.nodes = collect_node_instances(editor, aspect, now);
  p.links = links_for(editor);
  p.sockets = collect_socket_instances(editor);
  p.mouse_position = editor.pointer_graph;
  p.preview_shader = editor.preview_shader;
  p.previews = collect_preview_instances(editor.graph, now);
  p.literals = collect_literals(editor.graph);
  p.inspector_uvs_strong = {infinity, infinity};
  p.inspector_uvs_soft = {infinity, infinity};
  p.blur_enabled = false;
  p.background_enabled = false;
  p.time = 0.0f;
  return p;
}

}  // namespace glint::nodes
