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

struct TextItem {
  std::string content;
  text::TextStyle style;
  Point anchor;
  Color color;
  std::vector<ColorSpan> spans;  // sorted by begin, not overlapping
  Rectangle clip;
};

// A shader widget's primitive (owned by the list); the renderer calls its prepare and render
// hooks in tree order.
struct CustomItem {
  ShaderPrimitive* primitive = nullptr;
  Rectangle bounds;
  Rectangle clip;
};

using DrawItem = std::variant<QuadItem, TextItem, CustomItem>;

// What a frame shows, in logical window coordinates and in painting order: later items cover
// earlier ones. Every item carries the clip rectangle that was current when it was added.
class DrawList {
 public:
  explicit DrawList(Size viewport = {}) : viewport_(viewport) {
    clips_.push_back({0, 0, viewport.width, viewport.height});
  }

  void push_clip(Rectangle r) { clips_.push_back(clips_.back().intersection(r)); }
  void pop_clip() {
    if (clips_.size() > 1) clips_.pop_back();
  }
  Rectangle clip() const { return clips_.back(); }

  void add_quad(QuadItem q) {
    q.clip = clip();
    items_.push_back(std::move(q));
  }
  void add_text(TextItem t) {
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
    t.anchor = anchor;
    t.color = color;
    t.clip = clip();
    items_.push_back(std::move(t));
  }
  void add_custom(std::shared_ptr<ShaderPrimitive> primitive, Rectangle bounds) {
    items_.push_back(CustomItem{primitive.get(), bounds, clip()});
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
  }

 private:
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
  // From one frame to the next: the strings and span lists of the texts of the frame before, in
  // the order of the texts (those the texts added since have taken back are empty).
  std::vector<TextStorage> text_storage_;
  std::size_t texts_added_ = 0;
};

}  // namespace glint::ui
