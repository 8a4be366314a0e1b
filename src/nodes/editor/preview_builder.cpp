/*
 * Returns a closure that captures the GPU context by reference and rebuilds an editor's preview
 * shader from its graph.
 */
#include "nodes/editor/preview_builder.hpp"

#include "nodes/graph/preview_shader.hpp"

namespace glint {

PreviewBuilder gpu_preview_builder(const gpu::Context& context) {
  return [&context](NodeEditor& editor) {
    build_preview_shader(context, editor.graph, editor.preview_shader, editor.error);
  };
}

}  // namespace glint
