/*
 * A read-only, scrollable text view with pointer selection, whose shared content carries an
 * identity that marks when the text has changed. Layout builds the text style from the available
 * width and lays the text out at the origin into the widget state, and draw, hit tests and
 * scrolling all read that laid-out text and the stored style, so layout must precede them. Draw
 * paints the background and border, then clips to the inside of the border and paints the
 * selection quads and the text shifted up by the scroll. Highlight spans are cached in the state,
 * keyed by the content's identity and the alpha. Events move the selection anchor and head and the
 * scroll.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/wgsl_highlighter.hpp"
#include "platform/ui/widget.hpp"

namespace glint::ui {

// The text a text editor shows; copies share the bytes.
class EditorContent {
 public:
  EditorContent() : text_(std::make_shared<const std::string>()) {}
  explicit EditorContent(std::string text)
      : text_(std::make_shared<const std::string>(std::move(text))) {}
  const std::string& text() const { return *text_; }
  // The address of the shared string: copies share it, while a new EditorContent made from equal
  // text gets a new identity, which makes the editor highlight the text again.
  const void* identity() const { return text_.get(); }

 private:
  std::shared_ptr<const std::string> text_;
};

enum class EditorStatus { Active, Hovered, Focused, Disabled };

struct EditorStyle {
  Background background = Color::transparent();
  float border_width = 0;
  Color border_color = Color::transparent();
  float border_radius = 0;
  Color text = Color::white();
  Color selection = Color::transparent();
};

enum class HighlightTheme { Base16OceanDark };

// A multi-line text view that wraps at its width (by words, and a word wider than the width
// between its characters), scrolls with the wheel and lets the pointer select text. It has no edit
// action, so typing changes nothing; with highlighting on, the source is coloured by its language
// ("wgsl") in the theme's colours, every alpha multiplied by the given factor.
template <class Message>
class TextEditor final : public Widget<Message> {
 public:
  explicit TextEditor(EditorContent content) : content_(std::move(content)) {}

  TextEditor& id(std::string widget_id) & { return id_ = std::move(widget_id), *this; }
  TextEditor&& id(std::string widget_id) && { return std::move(id(std::move(widget_id))); }
  TextEditor& font(Font f) & { return font_ = std::move(f), *this; }
  TextEditor&& font(Font f) && { return std::move(font(std::move(f))); }
  TextEditor& size(float s) & { return size_ = s, *this; }
  TextEditor&& size(float s) && { return std::move(size(s)); }
  TextEditor& line_height(float relative) & { return line_height_ = relative, *this; }
  TextEditor&& line_height(float relative) && { return std::move(line_height(relative)); }
  TextEditor& padding(Padding p) & { return padding_ = p, *this; }
  TextEditor&& padding(Padding p) && { return std::move(padding(p)); }
  TextEditor& width(Length l) & { return width_ = l, *this; }
  TextEditor&& width(Length l) && { return std::move(width(l)); }
  TextEditor& height(Length l) & { return height_ = l, *this; }
  TextEditor&& height(Length l) && { return std::move(height(l)); }
  // Languages known: "wgsl". Any other token shows plain text.
  TextEditor& highlight(std::string_view token, HighlightTheme theme, float alpha) & {
    // Any other token turns highlighting off, although the theme and the alpha are still kept.
    highlight_ = token == "wgsl";
    theme_ = theme;
    alpha_ = alpha;
    return *this;
  }
  TextEditor&& highlight(std::string_view token, HighlightTheme theme, float alpha) && {
    return std::move(highlight(token, theme, alpha));
  }
  TextEditor& style(std::function<EditorStyle(const Theme&, EditorStatus)> f) & {
    return style_ = std::move(f), *this;
  }
  TextEditor&& style(std::function<EditorStyle(const Theme&, EditorStatus)> f) && {
    return std::move(style(std::move(f)));
  }

  Length width() const override { return width_; }
  Length height() const override { return height_; }

  struct State {
    float scroll = 0;
    std::optional<uint32_t> anchor;  // selection start, a byte offset
    uint32_t head = 0;               // selection end
    bool dragging = false;
    bool focused = false;
    text::Layout laid;  // the content laid out at (0, 0), for hit tests
    // The highlighting of the content `spans_of` at full opacity, and `spans` the same at
    // spans_alpha, as the last frame drew it.
    const void* spans_of = nullptr;
    std::vector<ColorSpan> highlighted;
    // Starts at -1, so that the first draw with any other alpha fills spans.
    float spans_alpha = -1;
    std::vector<ColorSpan> spans;
  };
  std::type_index tag() const override { return typeid(State); }
  std::string_view id() const override { return id_; }
  std::shared_ptr<void> make_state() const override { return std::make_shared<State>(); }

  LayoutNode layout(WidgetState& ws, Context& ctx, const Limits& limits) override {
    State& s = ws.get<State>();
    Limits l = limits.constrain(width_, height_);
    // The padding is taken from the wrap width, floored at zero: a maximum width of 200 with 5
    // pixels on each side wraps at 190.
    style_text_ = text_style(ctx, std::max(l.max.width - padding_.horizontal(), 0.0f));
    ctx.text().layout(content_.text(), style_text_, 0, 0, s.laid);
    // Counts at least one line, so empty content still gets one line's height.
    const float content_h = lines_height(s);
    Size size =
        l.resolve(width_, height_,
                  {s.laid.bounds.width + padding_.horizontal(), content_h + padding_.vertical()});
    // The scroll is clamped against the resolved height, so a box or text that has changed size
    // never leaves the view scrolled past the end.
    clamp_scroll(s, size.height);
    LayoutNode node = LayoutNode::leaf(size);
    node.id = id_;
    return node;
  }

  void draw(const WidgetState& ws, Context& ctx, DrawList& out, const Inherited&,
            const LayoutNode& layout, Cursor cursor) const override {
    State& s = ws.get<State>();
    const Rectangle& b = layout.bounds;
    // Focus takes precedence over hover.
    EditorStatus status = s.focused           ? EditorStatus::Focused
                          : cursor.is_over(b) ? EditorStatus::Hovered
                                              : EditorStatus::Active;
    // Without a style callback, the theme's default colours and a border of 1 are used.
    EditorStyle st = style_ ? style_(ctx.theme(), status) : default_style(ctx.theme());
    out.add_quad(
        QuadItem{b, st.background, st.border_radius, st.border_width, st.border_color, {}});
    const float bw = st.border_width;
    // The clip lies inside the border so the text and selection never cover it, and is floored at
    // zero when the border is wider than half the box.
    out.push_clip(
        {b.x + bw, b.y + bw, std::max(b.width - 2 * bw, 0.0f), std::max(b.height - 2 * bw, 0.0f)});
    const Point origin{b.x + padding_.left, b.y + padding_.top - s.scroll};
    if (s.anchor && *s.anchor != s.head) {
      // The anchor and head are ordered, so a selection dragged backwards draws the same way.
      uint32_t lo = std::min(*s.anchor, s.head), hi = std::max(*s.anchor, s.head);
      const float lh = style_text_.size * style_text_.line_height;
      for (const auto& line : s.laid.lines) {
        if (line.end < lo || line.begin >= hi) continue;
        float x0 = x_of(s, line, std::max(lo, line.begin));
        // A selection that runs past the end of a line extends 0.3 of the text size beyond it,
        // which is 4.8 pixels at size 16, so that the line break shows as selected.
        float x1 =
            hi > line.end ? line.x + line.width + style_text_.size * 0.3f : x_of(s, line, hi);
        if (x1 > x0)
          out.add_quad(QuadItem{{origin.x + x0, origin.y + line.top, x1 - x0, lh},
                                st.selection,
                                0,
                                0,
                                Color::transparent(),
                                {}});
      }
    }
    // The full-opacity spans are only recomputed when the content's identity changes, so a change
    // of alpha just multiplies the cached copy again.
    if (highlight_ && (s.spans_of != content_.identity() || s.spans_alpha != alpha_)) {
      if (s.spans_of != content_.identity()) {
        s.highlighted = highlight_wgsl(content_.text(), 1.0f);
        s.spans_of = content_.identity();
      }
      s.spans = s.highlighted;
      for (ColorSpan& span : s.spans) span.color.a *= alpha_;
      s.spans_alpha = alpha_;
    }
    out.add_text(content_.text(), style_text_, origin, st.text,
                 highlight_ ? std::span<const ColorSpan>(s.spans) : std::span<const ColorSpan>());
    out.pop_clip();
  }

  Status on_event(WidgetState& ws, Context&, const Event& event, const LayoutNode& layout,
                  Cursor cursor, Shell<Message>&) override {
    State& s = ws.get<State>();
    const Rectangle& b = layout.bounds;
    // A left press inside collapses the selection at the hit offset and starts a drag, while a
    // press outside drops the focus and the selection but leaves the event for others.
    if (auto* p = std::get_if<ButtonPressed>(&event); p && p->button == MouseButton::Left) {
      if (auto pos = cursor.position_in(b)) {
        s.anchor = s.head = hit(s, b, *pos);
        s.dragging = s.focused = true;
        return Status::Captured;
      }
      s.focused = false;
      s.anchor.reset();
    } else if (auto* m = std::get_if<CursorMoved>(&event); m && s.dragging) {
      s.head = hit(s, b, m->position);
      return Status::Captured;
    } else if (auto* r = std::get_if<ButtonReleased>(&event); r && r->button == MouseButton::Left) {
      if (s.dragging) {
        s.dragging = false;
        return Status::Captured;
      }
    } else if (auto* w = std::get_if<WheelScrolled>(&event); w && cursor.is_over(b)) {
      const float lh = style_text_.size * style_text_.line_height;
      // Line deltas are scaled by the line height: 3 lines at size 16 and height 1.3 scroll by
      // 62.4 pixels. A positive delta moves the view back toward the start.
      s.scroll -= w->unit == ScrollUnit::Lines ? w->delta.y * lh : w->delta.y;
      clamp_scroll(s, b.height);
      return Status::Captured;
    }
    return Status::Ignored;
  }

  CursorShape mouse_interaction(const WidgetState&, const LayoutNode& layout,
                                Cursor cursor) const override {
    return cursor.is_over(layout.bounds) ? CursorShape::Text : CursorShape::Default;
  }

  // The byte offset under a window position.
  static uint32_t hit_test(const State& s, Point local) {
    if (s.laid.lines.empty()) return 0;
    std::size_t li = 0;
    while (li + 1 < s.laid.lines.size() && s.laid.lines[li + 1].top <= local.y) ++li;
    const auto& line = s.laid.lines[li];
    for (uint32_t g = line.first_glyph; g < line.first_glyph + line.glyph_count; ++g) {
      const auto& gl = s.laid.glyphs[g];
      // A glyph is chosen once x is before its midpoint, and its cluster is clamped to the line's
      // start. A point right of every glyph gives the line's end.
      if (local.x < gl.x + gl.advance / 2) return std::max(gl.cluster, line.begin);
    }
    return line.end;
  }
  const text::TextStyle& laid_style() const { return style_text_; }

 private:
  static EditorStyle default_style(const Theme& t) {
    // The fields are, in order: the background, a border width of 1, the border colour, a radius
    // of 2, the text colour and the selection colour.
    return {t.palette.background,  1, t.palette.secondary.base, 2, t.palette.text,
            t.palette.primary.weak};
  }
  text::TextStyle text_style(Context& ctx, float max_width) const {
    text::TextStyle s;
    s.font = ctx.font(font_);
    s.size = size_.value_or(ctx.default_size());
    s.line_height = line_height_;
    s.max_width = max_width;
    // Source text has long words (expressions without spaces): they are broken at the width
    // rather than run past it.
    s.wrapping = text::Wrapping::WordsAndGlyphs;
    return s;
  }
  float lines_height(const State& s) const {
    return float(std::max<std::size_t>(s.laid.lines.size(), 1)) * style_text_.size *
           style_text_.line_height;
  }
  void clamp_scroll(State& s, float height) const {
    // With 10 lines at 20.8 pixels, 10 pixels of padding and a 100-pixel box, the maximum scroll
    // is 208 + 10 - 100 = 118. Text that fits gives 0.
    float max_scroll = std::max(lines_height(s) + padding_.vertical() - height, 0.0f);
    s.scroll = std::clamp(s.scroll, 0.0f, max_scroll);
  }
  uint32_t hit(const State& s, const Rectangle& b, Point p) const {
    // Turns the position into the text's own coordinates by removing the box origin and padding
    // and adding back the scroll.
    return hit_test(s, {p.x - b.x - padding_.left, p.y - b.y - padding_.top + s.scroll});
  }
  static float x_of(const State& s, const text::LaidLine& line, uint32_t byte) {
    for (uint32_t g = line.first_glyph; g < line.first_glyph + line.glyph_count; ++g)
      if (s.laid.glyphs[g].cluster >= byte) return s.laid.glyphs[g].x;
    return line.x + line.width;
  }

  EditorContent content_;
  std::string id_;
  std::optional<Font> font_;
  std::optional<float> size_;
  float line_height_ = 1.3f;
  Padding padding_ = Padding::all(5);
  Length width_ = Length::fill();
  Length height_ = Length::fill();
  bool highlight_ = false;
  HighlightTheme theme_ = HighlightTheme::Base16OceanDark;
  float alpha_ = 1;
  std::function<EditorStyle(const Theme&, EditorStatus)> style_;
  text::TextStyle style_text_;
};

}  // namespace glint::ui
