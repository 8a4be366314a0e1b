#pragma once

#include <optional>

#include "platform/ui/widget.hpp"

namespace glint::ui {

struct ContainerStyle {
  std::optional<Background> background;
  std::optional<Color> text_color;
  float radius = 0;
  float border_width = 0;
  Color border_color = Color::transparent();

  // The dark look: a near-black grey, white text, corners rounded by 2.
  static ContainerStyle dark() {
    return {Color::from_rgb8(17, 17, 17), Color::white(), 2, 0, Color::transparent()};
  }
  static ContainerStyle filled(Color c) { return {c, std::nullopt, 0, 0, Color::transparent()}; }
};

// One child, padded, aligned in the room the container takes, over an optional background.
template <class Message>
class Container final : public Widget<Message> {
 public:
  // The container fills along the axes its content fills, and shrinks around it otherwise.
  explicit Container(Element<Message> content)
      : content_(std::move(content)),
        width_(Length::fluid(content_->width())),
        height_(Length::fluid(content_->height())) {}

  Container& width(Length l) & { return width_ = l, *this; }
  Container&& width(Length l) && { return std::move(width(l)); }
  Container& height(Length l) & { return height_ = l, *this; }
  Container&& height(Length l) && { return std::move(height(l)); }
  Container& padding(Padding p) & { return padding_ = p, *this; }
  Container&& padding(Padding p) && { return std::move(padding(p)); }
  Container& align_x(Alignment a) & { return align_x_ = a, *this; }
  Container&& align_x(Alignment a) && { return std::move(align_x(a)); }
  Container& align_y(Alignment a) & { return align_y_ = a, *this; }
  Container&& align_y(Alignment a) && { return std::move(align_y(a)); }
  Container& center() & { return align_x_ = align_y_ = Alignment::Center, *this; }
  Container&& center() && { return std::move(center()); }
  Container& style(ContainerStyle s) & { return style_ = std::move(s), *this; }
  Container&& style(ContainerStyle s) && { return std::move(style(std::move(s))); }

  Length width() const override { return width_; }
  Length height() const override { return height_; }
  std::vector<Element<Message>*> children() override { return {&content_}; }

  LayoutNode layout(WidgetState& state, Context& ctx, const Limits& limits) override {
    Limits outer = limits.constrain(width_, height_);
    LayoutNode child = content_->layout(state.children[0], ctx, outer.shrink(padding_).loose());
    Size cs = child.bounds.size();
    Size size = outer.resolve(width_, height_,
                              {cs.width + padding_.horizontal(), cs.height + padding_.vertical()});
    child.align(align_x_, align_y_,
                {size.width - padding_.horizontal(), size.height - padding_.vertical()});
    child.bounds.x += padding_.left;
    child.bounds.y += padding_.top;
    return {{0, 0, size.width, size.height}, {std::move(child)}};
  }

  void draw(const WidgetState& state, Context& ctx, DrawList& out, const Inherited& style,
            const LayoutNode& layout, Cursor cursor) const override {
    if (style_.background || style_.border_width > 0) {
      out.add_quad(QuadItem{layout.bounds,
                            style_.background.value_or(Color::transparent()),
                            style_.radius,
                            style_.border_width,
                            style_.border_color,
                            {}});
    }
    Inherited inner = style;
    if (style_.text_color) inner.text_color = *style_.text_color;
    content_->draw(state.children[0], ctx, out, inner, layout.children[0], cursor);
  }

  Status on_event(WidgetState& state, Context& ctx, const Event& event, const LayoutNode& layout,
                  Cursor cursor, Shell<Message>& shell) override {
    return content_->on_event(state.children[0], ctx, event, layout.children[0], cursor, shell);
  }
  CursorShape mouse_interaction(const WidgetState& state, const LayoutNode& layout,
                                Cursor cursor) const override {
    return content_->mouse_interaction(state.children[0], layout.children[0], cursor);
  }

 private:
  Element<Message> content_;
  Length width_ = Length::shrink();
  Length height_ = Length::shrink();
  Padding padding_;
  Alignment align_x_ = Alignment::Start;
  Alignment align_y_ = Alignment::Start;
  ContainerStyle style_;
};

}  // namespace glint::ui
