#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// The quad moved by `by`, its gradient with it.
inline QuadItem translated(QuadItem q, Vector by) {
  q.bounds = q.bounds.translated(by);
  if (auto* lg = std::get_if<LinearGradient>(&q.fill)) {
    lg->start = lg->start + by;
    lg->end = lg->end + by;
  }
  return q;
}

// Adds recorded geometry to the list, moved by `by`, under the list's clip.
inline void add_translated(DrawList& out, const Geometry& g, Vector by) {
  for (const auto& item : g.items) {
    if (auto* q = std::get_if<QuadItem>(&item)) {
      out.add_quad(translated(*q, by));
    } else if (auto* t = std::get_if<TextItem>(&item)) {
      out.add_text(t->content, t->style, t->anchor + by, t->color, t->spans);
    }
  }
}

// A surface to draw shapes and texts on, as large as the canvas. Later drawings cover earlier
// ones. Strokes are centred on the outline of the shape. A frame either records what is drawn
// (into_geometry hands it over) or draws it straight into a draw list, placed at an origin of the
// list's coordinates, under the list's clip.
class Frame {
 public:
  Frame(Context& ctx, Size size) : ctx_(ctx), size_(size) {}
  Frame(Context& ctx, Size size, DrawList& out, Point origin)
      : ctx_(ctx), size_(size), out_(&out), origin_{origin.x, origin.y} {}

  Context& context() const { return ctx_; }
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
    text::TextStyle style =
        style_of(t.font ? &*t.font : nullptr, t.size, t.line_height, t.max_width);
    style.align_x = t.align_x;
    style.align_y = t.align_y;
    if (out_ != nullptr) {
      fill_text(t.content, t.position, t.color, style);
      return;
    }
    geometry_.items.push_back(TextItem{std::move(t.content), style, t.position, t.color, {}, {}});
  }
  // A text set in `style` (see text_style) with its anchor at `position`; the content is copied.
  void fill_text(std::string_view content, Point position, Color color,
                 const text::TextStyle& style) {
    if (out_ != nullptr) {
      out_->add_text(content, style, position + origin_, color);
      return;
    }
    geometry_.items.push_back(TextItem{std::string(content), style, position, color, {}, {}});
  }
  // The style in which fill_text(CanvasText) sets a text of this font, size, line height,
  // wrapping width and alignment.
  text::TextStyle text_style(const Font& font, float size, float line_height, float max_width,
                             text::HorizontalAlign align_x = text::HorizontalAlign::Left,
                             text::VerticalAlign align_y = text::VerticalAlign::Top) const {
    text::TextStyle s = style_of(&font, size, line_height, max_width);
    s.align_x = align_x;
    s.align_y = align_y;
    return s;
  }
  // Geometry recorded elsewhere, drawn into this frame.
  void append(const Geometry& g) {
    if (out_ != nullptr) {
      add_translated(*out_, g, origin_);
      return;
    }
    geometry_.items.insert(geometry_.items.end(), g.items.begin(), g.items.end());
  }

  // The height the text takes when wrapped at max_width, with exactly the wrapping fill_text
  // uses.
  float measure_text_height(std::string_view content, std::optional<Font> font,
                            std::optional<float> size, float line_height, float max_width) const {
    return measure_text(content, font, size, line_height, max_width).height;
  }
  Size measure_text(std::string_view content, std::optional<Font> font, std::optional<float> size,
                    float line_height, float max_width) const {
    return measure_text(content, style_of(font ? &*font : nullptr, size, line_height, max_width));
  }
  // The size of the text set in `style`.
  Size measure_text(std::string_view content, const text::TextStyle& style) const {
    return ctx_.text().measure(content, style);
  }

  // What a recording frame recorded.
  Geometry into_geometry() { return std::move(geometry_); }

 private:
  text::TextStyle style_of(const Font* font, std::optional<float> size, float line_height,
                           float max_width) const {
    text::TextStyle s;
    s.font = font != nullptr ? ctx_.font(*font) : ctx_.default_font();
    s.size = size.value_or(ctx_.default_size());
    s.line_height = line_height;
    s.max_width = max_width;
    return s;
  }
  void push_quad(Rectangle r, Background fill, float radius, float border, Color border_color) {
    QuadItem q{r, fill, radius, border, border_color, {}};
    if (out_ != nullptr) {
      out_->add_quad(translated(std::move(q), origin_));
      return;
    }
    geometry_.items.push_back(std::move(q));
  }

  Context& ctx_;
  Size size_;
  Geometry geometry_;
  DrawList* out_ = nullptr;
  Vector origin_;
};

// What a canvas shows and how it answers input. Positions given to it (bounds, cursor, event
// positions) are in window coordinates; frames are drawn in the canvas's own.
template <class Message>
class CanvasProgram {
 public:
  virtual ~CanvasProgram() = default;
  virtual std::vector<Geometry> draw(Context& ctx, Rectangle bounds, Cursor cursor) const = 0;
  // Draws into `frame`, as large as the bounds: the canvas widget draws through this, with a frame
  // that goes straight into the window's draw list. By default the frames of draw, one after the
  // other; a program that draws into the frame itself saves their recording.
  virtual void paint(Frame& frame, Rectangle bounds, Cursor cursor) const {
    for (const Geometry& g : draw(frame.context(), bounds, cursor)) frame.append(g);
  }
  // A message for the event, if any. The event stays uncaptured, so other widgets see it too.
  virtual std::optional<Message> update(const Event&, Rectangle, Cursor) { return std::nullopt; }
  virtual CursorShape mouse_interaction(Rectangle, Cursor) const { return CursorShape::Default; }
};

// Moves recorded geometry from frame coordinates to the window, clipped to the bounds.
inline void draw_geometry(DrawList& out, const Geometry& g, Rectangle bounds) {
  out.push_clip(bounds);
  add_translated(out, g, {bounds.x, bounds.y});
  out.pop_clip();
}

template <class Message>
class Canvas final : public ProgramWidget<Message, CanvasProgram<Message>, Canvas<Message>> {
 public:
  using ProgramWidget<Message, CanvasProgram<Message>, Canvas<Message>>::ProgramWidget;

  void draw(const WidgetState&, Context& ctx, DrawList& out, const Inherited&,
            const LayoutNode& layout, Cursor cursor) const override {
    const Rectangle& b = layout.bounds;
    out.push_clip(b);
    Frame frame(ctx, b.size(), out, b.position());
    this->program().paint(frame, b, cursor);
    out.pop_clip();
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
  void paint(Frame& frame, Rectangle bounds, Cursor cursor) const override {
    program_.paint(frame, bounds, cursor);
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
