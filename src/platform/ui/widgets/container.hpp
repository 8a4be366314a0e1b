/*
 * Wraps one child with padding, alignment and an optional background and border, and passes any
 * text colour it sets down to that child. Layout comes from PaddedBox with the container's own
 * alignments. Events and cursor shapes go straight to the content, so the container never captures
 * anything by itself.
 */
#pragma once

#include <optional>

#include "platform/ui/widget.hpp"
#include "platform/ui/widgets/padded_box.hpp"

namespace glint::ui {

// An empty background draws no fill, and an empty text_color leaves the inherited colour in place.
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
  // Only the fill is set: texts inside keep the colour they inherit, and the corners stay square.
  static ContainerStyle filled(Color c) { return {c, std::nullopt, 0, 0, Color::transparent()}; }
};

// One child, padded, aligned in the room the container takes, over an optional background.
template <class Message>
class Container final : public PaddedBox<Message, Container<Message>> {
  using Box = PaddedBox<Message, Container<Message>>;

 public:
  // The container fills along the axes its content fills, and shrinks around it otherwise.
  explicit Container(Element<Message> content) : Box(std::move(content), Padding{}) {}

  using Box::height;
  using Box::padding;
  using Box::width;
  Container& align_x(Alignment a) & { return align_x_ = a, *this; }
  Container&& align_x(Alignment a) && { return std::move(align_x(a)); }
  Container& align_y(Alignment a) & { return align_y_ = a, *this; }
  Container&& align_y(Alignment a) && { return std::move(align_y(a)); }
  Container& center() & { return align_x_ = align_y_ = Alignment::Center, *this; }
  Container&& center() && { return std::move(center()); }
  Container& style(ContainerStyle s) & { return style_ = std::move(s), *this; }
  Container&& style(ContainerStyle s) && { return std::move(style(std::move(s))); }

  LayoutNode layout(WidgetState& state, Context& ctx, const Limits& limits) override {
    return this->layout_box(state, ctx, limits, align_x_, align_y_);
  }

  void draw(const WidgetState& state, Context& ctx, DrawList& out, const Inherited& style,
            const LayoutNode& layout, Cursor cursor) const override {
    // A border with no background still draws, over a transparent fill; with neither, nothing is
    // added.
    if (style_.background || style_.border_width > 0) {
      out.add_quad(QuadItem{layout.bounds,
                            style_.background.value_or(Color::transparent()),
                            style_.radius,
                            style_.border_width,
                            style_.border_color,
                            {}});
    }
    // This is a copy, so the override reaches only this container's content and not its siblings.
    Inherited inner = style;
    if (style_.text_color) inner.text_color = *style_.text_color;
    this->content_->draw(state.children[0], ctx, out, inner, layout.children[0], cursor);
  }

  Status on_event(WidgetState& state, Context& ctx, const Event& event, const LayoutNode& layout,
                  Cursor cursor, Shell<Message>& shell) override {
    // The event reaches the content unchanged, and the content's status becomes the container's.
    return this->content_->on_event(state.children[0], ctx, event, layout.children[0], cursor,
                                    shell);
  }
  CursorShape mouse_interaction(const WidgetState& state, const LayoutNode& layout,
                                Cursor cursor) const override {
    return this->content_->mouse_interaction(state.children[0], layout.children[0], cursor);
  }

 private:
  // Both alignments begin at Start, so content sits at the start of each axis until align_x,
  // align_y or center changes them.
  Alignment align_x_ = Alignment::Start;
  Alignment align_y_ = Alignment::Start;
  ContainerStyle style_;
};

}  // namespace glint::ui
