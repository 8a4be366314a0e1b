#include "platform/text/text_engine.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "core/fatal.hpp"

namespace glint::text {

namespace {

struct Face {
  FT_Face ft = nullptr;
  hb_font_t* hb = nullptr;  // at a scale of one unit per font unit
  FontInfo info;
  float units_per_em = 1000;
  float ascender = 0;   // font units, upwards positive
  float descender = 0;  // font units, downwards positive
  float line_gap = 0;
};

struct GlyphKey {
  uint32_t font;
  uint32_t glyph;
  uint32_t pixel_size_64;  // physical pixel size in 1/64 pixel
  uint32_t phase;          // horizontal offset in quarters of a physical pixel, 0..3
  bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
  size_t operator()(const GlyphKey& k) const {
    uint64_t h = (uint64_t{k.font} << 32) ^ k.glyph;
    h ^= (uint64_t{k.pixel_size_64} * 4 + k.phase) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<size_t>(h);
  }
};

// A rasterised glyph: where its bitmap sits in the atlas and where relative to the pen position
// and baseline, in physical pixels. Glyphs without ink (spaces) or too large for the atlas have no
// bitmap.
struct CachedGlyph {
  AtlasRegion region;
  int left = 0;
  int top = 0;
  bool has_bitmap = false;
};

// The largest pixel size rasterised; larger text is drawn from bitmaps of this size.
constexpr float kMaxPixelSize = 1024.0f;
// Glyphs are rasterised at this many horizontal offsets within a physical pixel, so that the
// fractional advances of the font are kept while every quad still sits on whole pixels.
constexpr int kPhases = 4;

bool is_break_space(char c) { return c == ' ' || c == '\t'; }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_family(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

// Rank of a face's weight for a wanted weight by the CSS font-matching order (lower is better).
int weight_rank(int have, int want) {
  if (have == want) return 0;
  if (want >= 400 && want <= 500) {
    if (have > want && have <= 500) return have - want;
    if (have < want) return 1000 + (want - have);
    return 2000 + (have - want);
  }
  if (want < 400) return have < want ? want - have : 1000 + (have - want);
  return have > want ? have - want : 1000 + (want - have);
}

// Rank of a face's width for a wanted width: narrower first for normal and narrower wishes, wider
// first for wider ones.
int stretch_rank(int have, int want) {
  if (have == want) return 0;
  if (want <= static_cast<int>(Stretch::Normal)) {
    return have < want ? want - have : 100 + (have - want);
  }
  return have > want ? have - want : 100 + (want - have);
}

float sanitized(float v) { return (v > 0 && std::isfinite(v)) ? v : 0.0f; }

}  // namespace

// One glyph of a shaped paragraph, in font units; the cluster counts from the paragraph's start.
struct ShapedGlyph {
  uint32_t glyph = 0;
  uint32_t cluster = 0;
  int32_t x_advance = 0;
  int32_t x_offset = 0;
  int32_t y_offset = 0;
};

// Shaped paragraphs by font and text, found without making a key string.
struct ShapeKey {
  uint32_t font = 0;
  std::string text;
};
struct ShapeKeyView {
  uint32_t font = 0;
  std::string_view text;
};
struct ShapeKeyHash {
  using is_transparent = void;
  size_t operator()(const ShapeKeyView& k) const {
    return std::hash<std::string_view>{}(k.text) ^ (size_t{k.font} * 0x9E3779B97F4A7C15ull);
  }
  size_t operator()(const ShapeKey& k) const { return (*this)(ShapeKeyView{k.font, k.text}); }
};
struct ShapeKeyEqual {
  using is_transparent = void;
  static ShapeKeyView view(const ShapeKey& k) { return {k.font, k.text}; }
  static ShapeKeyView view(const ShapeKeyView& k) { return k; }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return view(a).font == view(b).font && view(a).text == view(b).text;
  }
};

// Shaping is the costly part of a layout, and the same texts (a shader listing, the labels of a
// graph) are laid out frame after frame, so shaped paragraphs are kept until a frame ends without
// them. Their text bytes are bounded too (for a program that lays out without frames): past the
// bound the whole store is emptied and fills again with what is in use.
constexpr size_t kShapeCacheBytes = size_t{1} << 20;

struct TextEngine::Impl {
  FT_Library library = nullptr;
  std::deque<Face> faces;  // a deque, so that font_info references stay valid
  std::unordered_map<GlyphKey, CachedGlyph, GlyphKeyHash> cache;
  uint64_t cache_clear_count = 0;
  GlyphAtlas atlas;
  hb_buffer_t* buffer = nullptr;
  std::vector<float> pen;  // pen position of each glyph of a paragraph, and one past the end
  struct Shaped {
    std::vector<ShapedGlyph> glyphs;
    uint64_t frame = 0;  // the last frame that laid it out
  };
  std::unordered_map<ShapeKey, Shaped, ShapeKeyHash, ShapeKeyEqual> shaped;
  size_t shaped_bytes = 0;
  uint64_t frame = 0;
  Layout scratch;

