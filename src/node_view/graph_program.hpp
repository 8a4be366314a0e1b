#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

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
// the canvas above it. The primitive lists the preview programs in `upcoming` (which must outlive
// the widget tree too), if given. One that does not show the graph only has the renderer prepare
// it: its pipeline is made, and what the pipeline draws ahead is drawn, before the graph is shown.
template <class Message>
class GraphProgram final : public ui::ShaderProgram<Message> {
 public:
  using Programs = std::vector<std::shared_ptr<const std::string>>;

  explicit GraphProgram(const AnimatedEditor& editor, const Programs* upcoming = nullptr,
                        bool shown = true)
      : editor_(&editor), upcoming_(upcoming), shown_(shown) {}

  std::shared_ptr<ui::ShaderPrimitive> draw(ui::Cursor, ui::Rectangle bounds) const override {
    auto primitive = std::make_shared<GraphPrimitive>(
        draw_graph(editor_->editor, bounds, std::chrono::steady_clock::now()));
    finish(*primitive);
    return primitive;
  }
  void redraw(ui::Cursor, ui::Rectangle bounds,
              std::shared_ptr<ui::ShaderPrimitive>& kept) const override {
    GraphPrimitive& primitive = ui::reusable_primitive<GraphPrimitive>(kept);
    draw_graph(editor_->editor, bounds, std::chrono::steady_clock::now(), primitive);
    finish(primitive);
  }

 private:
  void finish(GraphPrimitive& primitive) const {
    if (upcoming_ != nullptr) {
      primitive.upcoming_previews = *upcoming_;
    } else {
      primitive.upcoming_previews.clear();
    }
    primitive.shown = shown_;
  }

  const AnimatedEditor* editor_;
  const Programs* upcoming_;
  bool shown_;
};

}  // namespace glint::nodes
