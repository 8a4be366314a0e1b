#include "platform/text/glyph_rasteriser.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <optional>

namespace glint::text {

namespace {

// The largest pixel size rasterised; larger text is drawn from bitmaps of this size.
constexpr float kMaxPixelSize = 1024.0f;
// Glyphs are rasterised at this many horizontal offsets within a physical pixel, so that the
// fractional advances of the font are kept while every quad still sits on whole pixels.
constexpr int kPhases = 4;

}  // namespace

const GlyphRasteriser::CachedGlyph* GlyphRasteriser::rasterise(const Face& f, const GlyphKey& key,
                                                               bool may_clear, bool& cleared) {
  if (atlas_.clear_count() != cache_clear_count_) {
    // Someone cleared the atlas: the cached places are gone.
    cache_.clear();
    cache_clear_count_ = atlas_.clear_count();
  }
  if (auto it = cache_.find(key); it != cache_.end()) return &it->second;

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
      std::optional<AtlasRegion> r = atlas_.insert(bm.width, bm.rows, bm.buffer, bm.pitch);
      if (!r && may_clear && atlas_.could_hold(bm.width, bm.rows)) {
        atlas_.clear();
        cache_.clear();
        cache_clear_count_ = atlas_.clear_count();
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
  return &cache_.emplace(key, cached).first->second;
}

void GlyphRasteriser::append_quads(const Layout& layout, const FontRegistry& fonts,
                                   float scale_factor, std::vector<GlyphQuad>& out) {
  const float s = sanitized(scale_factor);
  const float pixel_size = layout.size * s;
  if (!(pixel_size >= 1.0f / 64.0f) || layout.glyphs.empty()) return;
  const Face& face = fonts.face(layout.font);  // checks the id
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
    const CachedGlyph* c =
        rasterise(face, GlyphKey{font, g.glyph, size_64, phase}, may_clear, cleared);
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

}  // namespace glint::text
