#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <vector>

#include "core/vec2.hpp"
#include "node_view/pipeline/instances.hpp"
#include "nodes/editor/node_editor.hpp"
#include "nodes/graph/editor_graph.hpp"
#include "nodes/graph/elements/shader_function.hpp"

namespace glint::nodes {

// Each list below is made either as a new list or into `out`, replacing what it held in the
// storage it has (the lists of a frame drawn every frame allocate nothing once they have grown).

// The two colours of each kind's body (`colour_main`, `colour_body`), indexed by the kind.
struct KindColours {
  std::array<float, 3> main;
  std::array<float, 3> body;
};
inline constexpr std::array<KindColours, shader_function_count> kind_colours = {{
    {{1.0f, 0.0f, 0.0f}, {0.118f, 0.01f, 0.024f}},         // Add
    {{0.0f, 0.0f, 1.0f}, {0.032f, 0.118f, 0.768f}},        // Multiply
    {{0.0f, 0.2f, 1.0f}, {0.032f, 0.2f, 0.8f}},            // Divide
    {{1.0f, 0.0f, 0.2f}, {0.218f, 0.01f, 0.1f}},           // Subtract
    {{0.065f, 0.006f, 0.029f}, {0.289f, 0.049f, 0.198f}},  // Step
    {{0.897f, 0.189f, 0.033f}, {0.768f, 0.259f, 0.086f}},  // Modulo
    {{0.889f, 0.297f, 0.0f}, {1.0f, 0.371f, 0.056f}},      // Abs
    {{0.8f, 0.4f, 0.0f}, {0.9f, 0.4f, 0.1f}},              // Sqrt
    {{0.8f, 0.1f, 0.7f}, {0.9f, 0.0f, 0.95f}},             // Sin
    {{0.8f, 0.3f, 0.7f}, {0.9f, 0.2f, 0.95f}},             // Atan2
    {{0.078f, 0.719f, 0.038f}, {0.047f, 0.404f, 0.023f}},  // InputX
    {{0.032f, 0.708f, 0.07f}, {0.02f, 0.404f, 0.043f}},    // InputY
    {{0.032f, 0.708f, 0.07f}, {0.02f, 0.404f, 0.043f}},    // InputT
    {{0.868f, 0.966f, 0.87f}, {0.585f, 0.65f, 0.586f}},    // Output
    {{0.065f, 0.006f, 0.029f}, {0.289f, 0.049f, 0.198f}},  // LineStep
    {{0.01f, 0.01f, 0.01f}, {0.005f, 0.005f, 0.005f}},     // Cube
}};

constexpr const KindColours& colours_of(ShaderFunction kind) {
  return kind_colours[index_of(kind)];
}

// How far a node's preview is open at `now`, by the time since the node's `created` instant
// (0 when that lies in the future), over 0.3 s: opening it overshoots to 1.0666666 at 80 % of
// the way and settles at 1; closing falls smoothly from 1 to 0.
float preview_opening(const EditorNode& node, std::chrono::steady_clock::time_point now);

// 1 when the node is dragged, its body is under the pointer or it is selected; else 0.
float node_highlight(const NodeEditor& editor, NodeIndex node);

// The centre of menu slot `slot` in graph space: the menu is a column 0.2 graph units right of
// the canvas's left edge, entry i at 0.5 + i above its bottom edge, fixed on the screen while the
// view pans and zooms. aspect = canvas height / canvas width.
Vec2 animated_view_point(const NodeEditor& editor, float aspect, std::size_t slot);

// One body per live node in node index order, then one per menu entry in menu order.
std::vector<NodeInstance> collect_node_instances(const NodeEditor& editor, float aspect,
                                                 std::chrono::steady_clock::time_point now);
void collect_node_instances(const NodeEditor& editor, float aspect,
                            std::chrono::steady_clock::time_point now,
                            std::vector<NodeInstance>& out);

// Every input socket of every live node (node index order, then socket order), then the output
// socket of every live node that has one.
std::vector<SocketInstance> collect_socket_instances(const NodeEditor& editor);
void collect_socket_instances(const NodeEditor& editor, std::vector<SocketInstance>& out);

// A preview for each node, in topological order, whose preview is more than 0.4 open; `node` is
// the node's place in that order, counting the nodes without a preview too.
std::vector<PreviewInstance> collect_preview_instances(const EditorGraph& graph,
                                                       std::chrono::steady_clock::time_point now);
void collect_preview_instances(const EditorGraph& graph, std::chrono::steady_clock::time_point now,
                               std::vector<PreviewInstance>& out);

// The symbols of the live nodes (node index order) and then of the menu entries, one list per
// kind in kind order.
SymbolVariants collect_symbol_instances(const NodeEditor& editor, float aspect);
void collect_symbol_instances(const NodeEditor& editor, float aspect, SymbolVariants& out);

}  // namespace glint::nodes
