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
  // The frame's primitive into `kept`, which holds the widget's primitive of the frame before (or
  // nothing). A program may fill that one again, lists and all, where no one else holds it any
  // more (see reusable_primitive); by default `kept` takes a new one from draw.
  virtual void redraw(Cursor cursor, Rectangle bounds,
                      std::shared_ptr<ShaderPrimitive>& kept) const {
    kept = draw(cursor, bounds);
  }
  virtual std::optional<Message> update(const Event&, Rectangle, Cursor) { return std::nullopt; }
  virtual CursorShape mouse_interaction(Rectangle, Cursor) const { return CursorShape::Default; }
};

// The primitive in `kept` to fill again when it is a P that no one else holds (the draw list that
// took it has let go of it), else a new P, which `kept` then holds.
template <class P>
P& reusable_primitive(std::shared_ptr<ShaderPrimitive>& kept) {
  if (auto* p = dynamic_cast<P*>(kept.get()); p != nullptr && kept.use_count() == 1) return *p;
  auto fresh = std::make_shared<P>();
  P& p = *fresh;
  kept = std::move(fresh);
  return p;
}

// A widget drawn by its own GPU passes, between the layers below and above it.
template <class Message>
class Shader final : public ProgramWidget<Message, ShaderProgram<Message>, Shader<Message>> {
 public:
  using ProgramWidget<Message, ShaderProgram<Message>, Shader<Message>>::ProgramWidget;

  struct State {
    // From one frame to the next: the primitive of the frame before, for the program to fill
    // again.
    std::shared_ptr<ShaderPrimitive> primitive;
  };
  std::type_index tag() const override { return typeid(State); }
  std::shared_ptr<void> make_state() const override { return std::make_shared<State>(); }

  void draw(const WidgetState& state, Context&, DrawList& out, const Inherited&,
            const LayoutNode& layout, Cursor cursor) const override {
    std::shared_ptr<ShaderPrimitive>& primitive = state.get<State>().primitive;
    this->program().redraw(cursor, layout.bounds, primitive);
    if (primitive) out.add_custom(primitive, layout.bounds);
  }
};

template <class Message, class P>
Shader<Message> shader(P program) {
  return Shader<Message>(std::make_unique<P>(std::move(program)));
}

}  // namespace glint::ui
