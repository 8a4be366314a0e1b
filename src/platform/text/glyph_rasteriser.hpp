#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/text/font_registry.hpp"
#include "platform/text/glyph_atlas.hpp"
#include "platform/text/text_types.hpp"

namespace glint::text {

// Turns laid-out glyphs into quads over the glyph atlas: rasterises (FreeType) each glyph the
// atlas does not hold yet, at the physical pixel size and at the pen position's quarter-pixel
// phase, keeps where each one went, and clears the atlas when it is full at its largest size.
class GlyphRasteriser {
 public:
  GlyphRasteriser(uint32_t atlas_initial, uint32_t atlas_max) : atlas_(atlas_initial, atlas_max) {}

  // Appends one quad per visible glyph of the lines of `layout` (see TextEngine::append_quads).
  void append_quads(const Layout& layout, const FontRegistry& fonts, float scale_factor,
                    std::vector<GlyphQuad>& out);

  const GlyphAtlas& atlas() const { return atlas_; }
  GlyphAtlas& atlas() { return atlas_; }

 private:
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
  // and baseline, in physical pixels. Glyphs without ink (spaces) or too large for the atlas have
  // no bitmap.
  struct CachedGlyph {
    AtlasRegion region;
    int left = 0;
    int top = 0;
    bool has_bitmap = false;
  };

  // The glyph's place in the atlas, rasterised now when it is not there yet. When it does not fit
  // and `may_clear`, the atlas is cleared instead: `cleared` is set and nothing is returned.
  const CachedGlyph* rasterise(const Face& face, const GlyphKey& key, bool may_clear,
                               bool& cleared);

  GlyphAtlas atlas_;
  std::unordered_map<GlyphKey, CachedGlyph, GlyphKeyHash> cache_;
  uint64_t cache_clear_count_ = 0;
};

}  // namespace glint::text
