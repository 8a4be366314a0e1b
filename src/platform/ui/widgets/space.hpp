/*
 * An empty leaf that takes only the room its two lengths ask for within the limits, with nothing
 * to draw.
 */
#pragma once

#include "platform/ui/widget.hpp"

namespace glint::ui {

// Empty room of the given lengths (zero by default).
template <class Message>
class Space final : public Widget<Message> {
 public:
  Space(Length width = Length::fixed(0), Length height = Length::fixed(0))
      : width_(width), height_(height) {}

  Length width() const override { return width_; }
  Length height() const override { return height_; }
  LayoutNode layout(WidgetState&, Context&, const Limits& limits) override {
    // With no content, shrink lengths resolve to zero and fill lengths to the room the limits
    // give.
    return LayoutNode::leaf(limits.constrain(width_, height_).resolve(width_, height_, {0, 0}));
  }
  void draw(const WidgetState&, Context&, DrawList&, const Inherited&, const LayoutNode&,
            Cursor) const override {}

 private:
  Length width_;
  Length height_;
};

}  // namespace glint::ui
