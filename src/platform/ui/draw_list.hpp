#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/text/text_types.hpp"
#include "platform/ui/geometry.hpp"

namespace glint::ui {

class ShaderPrimitive;

// A linear gradient between two points (window coordinates), from one colour to another;
// outside the segment the end colours continue.
struct LinearGradient {
  Point start;
  Point end;
  Color from;
  Color to;
  bool operator==(const LinearGradient&) const = default;
};

using Background = std::variant<Color, LinearGradient>;

// A rectangle with rounded corners, filled and optionally bordered on the inside. A circle is a
// square whose radius is half its side.
struct QuadItem {
  Rectangle bounds;
  Background fill = Color::transparent();
  float radius = 0;
  float border_width = 0;
  Color border_color = Color::transparent();
  Rectangle clip;
};

// A colour for the bytes [begin, end) of a text; bytes no span covers take the item's colour.
struct ColorSpan {
  uint32_t begin = 0;
  uint32_t end = 0;
  Color color;
};

// A text set in its style (size, wrapping width) and shown `scale` times as large: a text of a
// scaled part of the tree keeps the layout of its own size and is rasterised at the shown one.
struct TextItem {
  std::string content;
  text::TextStyle style;
  Point anchor;
  Color color;
  std::vector<ColorSpan> spans;  // sorted by begin, not overlapping
  Rectangle clip;
  float scale = 1;
};

// A shader widget's primitive (owned by the list); the renderer calls its prepare and render
// hooks in tree order.
struct CustomItem {
  ShaderPrimitive* primitive = nullptr;
  Rectangle bounds;
  Rectangle clip;
};

using DrawItem = std::variant<QuadItem, TextItem, CustomItem>;

// How the coordinates of a part of the tree map to the window's: window = offset + scale · p. The
// scale is uniform, so that circles stay round and texts keep their shape.
struct Transform {
  Vector offset{0, 0};
  float scale = 1;
  bool operator==(const Transform&) const = default;

  Point apply(Point p) const { return {offset.x + scale * p.x, offset.y + scale * p.y}; }
  Rectangle apply(const Rectangle& r) const {
    return {offset.x + scale * r.x, offset.y + scale * r.y, scale * r.width, scale * r.height};
  }
  // The point that `apply` takes to p.
  Point invert(Point p) const { return {(p.x - offset.x) / scale, (p.y - offset.y) / scale}; }
  // This transform after `inner`: inner's coordinates straight to this one's target.
  Transform after(const Transform& inner) const {
    return {{offset.x + scale * inner.offset.x, offset.y + scale * inner.offset.y},
            scale * inner.scale};
  }
};

// What a frame shows, in logical window coordinates and in painting order: later items cover
// earlier ones. Every item carries the clip rectangle that was current when it was added. What is
// added under a pushed transform (clips included) is given in that transform's coordinates and
// kept in the window's.
class DrawList {
 public:
  explicit DrawList(Size viewport = {}) : viewport_(viewport) {
    clips_.push_back({0, 0, viewport.width, viewport.height});
  }

  void push_clip(Rectangle r) { clips_.push_back(clips_.back().intersection(transform_.apply(r))); }
  void pop_clip() {
    if (clips_.size() > 1) clips_.pop_back();
  }
  // The current clip, in window coordinates.
  Rectangle clip() const { return clips_.back(); }

  // Items added until the matching pop_transform are in coordinates that `t` maps to those of
  // the items around them.
  void push_transform(Transform t) {
    transforms_.push_back(transform_);
    transform_ = transform_.after(t);
  }
  void pop_transform() {
    if (transforms_.empty()) return;
    transform_ = transforms_.back();
    transforms_.pop_back();
  }
  // From the coordinates of what is added now to the window's.
  const Transform& transform() const { return transform_; }

  void add_quad(QuadItem q) {
    if (transform_ != Transform{}) q = transformed(std::move(q));
    q.clip = clip();
    items_.push_back(std::move(q));
  }
  void add_text(TextItem t) {
    t.anchor = transform_.apply(t.anchor);
    t.scale *= transform_.scale;
    t.clip = clip();
    take_text_storage();
    items_.push_back(std::move(t));
  }
  // A text whose content and colour spans are copied into storage that the list keeps: that of
  // the text at the same place in the list before it was last cleared, so that the texts of a
  // frame like the one before it allocate nothing.
  void add_text(std::string_view content, const text::TextStyle& style, Point anchor, Color color,
                std::span<const ColorSpan> spans = {}) {
    TextItem t;
    if (TextStorage* kept = take_text_storage()) {
      t.content = std::move(kept->content);
      t.spans = std::move(kept->spans);
    }
    t.content.assign(content);
    t.spans.assign(spans.begin(), spans.end());
    t.style = style;
    t.anchor = transform_.apply(anchor);
    t.color = color;
    t.clip = clip();
    t.scale = transform_.scale;
    items_.push_back(std::move(t));
  }
  void add_custom(std::shared_ptr<ShaderPrimitive> primitive, Rectangle bounds) {
    items_.push_back(CustomItem{primitive.get(), transform_.apply(bounds), clip()});
    primitives_.push_back(std::move(primitive));
  }

  Size viewport() const { return viewport_; }
  const std::vector<DrawItem>& items() const { return items_; }
  // Empties the list for a frame of the viewport's size; the texts' storage is kept for the
  // texts of that frame.
  void clear(Size viewport) {
    viewport_ = viewport;
    std::size_t text = 0;
    for (DrawItem& item : items_) {
      auto* t = std::get_if<TextItem>(&item);
      if (t == nullptr) continue;
      if (text == text_storage_.size()) text_storage_.emplace_back();
      text_storage_[text].content.swap(t->content);
      text_storage_[text].spans.swap(t->spans);
      ++text;
    }
    texts_added_ = 0;
    items_.clear();
    primitives_.clear();
    clips_.assign(1, {0, 0, viewport.width, viewport.height});
    transforms_.clear();
    transform_ = {};
  }

 private:
  QuadItem transformed(QuadItem q) const {
    const float s = transform_.scale;
    q.bounds = transform_.apply(q.bounds);
    q.radius *= s;
    q.border_width *= s;
    if (auto* g = std::get_if<LinearGradient>(&q.fill)) {
      g->start = transform_.apply(g->start);
      g->end = transform_.apply(g->end);
    }
    return q;
  }

  struct TextStorage {
    std::string content;
    std::vector<ColorSpan> spans;
  };
  // The storage for the next text added, which every text takes its turn of; none past what the
  // texts of the frame before had.
  TextStorage* take_text_storage() {
    const std::size_t text = texts_added_++;
    return text < text_storage_.size() ? &text_storage_[text] : nullptr;
  }

  Size viewport_;
  std::vector<DrawItem> items_;
  std::vector<std::shared_ptr<ShaderPrimitive>> primitives_;
  std::vector<Rectangle> clips_;
  Transform transform_;
  std::vector<Transform> transforms_;
  // From one frame to the next: the strings and span lists of the texts of the frame before, in
  // the order of the texts (those the texts added since have taken back are empty).
  std::vector<TextStorage> text_storage_;
  std::size_t texts_added_ = 0;
};

}  // namespace glint::ui
