/*
 * A leaf that shows one string: layout measures it with a style built from the context and the
 * available width, and stores that style for draw to reuse. Drawing puts the text at an anchor on
 * the edge or centre of the bounds chosen by the alignment, so layout must run before draw. Unset
 * font, size and colour fall back to the context's font, the context's default size and the
 * inherited text colour.
 */
#pragma once

#include <optional>
#include <string>

#include "platform/ui/widget.hpp"

namespace glint::ui {

// A block of text: wrapped at the width it is given, aligned inside its bounds.
template <class Message>
class Text final : public Widget<Message> {
 public:
  explicit Text(std::string content) : content_(std::move(content)) {}

  Text& font(Font f) & { return font_ = std::move(f), *this; }
  Text&& font(Font f) && { return std::move(font(std::move(f))); }
  Text& size(float s) & { return size_ = s, *this; }
  Text&& size(float s) && { return std::move(size(s)); }
  Text& line_height(float relative) & { return line_height_ = relative, *this; }
  Text&& line_height(float relative) && { return std::move(line_height(relative)); }
  Text& color(Color c) & { return color_ = c, *this; }
  Text&& color(Color c) && { return std::move(color(c)); }
  Text& width(Length l) & { return width_ = l, *this; }
  Text&& width(Length l) && { return std::move(width(l)); }
  Text& height(Length l) & { return height_ = l, *this; }
  Text&& height(Length l) && { return std::move(height(l)); }
  Text& align_x(text::HorizontalAlign a) & { return align_x_ = a, *this; }
  Text&& align_x(text::HorizontalAlign a) && { return std::move(align_x(a)); }
  Text& align_y(text::VerticalAlign a) & { return align_y_ = a, *this; }
  Text&& align_y(text::VerticalAlign a) && { return std::move(align_y(a)); }

  Length width() const override { return width_; }
  Length height() const override { return height_; }

  LayoutNode layout(WidgetState&, Context& ctx, const Limits& limits) override {
    Limits l = limits.constrain(width_, height_);
    // The wrap width is the largest width the limits allow, so text that fills wraps at the full
    // room it could get.
    style_ = style(ctx, l.max.width);
    // The measured text size is the content size that shrink lengths resolve to.
    return LayoutNode::leaf(l.resolve(width_, height_, ctx.text().measure(content_, style_)));
  }

  void draw(const WidgetState&, Context&, DrawList& out, const Inherited& inherited,
            const LayoutNode& layout, Cursor) const override {
    const Rectangle& b = layout.bounds;
    // Left and top alignment keep the bounds' corner, and the text style's own alignment then
    // places lines from that point.
    Point anchor{b.x, b.y};
    // For bounds at x 10 with width 100, centring puts the anchor at 60, and right alignment at
    // 110.
    if (align_x_ == text::HorizontalAlign::Center) anchor.x = b.x + b.width / 2;
    if (align_x_ == text::HorizontalAlign::Right) anchor.x = b.x + b.width;
    if (align_y_ == text::VerticalAlign::Center) anchor.y = b.y + b.height / 2;
    if (align_y_ == text::VerticalAlign::Bottom) anchor.y = b.y + b.height;
    out.add_text(TextItem{content_, style_, anchor, color_.value_or(inherited.text_color), {}, {}});
  }

 private:
  text::TextStyle style(Context& ctx, float max_width) const {
    text::TextStyle s;
    // The context turns an unset font into its own choice.
    s.font = ctx.font(font_);
    s.size = size_.value_or(ctx.default_size());
    s.line_height = line_height_;
    s.max_width = max_width;
    s.align_x = align_x_;
    s.align_y = align_y_;
    return s;
  }

  std::string content_;
  std::optional<Font> font_;
  std::optional<float> size_;
  // Relative to the size, so at size 16 each line is 20.8 pixels tall.
  float line_height_ = 1.3f;
  std::optional<Color> color_;
  Length width_ = Length::shrink();
  Length height_ = Length::shrink();
  text::HorizontalAlign align_x_ = text::HorizontalAlign::Left;
  text::VerticalAlign align_y_ = text::VerticalAlign::Top;
  // The style of the last layout, so that drawing wraps exactly where measuring did.
  text::TextStyle style_;
};

}  // namespace glint::ui