  Impl(uint32_t atlas_initial, uint32_t atlas_max) : atlas(atlas_initial, atlas_max) {
    if (FT_Init_FreeType(&library) != 0) fatal("text: FreeType could not start");
    buffer = hb_buffer_create();
    if (!hb_buffer_allocation_successful(buffer)) fatal("text: out of memory");
  }

  ~Impl() {
    hb_buffer_destroy(buffer);
    for (Face& f : faces) {
      hb_font_destroy(f.hb);
      FT_Done_Face(f.ft);
    }
    FT_Done_FreeType(library);
  }

  const Face& face(FontId id) const {
    if (id.index >= faces.size()) fatal("text: unknown font");
    return faces[id.index];
  }

  // The glyphs of one paragraph (no line break inside) in the font, shaped on its own.
  const std::vector<ShapedGlyph>& shape(std::string_view paragraph, FontId id, const Face& f) {
    if (auto found = shaped.find(ShapeKeyView{id.index, paragraph}); found != shaped.end()) {
      found->second.frame = frame;
      return found->second.glyphs;
    }
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, paragraph.data(), static_cast<int>(paragraph.size()), 0,
                       static_cast<int>(paragraph.size()));
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(f.hb, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    std::vector<ShapedGlyph> glyphs(count);
    for (unsigned i = 0; i < count; ++i) {
      glyphs[i] = {info[i].codepoint, info[i].cluster, pos[i].x_advance, pos[i].x_offset,
                   pos[i].y_offset};
    }
    if (shaped_bytes + paragraph.size() > kShapeCacheBytes) {
      shaped.clear();
      shaped_bytes = 0;
    }
    shaped_bytes += paragraph.size();
    return shaped
        .emplace(ShapeKey{id.index, std::string(paragraph)}, Shaped{std::move(glyphs), frame})
        .first->second.glyphs;
  }

  void layout(std::string_view text, const TextStyle& style, float x, float y, Layout& out);
  const CachedGlyph* rasterise(const GlyphKey& key, bool may_clear, bool& cleared);
  void append_quads(const Layout& layout, float scale_factor, std::vector<GlyphQuad>& out);
};

void TextEngine::Impl::layout(std::string_view text, const TextStyle& style, float x, float y,
                              Layout& out) {
  const Face& f = face(style.font);
  // Offsets are 32-bit and HarfBuzz takes int lengths: anything past that is not laid out.
  if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    text = text.substr(0, static_cast<size_t>(std::numeric_limits<int>::max()));
  }
  const float size = sanitized(style.size);
  const float line_box = size * sanitized(style.line_height);
  const float scale = size / f.units_per_em;
  const float ascent = f.ascender * scale;
  const float descent = f.descender * scale;
  const float max_width = style.max_width;
  const bool every_word = max_width <= 0;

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
    if (content_end > para_begin && text[content_end - 1] == '\r') --content_end;

