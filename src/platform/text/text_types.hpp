#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/geometry.hpp"

namespace glint::text {

// Sizes and rectangles are the shared records of core/geometry.hpp.
using glint::Rectangle;
using glint::Size;

// A registered font: its index in registration order (0 for the first font registered).
struct FontId {
  uint32_t index = 0;
  bool operator==(const FontId&) const = default;
};

// Weight on the usual 100..900 scale (the OpenType usWeightClass); any value in between is allowed.
enum class Weight : uint16_t {
  Thin = 100,
  ExtraLight = 200,
  Light = 300,
  Normal = 400,
  Medium = 500,
  SemiBold = 600,
  Bold = 700,
  ExtraBold = 800,
  Black = 900,
};

// Width on the OpenType usWidthClass scale 1..9.
enum class Stretch : uint16_t {
  UltraCondensed = 1,
  ExtraCondensed = 2,
  Condensed = 3,
  SemiCondensed = 4,
  Normal = 5,
  SemiExpanded = 6,
  Expanded = 7,
  ExtraExpanded = 8,
  UltraExpanded = 9,
};

enum class Style : uint8_t { Normal, Italic };

// What to look a font up by. The family name is compared without regard to ASCII case; among the
// faces of the family the closest style, stretch and weight win, in that order of importance, by
// the CSS font-matching rules.
struct FontQuery {
  std::string family;
  Weight weight = Weight::Normal;
  Stretch stretch = Stretch::Normal;
  Style style = Style::Normal;
};

// Why a font could not be registered.
struct FontError {
  std::string message;
};

// What a registered face says about itself.
struct FontInfo {
  std::string family;
  Weight weight = Weight::Normal;
  Stretch stretch = Stretch::Normal;
  Style style = Style::Normal;
};

// Vertical metrics at one size, in logical pixels (y grows downwards; descent is positive).
struct FontMetrics {
  float ascent = 0;
  float descent = 0;
  float line_gap = 0;
};

enum class HorizontalAlign : uint8_t { Left, Center, Right };
enum class VerticalAlign : uint8_t { Top, Center, Bottom };

inline constexpr float kUnbounded = std::numeric_limits<float>::infinity();

// How to lay a text out. Sizes are in logical pixels.
//
// Wrapping: text is broken into lines at line feeds, then each line is wrapped at max_width by
// words (runs of characters between spaces or tabs), greedily. A word wider than max_width stays
// whole on a line of its own, or, wrapping by words and glyphs, is broken between its characters
// where a line is full (each line then holds at least one character). A max_width of zero or
// less puts every word on its own line; infinity (or NaN) never wraps.
//
// Alignment: the laid-out block is as wide as its widest line (spaces at a line's end do not
// count) and as high as lines × size × line_height. Each line is aligned inside the block by
// align_x; the block is placed relative to the anchor point: Left puts its left edge on the
// anchor, Center its centre, Right its right edge; Top, Center and Bottom do the same vertically.
enum class Wrapping : uint8_t { Words, WordsAndGlyphs };

struct TextStyle {
  FontId font;
  float size = 16;
  float line_height = 1.3f;  // relative to size
  float max_width = kUnbounded;
  HorizontalAlign align_x = HorizontalAlign::Left;
  VerticalAlign align_y = VerticalAlign::Top;
  Wrapping wrapping = Wrapping::Words;
};

// One shaped glyph placed in the layout. `x` is the pen position and `baseline` the baseline, in
// logical pixels in the same space as the anchor; `cluster` is the byte offset in the laid-out
// text of the first character that the glyph shows.
struct LaidGlyph {
  uint32_t glyph = 0;
  uint32_t cluster = 0;
  float x = 0;
  float baseline = 0;
  float advance = 0;
};

// One line of the layout. [begin, end) is its byte range in the text, without the line feed that
// ended it and without the spaces at which it was wrapped. `x`, `top` and `width` are in logical
// pixels (top is the top of the line box, which is size × line_height high; width leaves out the
// spaces at the end). Its glyphs are glyphs[first_glyph, first_glyph + glyph_count).
struct LaidLine {
  uint32_t begin = 0;
  uint32_t end = 0;
  float x = 0;
  float top = 0;
  float width = 0;
  float baseline = 0;
  uint32_t first_glyph = 0;
  uint32_t glyph_count = 0;
};

// A laid-out block of text. Keep one and pass it again to reuse its storage: a layout that has
// held as many lines and glyphs before does not allocate. The spaces at which lines were wrapped
// keep their glyphs in `glyphs` but belong to no line and have no place; walk the lines to draw.
struct Layout {
  FontId font;
  float size = 0;
  Rectangle bounds;  // the block, placed by the alignment around the anchor
  std::vector<LaidLine> lines;
  std::vector<LaidGlyph> glyphs;
};

// A textured quad for one glyph: where to draw it, in logical pixels, and which texels of the atlas
// to sample, in atlas pixels (divide by the atlas size for normalised coordinates). Quads line up
// with the physical pixel grid of the scale factor they were made for, so the glyph's texels map
// one to one onto physical pixels. `cluster` is the glyph's byte offset in the text.
struct GlyphQuad {
  Rectangle screen;
  Rectangle texels;
  uint32_t cluster = 0;
  bool operator==(const GlyphQuad&) const = default;
};

}  // namespace glint::text
