/*
 * Sets up a NodeEditor around its graph and a first preview shader, and replaces that shader when
 * the current graph compiles.
 */
#include "nodes/editor/node_editor.hpp"

#include "core/fatal.hpp"

namespace glint {

NodeEditor::NodeEditor(EditorGraph graph, PreviewShader preview_shader,
                       std::shared_ptr<const PreviewCompiler> preview_compiler)
    : graph(std::move(graph)),
      hover_since(std::chrono::steady_clock::now()),
      preview_compiler(std::move(preview_compiler)),
      preview_shader(std::make_shared<const PreviewShader>(std::move(preview_shader))) {
  // build_preview_shader dereferences this compiler unchecked, so a null one stops here.
  if (!this->preview_compiler) fatal("The node editor has no preview shader builder!");
}

void build_preview_shader(NodeEditor& editor) {
  auto next = next_preview_shader(*editor.preview_compiler, editor.graph, *editor.preview_shader);
  if (!next) {
    // On failure the previous shader stays in use.
    editor.error = next.error();
    return;
  }
  // A new shared object is made; holders of the old pointer keep the old shader.
  editor.preview_shader = std::make_shared<const PreviewShader>(std::move(next).value());
}

}  // namespace glint