    const uint32_t first = static_cast<uint32_t>(out.glyphs.size());
    const size_t first_line = out.lines.size();
    uint32_t n = 0;
    if (content_end > para_begin) {
      const std::vector<ShapedGlyph>& run =
          shape(text.substr(para_begin, content_end - para_begin), style.font, f);
      n = static_cast<uint32_t>(run.size());
      pen.resize(size_t{n} + 1);
      float p = 0;
      for (uint32_t i = 0; i < n; ++i) {
        pen[i] = p;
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
      pen[n] = p;
    } else {
      pen.assign(1, 0.0f);
    }

    auto is_space = [&](uint32_t i) { return is_break_space(text[out.glyphs[first + i].cluster]); };
    auto emit = [&](uint32_t start, uint32_t word_end, uint32_t glyph_end, uint32_t byte_begin,
                    uint32_t byte_end) {
      const float width = pen[word_end] - pen[start];
      block_width = std::max(block_width, width);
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
      if (line_has_word && (every_word || pen[j] - pen[line_start] > max_width)) {
        emit(line_start, line_word_end, line_word_end, line_byte_begin,
             out.glyphs[first + line_word_end].cluster);
        line_start = i;
        line_byte_begin = out.glyphs[first + i].cluster;
      }
      line_has_word = true;
      line_word_end = j;
      i = j;
    }
    emit(line_start, line_word_end, n, line_byte_begin, static_cast<uint32_t>(content_end));

    // Glyph positions so far are relative to their paragraph's pen start; make them relative to
    // their line's start and baseline.
    for (size_t l = first_line; l < out.lines.size(); ++l) {
      const LaidLine& line = out.lines[l];
      const float origin = pen[line.first_glyph - first];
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

const CachedGlyph* TextEngine::Impl::rasterise(const GlyphKey& key, bool may_clear, bool& cleared) {
  if (atlas.clear_count() != cache_clear_count) {
    // Someone cleared the atlas: the cached places are gone.
    cache.clear();
    cache_clear_count = atlas.clear_count();
  }
  if (auto it = cache.find(key); it != cache.end()) return &it->second;

  const Face& f = faces[key.font];
  CachedGlyph cached;
  // Light hinting only moves points vertically, so the outline can be shifted sideways by the
  // phase after hinting.
  const bool loaded =
      FT_Set_Char_Size(f.ft, 0, static_cast<FT_F26Dot6>(key.pixel_size_64), 72, 72) == 0 &&
      FT_Load_Glyph(f.ft, key.glyph, FT_LOAD_TARGET_LIGHT) == 0;
  if (loaded && f.ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_Outline_Translate(&f.ft->glyph->outline, static_cast<FT_Pos>(key.phase) * (64 / kPhases), 0);
  }
  if (loaded && FT_Render_Glyph(f.ft->glyph, FT_RENDER_MODE_LIGHT) == 0) {
    const FT_Bitmap& bm = f.ft->glyph->bitmap;
    if (bm.width > 0 && bm.rows > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
      std::optional<AtlasRegion> r = atlas.insert(bm.width, bm.rows, bm.buffer, bm.pitch);
      if (!r && may_clear && atlas.could_hold(bm.width, bm.rows)) {
        atlas.clear();
        cache.clear();
        cache_clear_count = atlas.clear_count();
        cleared = true;
        return nullptr;
      }
      if (r) {
        cached.region = *r;
        cached.left = f.ft->glyph->bitmap_left;
        cached.top = f.ft->glyph->bitmap_top;
        cached.has_bitmap = true;
      }
    }
  }
  return &cache.emplace(key, cached).first->second;
}

void TextEngine::Impl::append_quads(const Layout& layout, float scale_factor,
                                    std::vector<GlyphQuad>& out) {
  const float s = sanitized(scale_factor);
  const float pixel_size = layout.size * s;
  if (!(pixel_size >= 1.0f / 64.0f) || layout.glyphs.empty()) return;
  face(layout.font);  // checks the id
  const uint32_t font = layout.font.index;
  // Text larger than the largest rasterised size is drawn from scaled-up bitmaps.
  const float raster_size = std::min(pixel_size, kMaxPixelSize);
  const float magnify = pixel_size / raster_size;
  const auto size_64 = static_cast<uint32_t>(std::lround(raster_size * 64.0f));

  auto add = [&](const LaidGlyph& g, bool may_clear) {
    // The pen position goes to the pixel grid, its fraction into the choice of bitmap.
    float ox = std::floor(g.x * s);
    uint32_t phase = 0;
    if (magnify == 1.0f) {
      const auto quarters = static_cast<uint32_t>(std::lround((g.x * s - ox) * kPhases));
      if (quarters >= kPhases) {
        ox += 1;
      } else {
        phase = quarters;
      }
    } else {
      ox = std::round(g.x * s);
    }
    bool cleared = false;
    const CachedGlyph* c = rasterise(GlyphKey{font, g.glyph, size_64, phase}, may_clear, cleared);
    if (cleared) return false;
    if (!c->has_bitmap) return true;
    const float oy = std::round(g.baseline * s);
    const float x0 = ox + static_cast<float>(c->left) * magnify;
    const float y0 = oy - static_cast<float>(c->top) * magnify;
    out.push_back(GlyphQuad{
        .screen = Rectangle{x0 / s, y0 / s, static_cast<float>(c->region.width) * magnify / s,
                            static_cast<float>(c->region.height) * magnify / s},
        .texels =
            Rectangle{static_cast<float>(c->region.x), static_cast<float>(c->region.y),
                      static_cast<float>(c->region.width), static_cast<float>(c->region.height)},
        .cluster = g.cluster,
    });
    return true;
  };

  // A layout whose glyphs do not all fit next to those already in the atlas gets one clear of the
  // atlas and a second pass; glyphs that do not fit even then are left out. Only the glyphs of
  // lines are drawn (the spaces at which lines were wrapped belong to none).
  const size_t start = out.size();
  for (int pass = 0; pass < 2; ++pass) {
    bool complete = true;
    for (const LaidLine& line : layout.lines) {
      for (uint32_t i = line.first_glyph; complete && i < line.first_glyph + line.glyph_count;
           ++i) {
        complete = add(layout.glyphs[i], pass == 0);
      }
    }
    if (complete) return;
    out.resize(start);
  }
}

TextEngine::TextEngine(uint32_t atlas_initial, uint32_t atlas_max)
    : impl_(std::make_unique<Impl>(atlas_initial, atlas_max)) {}
TextEngine::~TextEngine() = default;
TextEngine::TextEngine(TextEngine&&) noexcept = default;
TextEngine& TextEngine::operator=(TextEngine&&) noexcept = default;

Result<FontId, FontError> TextEngine::register_font(std::span<const uint8_t> bytes) {
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<FT_Long>::max())) {
    return Err(FontError{"font data too large"});
  }
  FT_Face ft = nullptr;
  if (FT_New_Memory_Face(impl_->library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0,
                         &ft) != 0) {
    return Err(FontError{"not a font FreeType can read"});
  }
  if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0) {
    FT_Done_Face(ft);
    return Err(FontError{"not a scalable font"});
  }
  Face f;
  f.ft = ft;
  // HarfBuzz reads the tables through FreeType, which also unpacks WOFF and WOFF2.
  hb_face_t* hb_face = hb_ft_face_create_referenced(ft);
  f.hb = hb_font_create(hb_face);
  hb_face_destroy(hb_face);
  f.units_per_em = static_cast<float>(ft->units_per_EM);
  hb_font_set_scale(f.hb, ft->units_per_EM, ft->units_per_EM);

