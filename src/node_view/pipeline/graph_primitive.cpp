/*
 * Connects the per-frame description of the node graph to the toolkit's shader-primitive hooks and
 * gives it a text form. prepare looks the node pipeline up in the renderer's shared storage,
 * creates and stores it on the first frame, then hands it this primitive together with the bounds
 * and viewport. render fetches the same pipeline with get, so it relies on an earlier prepare
 * having stored it, and ends the program when the pipeline reports failure. to_string prints every
 * field by name, except the upcoming previews and the shown flag.
 */
#include "node_view/pipeline/graph_primitive.hpp"

#include <fmt/format.h>

#include "core/fatal.hpp"
#include "node_view/pipeline/node_pipeline.hpp"

namespace glint::nodes {
namespace {

// Joins the items as "[a, b, c]", and an empty vector gives "[]". Numbers go through fmt; other
// records go through their own to_string overload.
template <class T>
std::string list(const std::vector<T>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) out += ", ";
    if constexpr (std::is_arithmetic_v<T>) {
      out += fmt::format("{}", items[i]);
    } else {
      out += to_string(items[i]);
    }
  }
  return out + "]";
}

// A Vec2 as "[x, y]".
std::string pair(Vec2 v) { return fmt::format("[{}, {}]", v.x, v.y); }

// "None" for no program; otherwise only the generation and whether a compiled shader is present,
// never the program text.
std::string preview(const std::shared_ptr<const PreviewShader>& shader) {
  if (!shader) return "None";
  return fmt::format("PreviewShader {{ generation: {}, shader: {} }}", shader->version.generation,
                     shader->shader ? "Some" : "None");
}

}  // namespace

void GraphPrimitive::prepare(const ui::PrepareInput& input) {
  NodePipeline* pipeline = input.storage.find<NodePipeline>();
  if (pipeline == nullptr) {
    // Only the first frame reaches this line: the stored pipeline is found by every later prepare.
    pipeline = &input.storage.store(NodePipeline::create(input.gpu, input.format));
  }
  pipeline->prepare(*this, input.gpu, input.bounds, input.viewport);
}

void GraphPrimitive::render(const ui::RenderInput& input) {
  const NodePipeline& pipeline = input.storage.get<NodePipeline>();
  const ClipRect clip{static_cast<float>(input.clip.x), static_cast<float>(input.clip.y),
                      static_cast<float>(input.clip.width), static_cast<float>(input.clip.height)};
  // The pipeline's render returns false on a GPU error, and that cannot be recovered from here.
  if (!pipeline.render(input.target, input.encoder, clip)) fatal("GPU error rendering nodes!");
}

std::string to_string(const GraphPrimitive& p) {
  std::string symbols = "[";
  // One inner list per kind, so the result reads "[[…], […], …]".
  for (std::size_t k = 0; k < p.symbol_variants.size(); ++k) {
    if (k != 0) symbols += ", ";
    symbols += list(p.symbol_variants[k]);
  }
  symbols += "]";
  return fmt::format(
      "GraphPrimitive {{ symbol_variants: {}, nodes: {}, links: {}, dropped_link_segments: {}, "
      "sockets: {}, literals: {}, pan: {}, zoom: {}, mouse_position: {}, inspector_uvs_strong: "
      "{}, inspector_uvs_soft: {}, preview_shader: {}, previews: {}, blur_enabled: {}, "
      "background_enabled: {}, time: {} }}",
      symbols, list(p.nodes), list(p.links), p.dropped_link_segments, list(p.sockets),
      list(p.literals), pair(p.pan), p.zoom, pair(p.mouse_position), pair(p.inspector_uvs_strong),
      pair(p.inspector_uvs_soft), preview(p.preview_shader), list(p.previews), p.blur_enabled,
      p.background_enabled, p.time);
}

std::ostream& operator<<(std::ostream& out, const GraphPrimitive& primitive) {
  return out << to_string(primitive);
}

}  // namespace glint::nodes
