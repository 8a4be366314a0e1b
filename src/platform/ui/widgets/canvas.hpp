#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/widget.hpp"
#include "platform/ui/widgets/program_widget.hpp"

namespace glint::ui {

struct Stroke {
  float width = 1;
  Color color = Color::white();
};

// A text placed on a canvas: `position` is the anchor the alignment refers to (Right puts the
// text's right edge on it, Bottom its last line's bottom, Center the middle).
struct CanvasText {
  std::string content{};
  Point position{};
  Color color = Color::white();
  std::optional<Font> font{};
  std::optional<float> size{};  // the application's default size when not given
  float line_height = 1.3f;
  float max_width = text::kUnbounded;
  text::HorizontalAlign align_x = text::HorizontalAlign::Left;
  text::VerticalAlign align_y = text::VerticalAlign::Top;
};

using CanvasItem = std::variant<QuadItem, TextItem>;

// What a canvas frame recorded, in the frame's own coordinates (origin at its top-left corner).
struct Geometry {
  std::vector<CanvasItem> items;
};

// A surface to draw shapes and texts on, as large as the canvas. Later drawings cover earlier
// ones. Strokes are centred on the outline of the shape.
class Frame {
 public:
  Frame(Context& ctx, Size size) : ctx_(ctx), size_(size) {}

  Size size() const { return size_; }
  float width() const { return size_.width; }
  float height() const { return size_.height; }
  Point center() const { return {size_.width / 2, size_.height / 2}; }

  void fill_rectangle(Point top_left, Size size, Background fill) {
    push_quad({top_left.x, top_left.y, size.width, size.height}, fill, 0, 0, {});
  }
  void stroke_rectangle(Point top_left, Size size, Stroke stroke) {
    const float h = stroke.width / 2;
    push_quad(
        {top_left.x - h, top_left.y - h, size.width + stroke.width, size.height + stroke.width},
        Color::transparent(), 0, stroke.width, stroke.color);
  }
  void fill_circle(Point center, float radius, Background fill) {
    push_quad({center.x - radius, center.y - radius, 2 * radius, 2 * radius}, fill, radius, 0, {});
  }
  void stroke_circle(Point center, float radius, Stroke stroke) {
    const float r = radius + stroke.width / 2;
    push_quad({center.x - r, center.y - r, 2 * r, 2 * r}, Color::transparent(), r, stroke.width,
              stroke.color);
  }
  void fill_text(CanvasText t) {
    text::TextStyle style = style_of(t.font, t.size, t.line_height, t.max_width);
    style.align_x = t.align_x;
    style.align_y = t.align_y;
    geometry_.items.push_back(TextItem{std::move(t.content), style, t.position, t.color, {}, {}});
  }

  // The height the text takes when wrapped at max_width, with exactly the wrapping fill_text
  // uses.
  float measure_text_height(std::string_view content, std::optional<Font> font,
                            std::optional<float> size, float line_height, float max_width) const {
    return ctx_.text().measure(content, style_of(font, size, line_height, max_width)).height;
  }
  Size measure_text(std::string_view content, std::optional<Font> font, std::optional<float> size,
                    float line_height, float max_width) const {
    return ctx_.text().measure(content, style_of(font, size, line_height, max_width));
  }

  Geometry into_geometry() { return std::move(geometry_); }

 private:
  text::TextStyle style_of(const std::optional<Font>& font, std::optional<float> size,
                           float line_height, float max_width) const {
    text::TextStyle s;
    s.font = ctx_.font(font);
    s.size = size.value_or(ctx_.default_size());
    s.line_height = line_height;
    s.max_width = max_width;
    return s;
  }
  void push_quad(Rectangle r, Background fill, float radius, float border, Color border_color) {
    geometry_.items.push_back(QuadItem{r, fill, radius, border, border_color, {}});
  }

  Context& ctx_;
  Size size_;
  Geometry geometry_;
};

// What a canvas shows and how it answers input. Positions given to it (bounds, cursor, event
// positions) are in window coordinates; frames are drawn in the canvas's own.
template <class Message>
class CanvasProgram {
 public:
  virtual ~CanvasProgram() = default;
  virtual std::vector<Geometry> draw(Context& ctx, Rectangle bounds, Cursor cursor) const = 0;
  // A message for the event, if any. The event stays uncaptured, so other widgets see it too.
  virtual std::optional<Message> update(const Event&, Rectangle, Cursor) { return std::nullopt; }
  virtual CursorShape mouse_interaction(Rectangle, Cursor) const { return CursorShape::Default; }
};

// Moves recorded geometry from frame coordinates to the window, clipped to the bounds.
inline void draw_geometry(DrawList& out, const Geometry& g, Rectangle bounds) {
  const Vector by{bounds.x, bounds.y};
  out.push_clip(bounds);
  for (const auto& item : g.items) {
    if (auto* q = std::get_if<QuadItem>(&item)) {
      QuadItem moved = *q;
      moved.bounds = q->bounds.translated(by);
      if (auto* lg = std::get_if<LinearGradient>(&moved.fill)) {
        lg->start = lg->start + by;
        lg->end = lg->end + by;
      }
      out.add_quad(std::move(moved));
    } else if (auto* t = std::get_if<TextItem>(&item)) {
      TextItem moved = *t;
      moved.anchor = t->anchor + by;
      out.add_text(std::move(moved));
    }
  }
  out.pop_clip();
}

template <class Message>
class Canvas final : public ProgramWidget<Message, CanvasProgram<Message>, Canvas<Message>> {
 public:
  using ProgramWidget<Message, CanvasProgram<Message>, Canvas<Message>>::ProgramWidget;

  void draw(const WidgetState&, Context& ctx, DrawList& out, const Inherited&,
            const LayoutNode& layout, Cursor cursor) const override {
    for (const Geometry& g : this->program().draw(ctx, layout.bounds, cursor))
      draw_geometry(out, g, layout.bounds);
  }
};

template <class Message, class P>
Canvas<Message> canvas(P program) {
  return Canvas<Message>(std::make_unique<P>(std::move(program)));
}

// A canvas program that speaks its own message type, placed where another is spoken: its messages
// pass through `map`. Drawing and the cursor are the program's own.
template <class To, class From, class P, class Map>
class MappedCanvasProgram final : public CanvasProgram<To> {
 public:
  MappedCanvasProgram(P program, Map map) : program_(std::move(program)), map_(std::move(map)) {}

  std::vector<Geometry> draw(Context& ctx, Rectangle bounds, Cursor cursor) const override {
    return program_.draw(ctx, bounds, cursor);
  }
  std::optional<To> update(const Event& event, Rectangle bounds, Cursor cursor) override {
    if (std::optional<From> m = program_.update(event, bounds, cursor)) return map_(std::move(*m));
    return std::nullopt;
  }
  CursorShape mouse_interaction(Rectangle bounds, Cursor cursor) const override {
    return program_.mouse_interaction(bounds, cursor);
  }

 private:
  P program_;
  Map map_;
};

// A canvas of `program`, whose messages of type From become messages of type To through `map`.
template <class To, class From, class P, class Map>
Canvas<To> canvas(P program, Map map) {
  return Canvas<To>(
      std::make_unique<MappedCanvasProgram<To, From, P, Map>>(std::move(program), std::move(map)));
}

}  // namespace glint::ui