  hb_position_t v = 0;
  f.ascender = hb_ot_metrics_get_position(f.hb, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &v)
                   ? static_cast<float>(v)
                   : static_cast<float>(ft->ascender);
  f.descender = hb_ot_metrics_get_position(f.hb, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &v)
                    ? -static_cast<float>(v)
                    : -static_cast<float>(ft->descender);
  f.line_gap = hb_ot_metrics_get_position(f.hb, HB_OT_METRICS_TAG_HORIZONTAL_LINE_GAP, &v)
                   ? static_cast<float>(v)
                   : 0.0f;

  f.info.family = ft->family_name != nullptr ? ft->family_name : "";
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  if (os2 != nullptr && os2->version != 0xFFFF && os2->usWeightClass >= 1 &&
      os2->usWeightClass <= 1000) {
    f.info.weight = static_cast<Weight>(os2->usWeightClass);
  } else {
    f.info.weight = (ft->style_flags & FT_STYLE_FLAG_BOLD) ? Weight::Bold : Weight::Normal;
  }
  if (os2 != nullptr && os2->version != 0xFFFF && os2->usWidthClass >= 1 &&
      os2->usWidthClass <= 9) {
    f.info.stretch = static_cast<Stretch>(os2->usWidthClass);
  }
  f.info.style = (ft->style_flags & FT_STYLE_FLAG_ITALIC) ? Style::Italic : Style::Normal;

