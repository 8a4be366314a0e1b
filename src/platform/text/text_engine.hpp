#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "platform/text/glyph_atlas.hpp"
#include "platform/text/text_types.hpp"

namespace glint::text {

// Fonts, shaping (HarfBuzz), wrapping, measurement and the glyph atlas (FreeType), in one object
// used from one thread: the font registry, the shape cache, the typesetter and the glyph
// rasteriser behind one interface.
//
// Layout and measurement work in logical pixels and do not depend on the scale factor; only the
// quads do: glyphs are rasterised at size × scale factor physical pixels and the quads are snapped
// to that pixel grid, each glyph from a bitmap drawn at its pen position's quarter-pixel phase so
// that the font's fractional advances survive the snapping. Once the atlas holds the glyphs in use
// and the layouts and quad lists passed in have grown, laying out and making quads allocate
// nothing.
class TextEngine {
 public:
  // The atlas starts at atlas_initial × atlas_initial pixels and grows up to atlas_max.
  explicit TextEngine(uint32_t atlas_initial = 256, uint32_t atlas_max = 4096);
  ~TextEngine();
  TextEngine(TextEngine&&) noexcept;
  TextEngine& operator=(TextEngine&&) noexcept;

  // Registers a TrueType, OpenType, WOFF or WOFF2 font. The bytes are borrowed: they must stay
  // alive and unchanged as long as the engine. Ids are given out in registration order.
  Result<FontId, FontError> register_font(std::span<const uint8_t> bytes);

  uint32_t font_count() const;
  // The family, weight, stretch and style the font's own tables give; the reference lives as long
  // as the engine.
  const FontInfo& font_info(FontId font) const;
  // The registered face that best matches, or nothing when no face has the family.
  std::optional<FontId> find_font(const FontQuery& query) const;
  FontMetrics metrics(FontId font, float size) const;

  // Shapes, wraps and aligns `text` (UTF-8; invalid bytes show as replacement glyphs) around the
  // anchor (x, y) into `out`, replacing what it held.
  void layout(std::string_view text, const TextStyle& style, float x, float y, Layout& out);
  // The size of the block that layout gives for the same text and style.
  Size measure(std::string_view text, const TextStyle& style);

  // Appends one quad per visible glyph of `layout`, rasterising into the atlas the glyphs it does
  // not hold yet. When the atlas is full at its largest size it is cleared and filled again, which
  // changes its generation: quads made before that refer to texels that are gone, so whoever
  // collects quads over a frame makes them again when the generation changed meanwhile.
  void append_quads(const Layout& layout, float scale_factor, std::vector<GlyphQuad>& out);
  // layout followed by append_quads, with a layout kept inside the engine.
  void append_quads(std::string_view text, const TextStyle& style, float x, float y,
                    float scale_factor, std::vector<GlyphQuad>& out);

  // Paragraphs once shaped are kept for the layouts that follow. A frame of a user interface ends
  // with this: what the frame did not lay out is let go, so the kept shapes follow what is on
  // screen.
  void end_frame();

  const GlyphAtlas& atlas() const;
  GlyphAtlas& atlas();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace glint::text
