#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/vec2.hpp"
#include "node_view/pipeline/instances.hpp"
#include "nodes/graph/preview_shader.hpp"
#include "platform/ui/shader_primitive.hpp"

namespace glint::nodes {

// Everything the node pipeline needs for one frame of the node graph, built on the CPU from the
// editor state: the instances of every model, the literal values, the view transform, the
// pointer and the preview program. It owns its lists; the preview program is shared with the
// editor.
struct GraphPrimitive final : ui::ShaderPrimitive {
  // One list per kind, in kind order.
  SymbolVariants symbol_variants;
  // Node bodies, then menu entries.
  std::vector<NodeInstance> nodes;
  // Tube segments of every link, and of a link being drawn.
  std::vector<LinkInstance> links;
  // The segments of those links that `links` had no room for (0 when it holds them all).
  std::size_t dropped_link_segments = 0;
  // Input sockets, then output sockets.
  std::vector<SocketInstance> sockets;
  // The literal slot values in slot order.
  std::vector<float> literals;
  Vec2 pan;
  float zoom = 0;
  // The pointer in graph space.
  Vec2 mouse_position;
  // Where the inspector's crosses are; infinity keeps them off the canvas.
  Vec2 inspector_uvs_strong;
  Vec2 inspector_uvs_soft;
  std::shared_ptr<const PreviewShader> preview_shader;
  // Preview quads of the nodes whose preview is open.
  std::vector<PreviewInstance> previews;
  bool blur_enabled = false;
  // Off: no background of its own, so whatever lies under the widget shows between the nodes.
  bool background_enabled = false;
  float time = 0;
  // The preview programs the editor will change to next, nearest first, for the pipeline to
  // prepare ahead.
  std::vector<std::shared_ptr<const std::string>> upcoming_previews;
  // Off: the pipeline is made and prepares what it can, but nothing is drawn into the frame (the
  // node view is about to be shown).
  bool shown = true;

  // The toolkit's hooks: prepare makes the renderer's node pipeline on first use and uploads
  // this frame into it; render records its passes into the frame inside the clip rectangle
  // (defined with the pipeline, in nodes/pipeline).
  void prepare(const ui::PrepareInput& input) override;
  void render(const ui::RenderInput& input) override;
};

// "GraphPrimitive { symbol_variants: [[…], …], nodes: [...], … time: 0 }", fields by name in
// declaration order.
std::string to_string(const GraphPrimitive& primitive);
std::ostream& operator<<(std::ostream& out, const GraphPrimitive& primitive);

}  // namespace glint::nodes