  impl_->faces.push_back(std::move(f));
  return FontId{static_cast<uint32_t>(impl_->faces.size() - 1)};
}

uint32_t TextEngine::font_count() const { return static_cast<uint32_t>(impl_->faces.size()); }

const FontInfo& TextEngine::font_info(FontId font) const { return impl_->face(font).info; }

std::optional<FontId> TextEngine::find_font(const FontQuery& query) const {
  std::optional<FontId> best;
  int best_style = 0, best_stretch = 0, best_weight = 0;
  for (uint32_t i = 0; i < impl_->faces.size(); ++i) {
    const FontInfo& info = impl_->faces[i].info;
    if (!same_family(info.family, query.family)) continue;
    const int style = info.style == query.style ? 0 : 1;
    const int stretch =
        stretch_rank(static_cast<int>(info.stretch), static_cast<int>(query.stretch));
    const int weight = weight_rank(static_cast<int>(info.weight), static_cast<int>(query.weight));
    if (!best ||
        std::tie(style, stretch, weight) < std::tie(best_style, best_stretch, best_weight)) {
      best = FontId{i};
      best_style = style;
      best_stretch = stretch;
      best_weight = weight;
    }
  }
  return best;
}

FontMetrics TextEngine::metrics(FontId font, float size) const {
  const Face& f = impl_->face(font);
  const float scale = sanitized(size) / f.units_per_em;
  return FontMetrics{f.ascender * scale, f.descender * scale, f.line_gap * scale};
}

void TextEngine::layout(std::string_view text, const TextStyle& style, float x, float y,
                        Layout& out) {
  impl_->layout(text, style, x, y, out);
}

Size TextEngine::measure(std::string_view text, const TextStyle& style) {
  impl_->layout(text, style, 0, 0, impl_->scratch);
  return Size{impl_->scratch.bounds.width, impl_->scratch.bounds.height};
}

void TextEngine::append_quads(const Layout& layout, float scale_factor,
                              std::vector<GlyphQuad>& out) {
  impl_->append_quads(layout, scale_factor, out);
}

void TextEngine::append_quads(std::string_view text, const TextStyle& style, float x, float y,
                              float scale_factor, std::vector<GlyphQuad>& out) {
  impl_->layout(text, style, x, y, impl_->scratch);
  impl_->append_quads(impl_->scratch, scale_factor, out);
}

void TextEngine::end_frame() {
  Impl& i = *impl_;
  std::erase_if(i.shaped, [&](const auto& entry) {
    if (entry.second.frame == i.frame) return false;
    i.shaped_bytes -= entry.first.text.size();
    return true;
  });
  ++i.frame;
}

const GlyphAtlas& TextEngine::atlas() const { return impl_->atlas; }
GlyphAtlas& TextEngine::atlas() { return impl_->atlas; }

}  // namespace glint::text
