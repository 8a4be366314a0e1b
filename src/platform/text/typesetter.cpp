/*
 * Lays text out in four steps: splits it into paragraphs at line feeds, has each paragraph shaped
 * through the shape cache, wraps the shaped glyphs greedily into lines by words (and, when asked,
 * between characters), then aligns the block around the anchor. The member pen_ holds a
 * paragraph's running pen, pen_[i] being the advance sum before glyph i, and is reused so it stops
 * allocating once large enough. Glyph positions start paragraph-relative, become line-relative,
 * then are placed.
 */
#include "platform/text/typesetter.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace glint::text {

namespace {

bool is_break_space(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void Typesetter::layout(std::string_view text, const TextStyle& style, float x, float y,
                        const Face& f, ShapeCache& shapes, Layout& out) {
  // Offsets are 32-bit and HarfBuzz takes int lengths: anything past that is not laid out.
  if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    text = text.substr(0, static_cast<size_t>(std::numeric_limits<int>::max()));
  }
  const float size = sanitized(style.size);
  const float line_box = size * sanitized(style.line_height);
  // Font units to logical pixels: a 2048-unit em at size 16 gives 16 / 2048 = 0.0078125 px per
  // unit.
  const float scale = size / f.units_per_em;
  const float ascent = f.ascender * scale;
  const float descent = f.descender * scale;
  const float max_width = style.max_width;
  // A NaN max_width fails every comparison here and below, so it never wraps.
  const bool every_word = max_width <= 0;
  const bool break_words = style.wrapping == Wrapping::WordsAndGlyphs && max_width > 0;

  out.font = style.font;
  out.size = size;
  out.lines.clear();
  out.glyphs.clear();

  // Lines are placed at x = 0 and top = 0 first and moved by the alignment at the end.
  float block_width = 0;
  size_t para_begin = 0;
  for (;;) {
    size_t para_end = text.find('\n', para_begin);
    const bool last = para_end == std::string_view::npos;
    if (last) para_end = text.size();
    size_t content_end = para_end;
    // A CR before the LF is left out, so CRLF text lays out like LF text.
    if (content_end > para_begin && text[content_end - 1] == '\r') --content_end;

    const uint32_t first = static_cast<uint32_t>(out.glyphs.size());
    const size_t first_line = out.lines.size();
    uint32_t n = 0;
    if (content_end > para_begin) {
      const std::vector<ShapedGlyph>& run =
          shapes.shape(text.substr(para_begin, content_end - para_begin), style.font, f);
      n = static_cast<uint32_t>(run.size());
      pen_.resize(size_t{n} + 1);
      float p = 0;
      for (uint32_t i = 0; i < n; ++i) {
        pen_[i] = p;
        const float advance = static_cast<float>(run[i].x_advance) * scale;
        out.glyphs.push_back(LaidGlyph{
            .glyph = run[i].glyph,
            .cluster = static_cast<uint32_t>(para_begin) + run[i].cluster,
            .x = p + static_cast<float>(run[i].x_offset) * scale,
            .baseline = -static_cast<float>(run[i].y_offset) * scale,
            .advance = advance,
        });
        p += advance;
      }
      pen_[n] = p;
    } else {
      // An empty paragraph still reaches the final emit and gets an empty line, so blank lines
      // keep their height.
      pen_.assign(1, 0.0f);
    }

    auto cluster = [&](uint32_t i) { return out.glyphs[first + i].cluster; };
    // A glyph counts as a space when the first byte of its cluster is a space or tab.
    auto is_space = [&](uint32_t i) { return is_break_space(text[cluster(i)]); };
    auto emit = [&](uint32_t start, uint32_t word_end, uint32_t glyph_end, uint32_t byte_begin,
                    uint32_t byte_end) {
      const float width = pen_[word_end] - pen_[start];
      block_width = std::max(block_width, width);
      // The font's ascent plus descent is centred in the line box: size 16, line height 1.3,
      // ascent 15 and descent 4 give top + (20.8 − 19) / 2 + 15 = 15.9.
      const float top = static_cast<float>(out.lines.size()) * line_box;
      out.lines.push_back(LaidLine{
          .begin = byte_begin,
          .end = byte_end,
          .x = 0,
          .top = top,
          .width = width,
          .baseline = top + (line_box - (ascent + descent)) * 0.5f + ascent,
          .first_glyph = first + start,
          .glyph_count = glyph_end - start,
      });
    };

    // Greedy wrapping by words; the spaces at a break belong to neither line.
    uint32_t line_start = 0;
    uint32_t line_word_end = 0;
    bool line_has_word = false;
    uint32_t line_byte_begin = static_cast<uint32_t>(para_begin);
    uint32_t i = 0;
    while (i < n) {
      if (is_space(i)) {
        ++i;
        continue;
      }
      uint32_t j = i;
      while (j < n && !is_space(j)) ++j;
      // The spaces from line_word_end up to i join neither line.
      if (line_has_word && (every_word || pen_[j] - pen_[line_start] > max_width)) {
        emit(line_start, line_word_end, line_word_end, line_byte_begin,
             out.glyphs[first + line_word_end].cluster);
        line_start = i;
        line_byte_begin = out.glyphs[first + i].cluster;
      }
      line_has_word = true;
      line_word_end = j;
      // A word wider than the line is broken where the line is full, between glyphs of
      // different characters, with at least one character on each line.
      while (break_words && pen_[j] - pen_[line_start] > max_width) {
        // pen_[g] − pen_[line_start] is the width of glyphs line_start to g − 1; end becomes the
        // last character boundary that still fits.
        uint32_t end = line_start;
        for (uint32_t g = line_start + 1; g < j && pen_[g] - pen_[line_start] <= max_width; ++g)
          if (cluster(g) != cluster(g - 1)) end = g;
        // Not even the first character fits, so it goes alone, unless it is the whole rest of the
        // word, which then overflows.
        if (end == line_start) {
          end = line_start + 1;
          while (end < j && cluster(end) == cluster(line_start)) ++end;
          if (end == j) break;
        }
        emit(line_start, end, end, line_byte_begin, cluster(end));
        line_start = end;
        line_byte_begin = cluster(end);
      }
      i = j;
    }
    // The last line takes every glyph to the paragraph's end, trailing spaces included, while its
    // width stops at line_word_end.
    emit(line_start, line_word_end, n, line_byte_begin, static_cast<uint32_t>(content_end));

    // Glyph positions so far are relative to their paragraph's pen start; make them relative to
    // their line's start and baseline.
    for (size_t l = first_line; l < out.lines.size(); ++l) {
      const LaidLine& line = out.lines[l];
      const float origin = pen_[line.first_glyph - first];
      for (uint32_t g = line.first_glyph; g < line.first_glyph + line.glyph_count; ++g) {
        out.glyphs[g].x -= origin;
        out.glyphs[g].baseline += line.baseline;
      }
    }

    if (last) break;
    para_begin = para_end + 1;
  }

  const float block_height = static_cast<float>(out.lines.size()) * line_box;
  float left = x;
  if (style.align_x == HorizontalAlign::Center) left -= block_width * 0.5f;
  if (style.align_x == HorizontalAlign::Right) left -= block_width;
  float top = y;
  if (style.align_y == VerticalAlign::Center) top -= block_height * 0.5f;
  if (style.align_y == VerticalAlign::Bottom) top -= block_height;
  out.bounds = Rectangle{left, top, block_width, block_height};

  for (LaidLine& line : out.lines) {
    float lx = left;
    if (style.align_x == HorizontalAlign::Center) lx += (block_width - line.width) * 0.5f;
    if (style.align_x == HorizontalAlign::Right) lx += block_width - line.width;
    line.x = lx;
    line.top += top;
    line.baseline += top;
    for (uint32_t g = line.first_glyph; g < line.first_glyph + line.glyph_count; ++g) {
      out.glyphs[g].x += lx;
      out.glyphs[g].baseline += top;
    }
  }
}

}  // namespace glint::text
