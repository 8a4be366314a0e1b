#pragma once

#include <utility>

#include "platform/ui/widget.hpp"

namespace glint::ui {

// One view's widget tree, laid out for a window size, ready to take events and to be drawn. The
// widget state lives outside, so that a tree built from the next view keeps it.
template <class Message>
class UserInterface {
 public:
  UserInterface(Element<Message> root, WidgetState& state, Context& ctx, Size viewport)
      : root_(std::move(root)), state_(state), ctx_(ctx), viewport_(viewport) {
    root_->reconcile(state_);
    layout_ = root_->layout(state_, ctx_, Limits{{0, 0}, viewport});
    layout_.place_absolute({0, 0});
  }

  Status dispatch(const Event& event, Cursor cursor, Shell<Message>& shell) {
    return root_->on_event(state_, ctx_, event, layout_, cursor, shell);
  }

  void draw(DrawList& out, Cursor cursor) {
    out.clear(viewport_);
    Inherited style{ctx_.theme().palette.text};
    root_->draw(state_, ctx_, out, style, layout_, cursor);
  }

  CursorShape mouse_interaction(Cursor cursor) const {
    return root_->mouse_interaction(state_, layout_, cursor);
  }

  const LayoutNode& layout() const { return layout_; }
  Size viewport() const { return viewport_; }

 private:
  Element<Message> root_;
  WidgetState& state_;
  Context& ctx_;
  Size viewport_;
  LayoutNode layout_;
};

}  // namespace glint::ui
