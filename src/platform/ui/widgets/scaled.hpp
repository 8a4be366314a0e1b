#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <utility>

#include "platform/ui/widget.hpp"

namespace glint::ui {

// Content laid out at a size of its own and shown uniformly scaled to the widget's box. The
// content is `design` logical pixels, made longer along the axis in which the box is relatively
// longer, so that it covers the box exactly; the scale is the box's size over that. Inside, all is
// in the content's pixels: its layout, what it draws (texts keep the wrapping of their own size
// and are rasterised at the size shown, so they stay sharp) and the pointer positions of the
// events and the cursor it is given. The content's layout nodes stay in those coordinates.
template <class Message>
class Scaled final : public Widget<Message> {
 public:
  Scaled(Element<Message> content, Size design) : content_{std::move(content)}, design_(design) {}

  Scaled& width(Length l) & { return width_ = l, *this; }
  Scaled&& width(Length l) && { return std::move(width(l)); }
  Scaled& height(Length l) & { return height_ = l, *this; }
  Scaled&& height(Length l) && { return std::move(height(l)); }

  Length width() const override { return width_; }
  Length height() const override { return height_; }
  std::span<Element<Message>> children() override { return content_; }

  // The size the content is laid out at in a box of `box` (the design size when the box or the
  // design has no area).
  static Size content_size(Size box, Size design) {
    const float kx = box.width / design.width, ky = box.height / design.height;
    if (!(kx > 0) || !(ky > 0) || !std::isfinite(kx) || !std::isfinite(ky)) return design;
    if (kx <= ky) return {design.width, std::max(design.height, box.height / kx)};
    return {std::max(design.width, box.width / ky), design.height};
  }

  // From the content's coordinates to those around the widget, for a laid-out widget; nothing
  // when its box has no area.
  static std::optional<Transform> transform(const LayoutNode& layout) {
    const Rectangle& box = layout.bounds;
    const Rectangle& content = layout.children.at(0).bounds;
    const float k = std::min(box.width / content.width, box.height / content.height);
    if (!(k > 0) || !std::isfinite(k)) return std::nullopt;
    return Transform{{box.x - k * content.x, box.y - k * content.y}, k};
  }

  LayoutNode layout(WidgetState& state, Context& ctx, const Limits& limits) override {
    const Size box = limits.constrain(width_, height_).resolve(width_, height_, {0, 0});
    LayoutNode child =
        content_[0]->layout(state.children[0], ctx, Limits::exact(content_size(box, design_)));
    child.move_to({0, 0});
    return LayoutNode::around(box, std::move(child));
  }

  void draw(const WidgetState& state, Context& ctx, DrawList& out, const Inherited& style,
            const LayoutNode& layout, Cursor cursor) const override {
    const std::optional<Transform> t = transform(layout);
    if (!t) return;
    out.push_clip(layout.bounds);
    out.push_transform(*t);
    content_[0]->draw(state.children[0], ctx, out, style, layout.children[0], inside(cursor, *t));
    out.pop_transform();
    out.pop_clip();
  }

  Status on_event(WidgetState& state, Context& ctx, const Event& event, const LayoutNode& layout,
                  Cursor cursor, Shell<Message>& shell) override {
    const std::optional<Transform> t = transform(layout);
    // Without a box the content has no place for the pointer; it still hears the rest.
    if (!t) {
      if (std::holds_alternative<CursorMoved>(event) ||
          std::holds_alternative<WheelScrolled>(event))
        return Status::Ignored;
      return content_[0]->on_event(state.children[0], ctx, event, layout.children[0],
                                   Cursor::unavailable(), shell);
    }
    return content_[0]->on_event(state.children[0], ctx, inside(event, *t), layout.children[0],
                                 inside(cursor, *t), shell);
  }

  CursorShape mouse_interaction(const WidgetState& state, const LayoutNode& layout,
                                Cursor cursor) const override {
    const std::optional<Transform> t = transform(layout);
    if (!t) return CursorShape::Default;
    return content_[0]->mouse_interaction(state.children[0], layout.children[0],
                                          inside(cursor, *t));
  }

 private:
  static Cursor inside(Cursor cursor, const Transform& t) {
    if (std::optional<Point> p = cursor.raw_position()) return cursor.moved_to(t.invert(*p));
    return cursor;
  }
  // The event with its positions and pixel distances in the content's pixels.
  static Event inside(const Event& event, const Transform& t) {
    if (const auto* moved = std::get_if<CursorMoved>(&event))
      return CursorMoved{t.invert(moved->position)};
    if (const auto* wheel = std::get_if<WheelScrolled>(&event);
        wheel != nullptr && wheel->unit == ScrollUnit::Pixels) {
      WheelScrolled scrolled = *wheel;
      scrolled.delta = {wheel->delta.x / t.scale, wheel->delta.y / t.scale};
      return scrolled;
    }
    return event;
  }

  std::array<Element<Message>, 1> content_;
  Size design_;
  Length width_ = Length::fill();
  Length height_ = Length::fill();
};

}  // namespace glint::ui
