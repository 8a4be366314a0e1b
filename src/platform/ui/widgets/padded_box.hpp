#pragma once

#include <span>
#include <utility>

#include "platform/ui/widget.hpp"

namespace glint::ui {

// What a button and a container share: one child, padded, in a box that fills along the axes its
// content fills and shrinks around it otherwise. `Derived` is the widget, so that the setters
// chain on it.
template <class Message, class Derived>
class PaddedBox : public Widget<Message> {
 public:
  Derived& width(Length l) & { return width_ = l, self(); }
  Derived&& width(Length l) && { return std::move(width(l)); }
  Derived& height(Length l) & { return height_ = l, self(); }
  Derived&& height(Length l) && { return std::move(height(l)); }
  Derived& padding(Padding p) & { return padding_ = p, self(); }
  Derived&& padding(Padding p) && { return std::move(padding(p)); }

  Length width() const override { return width_; }
  Length height() const override { return height_; }
  std::span<Element<Message>> children() override { return {&content_, 1}; }

 protected:
  PaddedBox(Element<Message> content, Padding padding)
      : content_(std::move(content)),
        width_(Length::fluid(content_->width())),
        height_(Length::fluid(content_->height())),
        padding_(padding) {}

  // The box in the limits, its child laid out inside the padding and aligned in the room left.
  LayoutNode layout_box(WidgetState& state, Context& ctx, const Limits& limits, Alignment x,
                        Alignment y) {
    Limits outer = limits.constrain(width_, height_);
    LayoutNode child = content_->layout(state.children[0], ctx, outer.shrink(padding_).loose());
    Size cs = child.bounds.size();
    Size size = outer.resolve(width_, height_,
                              {cs.width + padding_.horizontal(), cs.height + padding_.vertical()});
    child.align(x, y, {size.width - padding_.horizontal(), size.height - padding_.vertical()});
    child.bounds.x += padding_.left;
    child.bounds.y += padding_.top;
    return LayoutNode::around(size, std::move(child));
  }

  Element<Message> content_;

 private:
  Derived& self() { return static_cast<Derived&>(*this); }

  Length width_;
  Length height_;
  Padding padding_;
};

}  // namespace glint::ui
