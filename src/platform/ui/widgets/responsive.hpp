/*
 * A widget whose content is rebuilt by a callback from the size it is given at every layout, then
 * matched to one child state and laid out in that size. Drawing, events and cursor queries go to
 * the content built by the most recent layout and do nothing until one has run. Both axes always
 * fill, so the size handed to the callback is the full room the limits allow.
 */
#pragma once

#include <functional>

#include "platform/ui/widget.hpp"

namespace glint::ui {

// Content built from the size the area is given, each time the area is laid out.
template <class Message>
class Responsive final : public Widget<Message> {
 public:
  explicit Responsive(std::function<Element<Message>(Size)> build) : build_(std::move(build)) {}

  Length width() const override { return Length::fill(); }
  Length height() const override { return Length::fill(); }

  // The content does not exist before layout; it is matched to its state there.
  void reconcile(WidgetState& state) override {
    // The child slot is reset only when the state belonged to another widget type, so content
    // rebuilt at the next layout keeps its state.
    if (state.tag != typeid(Responsive)) {
      state.tag = typeid(Responsive);
      state.state = nullptr;
      state.children.assign(1, WidgetState{});
    }
  }

  LayoutNode layout(WidgetState& state, Context& ctx, const Limits& limits) override {
    // A content size of zero means the size is taken from the fill lengths and the limits alone.
    Size size = limits.resolve(Length::fill(), Length::fill(), {0, 0});
    content_ = build_(size);
    // Guards against a state that reconcile did not prepare, since the line after it indexes child
    // 0.
    if (state.children.size() != 1) state.children.assign(1, WidgetState{});
    content_->reconcile(state.children[0]);
    // A minimum of zero lets the content shrink below the size, while it may grow no larger than
    // it.
    LayoutNode child = content_->layout(state.children[0], ctx, Limits{{0, 0}, size});
    return LayoutNode::around(size, std::move(child));
  }

  void draw(const WidgetState& state, Context& ctx, DrawList& out, const Inherited& style,
            const LayoutNode& layout, Cursor cursor) const override {
    if (content_) content_->draw(state.children[0], ctx, out, style, layout.children[0], cursor);
  }
  Status on_event(WidgetState& state, Context& ctx, const Event& event, const LayoutNode& layout,
                  Cursor cursor, Shell<Message>& shell) override {
    if (!content_) return Status::Ignored;
    return content_->on_event(state.children[0], ctx, event, layout.children[0], cursor, shell);
  }
  CursorShape mouse_interaction(const WidgetState& state, const LayoutNode& layout,
                                Cursor cursor) const override {
    if (!content_) return CursorShape::Default;
    return content_->mouse_interaction(state.children[0], layout.children[0], cursor);
  }

 private:
  std::function<Element<Message>(Size)> build_;
  Element<Message> content_;
};

}  // namespace glint::ui
