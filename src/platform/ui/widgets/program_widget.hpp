/*
 * A leaf widget that forwards its events and cursor shape to a program object it owns, and leaves
 * drawing to the derived widget, which reads the program through program(). Layout sizes the leaf
 * from its own lengths alone, since it has no content to measure, and by default it fills both
 * axes. The program sees each event together with the widget's laid-out bounds, so layout must run
 * before events or cursor queries.
 */
#pragma once

#include <memory>
#include <utility>

#include "platform/ui/widget.hpp"

namespace glint::ui {

// A leaf widget whose drawing, events and cursor shape come from a program object: the common
// part of the canvas and the shader widget. `Derived` supplies only `draw`.
template <class Message, class Program, class Derived>
class ProgramWidget : public Widget<Message> {
 public:
  explicit ProgramWidget(std::unique_ptr<Program> program) : program_(std::move(program)) {}

  Derived& width(Length l) & { return width_ = l, self(); }
  Derived&& width(Length l) && { return std::move(width(l)); }
  Derived& height(Length l) & { return height_ = l, self(); }
  Derived&& height(Length l) && { return std::move(height(l)); }

  Length width() const override { return width_; }
  Length height() const override { return height_; }

  LayoutNode layout(WidgetState&, Context&, const Limits& limits) override {
    return LayoutNode::leaf(limits.constrain(width_, height_).resolve(width_, height_, {0, 0}));
  }

  // Whether or not the program produces a message, the event is reported as Ignored, so the
  // program never captures it.
  Status on_event(WidgetState&, Context&, const Event& event, const LayoutNode& layout,
                  Cursor cursor, Shell<Message>& shell) override {
    if (auto m = program_->update(event, layout.bounds, cursor)) shell.publish(std::move(*m));
    return Status::Ignored;
  }

  CursorShape mouse_interaction(const WidgetState&, const LayoutNode& layout,
                                Cursor cursor) const override {
    return program_->mouse_interaction(layout.bounds, cursor);
  }

 protected:
  // Dereferences without a check, so a widget built from a null pointer must never reach here.
  const Program& program() const { return *program_; }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }

  std::unique_ptr<Program> program_;
  Length width_ = Length::fill();
  Length height_ = Length::fill();
};

}  // namespace glint::ui
