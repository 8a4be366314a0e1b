/*
 * Implements TextEngine as a thin front over an Impl that owns the rasteriser with its atlas, the
 * font registry, the shape cache, the typesetter and one scratch layout. Every call forwards to
 * one of these parts, and layout hands the style's face and the shape cache to the typesetter.
 * measure and the text form of append_quads lay out into the scratch layout, so its storage is
 * reused across calls and no caller's layout is touched.
 */
#include "platform/text/text_engine.hpp"

#include "platform/text/font_registry.hpp"
#include "platform/text/glyph_rasteriser.hpp"
#include "platform/text/shape_cache.hpp"
#include "platform/text/typesetter.hpp"

namespace glint::text {

struct TextEngine::Impl {
  // Only the rasteriser takes arguments; the other parts are built by default.
  Impl(uint32_t atlas_initial, uint32_t atlas_max) : glyphs(atlas_initial, atlas_max) {}

  GlyphRasteriser glyphs;
  FontRegistry fonts;
  ShapeCache shapes;
  Typesetter typesetter;
  Layout scratch;

  void layout(std::string_view text, const TextStyle& style, float x, float y, Layout& out) {
    typesetter.layout(text, style, x, y, fonts.face(style.font), shapes, out);
  }
};

TextEngine::TextEngine(uint32_t atlas_initial, uint32_t atlas_max)
    : impl_(std::make_unique<Impl>(atlas_initial, atlas_max)) {}
// Defaulted here, where Impl is a complete type, because unique_ptr needs the full type to destroy
// it.
TextEngine::~TextEngine() = default;
TextEngine::TextEngine(TextEngine&&) noexcept = default;
TextEngine& TextEngine::operator=(TextEngine&&) noexcept = default;

Result<FontId, FontError> TextEngine::register_font(std::span<const uint8_t> bytes) {
  return impl_->fonts.add(bytes);
}

uint32_t TextEngine::font_count() const { return impl_->fonts.count(); }

const FontInfo& TextEngine::font_info(FontId font) const { return impl_->fonts.face(font).info; }

std::optional<FontId> TextEngine::find_font(const FontQuery& query) const {
  return impl_->fonts.find(query);
}

FontMetrics TextEngine::metrics(FontId font, float size) const {
  return impl_->fonts.metrics(font, size);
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
  impl_->glyphs.append_quads(layout, impl_->fonts, scale_factor, out);
}

void TextEngine::append_quads(std::string_view text, const TextStyle& style, float x, float y,
                              float scale_factor, std::vector<GlyphQuad>& out) {
  impl_->layout(text, style, x, y, impl_->scratch);
  impl_->glyphs.append_quads(impl_->scratch, impl_->fonts, scale_factor, out);
}

// Only the shape cache follows frames; the atlas keeps its glyphs until it fills.
void TextEngine::end_frame() { impl_->shapes.end_frame(); }

const GlyphAtlas& TextEngine::atlas() const { return impl_->glyphs.atlas(); }
GlyphAtlas& TextEngine::atlas() { return impl_->glyphs.atlas(); }

}  // namespace glint::text
