#pragma once

#include <memory>
#include <optional>

#include "platform/ui/shader_primitive.hpp"
#include "platform/ui/widget.hpp"
#include "platform/ui/widgets/program_widget.hpp"

namespace glint::ui {

// Builds one primitive per frame from the pointer and the widget's bounds (window coordinates).
template <class Message>
class ShaderProgram {
 public:
  virtual ~ShaderProgram() = default;
  virtual std::shared_ptr<ShaderPrimitive> draw(Cursor cursor, Rectangle bounds) const = 0;
  virtual std::optional<Message> update(const Event&, Rectangle, Cursor) { return std::nullopt; }
  virtual CursorShape mouse_interaction(Rectangle, Cursor) const { return CursorShape::Default; }
};

// A widget drawn by its own GPU passes, between the layers below and above it.
template <class Message>
class Shader final : public ProgramWidget<Message, ShaderProgram<Message>, Shader<Message>> {
 public:
  using ProgramWidget<Message, ShaderProgram<Message>, Shader<Message>>::ProgramWidget;

  void draw(const WidgetState&, Context&, DrawList& out, const Inherited&, const LayoutNode& layout,
            Cursor cursor) const override {
    if (auto primitive = this->program().draw(cursor, layout.bounds))
      out.add_custom(std::move(primitive), layout.bounds);
  }
};

template <class Message, class P>
Shader<Message> shader(P program) {
  return Shader<Message>(std::make_unique<P>(std::move(program)));
}

}  // namespace glint::ui
