#pragma once

#include <memory>
#include <optional>

#include "platform/ui/shader_primitive.hpp"
#include "platform/ui/widget.hpp"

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
class Shader final : public Widget<Message> {
 public:
  explicit Shader(std::unique_ptr<ShaderProgram<Message>> program) : program_(std::move(program)) {}

  Shader& width(Length l) & { return width_ = l, *this; }
  Shader&& width(Length l) && { return std::move(width(l)); }
  Shader& height(Length l) & { return height_ = l, *this; }
  Shader&& height(Length l) && { return std::move(height(l)); }

  Length width() const override { return width_; }
  Length height() const override { return height_; }

  LayoutNode layout(WidgetState&, Context&, const Limits& limits) override {
    return LayoutNode::leaf(limits.constrain(width_, height_).resolve(width_, height_, {0, 0}));
  }
  void draw(const WidgetState&, Context&, DrawList& out, const Inherited&, const LayoutNode& layout,
            Cursor cursor) const override {
    if (auto primitive = program_->draw(cursor, layout.bounds))
      out.add_custom(std::move(primitive), layout.bounds);
  }
  Status on_event(WidgetState&, Context&, const Event& event, const LayoutNode& layout,
                  Cursor cursor, Shell<Message>& shell) override {
    if (auto m = program_->update(event, layout.bounds, cursor)) shell.publish(std::move(*m));
    return Status::Ignored;
  }
  CursorShape mouse_interaction(const WidgetState&, const LayoutNode& layout,
                                Cursor cursor) const override {
    return program_->mouse_interaction(layout.bounds, cursor);
  }

 private:
  std::unique_ptr<ShaderProgram<Message>> program_;
  Length width_ = Length::fill();
  Length height_ = Length::fill();
};

template <class Message, class P>
Shader<Message> shader(P program) {
  return Shader<Message>(std::make_unique<P>(std::move(program)));
}

}  // namespace glint::ui
