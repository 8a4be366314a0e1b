#include "nodes/editor/node_editor.hpp"

#include "core/fatal.hpp"

namespace glint {

void build_preview_shader(NodeEditor& editor) {
  if (!editor.build_preview) fatal("The node editor has no preview shader builder!");
  editor.build_preview(editor);
}

}  // namespace glint
