#pragma once

#include <chrono>
#include <memory>

#include "node_view/pipeline/graph_primitive.hpp"
#include "nodes/editor/animated_editor.hpp"
#include "platform/ui/widgets/shader.hpp"

namespace glint::nodes {

// The node graph's primitive for one frame, from the editor state, for a widget of `bounds`
// (logical pixels) at `now`. A new link dragged out of a node that no longer exists is a broken
// invariant: "Drawing dummy link from nonexistent node!" (out of an output) or "Drawing dummy
// link to nonexistent node!" (out of an input).
GraphPrimitive draw_graph(const NodeEditor& editor, ui::Rectangle bounds,
                          std::chrono::steady_clock::time_point now);
// The same into `primitive`, whatever it held, in the storage its lists have.
void draw_graph(const NodeEditor& editor, ui::Rectangle bounds,
                std::chrono::steady_clock::time_point now, GraphPrimitive& primitive);

// The node graph's shader-widget program: reads the application's animated editor (which must
// outlive the widget tree it is part of) and keeps nothing of its own. Pointer and keys belong to
// the canvas above it.
template <class Message>
class GraphProgram final : public ui::ShaderProgram<Message> {
 public:
  explicit GraphProgram(const AnimatedEditor& editor) : editor_(&editor) {}

  std::shared_ptr<ui::ShaderPrimitive> draw(ui::Cursor, ui::Rectangle bounds) const override {
    return std::make_shared<GraphPrimitive>(
        draw_graph(editor_->editor, bounds, std::chrono::steady_clock::now()));
  }
  void redraw(ui::Cursor, ui::Rectangle bounds,
              std::shared_ptr<ui::ShaderPrimitive>& kept) const override {
    draw_graph(editor_->editor, bounds, std::chrono::steady_clock::now(),
               ui::reusable_primitive<GraphPrimitive>(kept));
  }

 private:
  const AnimatedEditor* editor_;
};

}  // namespace glint::nodes
