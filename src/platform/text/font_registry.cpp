/*
 * Loads fonts into FreeType faces paired with HarfBuzz fonts, records each face's family, weight,
 * width, slant and vertical metrics, and picks the best face for a query. add appends to a deque
 * and hands out the index as the id, so ids stay stable and are never reused. face and metrics
 * look faces up by that id, while find scores every face of the family by slant, then width, then
 * weight. The library made in the constructor must outlive the faces, which the destructor frees
 * first.
 */
#include "platform/text/font_registry.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <limits>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/fatal.hpp"

namespace glint::text {

namespace {

// Only ASCII letters are folded, so family names with other letters must match exactly.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_family(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

// Rank of a face's weight for a wanted weight by the CSS font-matching order (lower is better).
int weight_rank(int have, int want) {
  // For want 400, 450 ranks 50, 500 ranks 100, 300 ranks 1100 and 600 ranks 2200; for want 700,
  // 800 ranks 100 and 600 ranks 1100. Weights lie in 1..1000, so the 1000 and 2000 offsets keep
  // each band behind the one before.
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
  // For a want at or below Normal, a face one class narrower ranks 1 and one class wider ranks
  // 101; the 100 offset exceeds any gap between width classes 1 to 9.
  if (have == want) return 0;
  if (want <= static_cast<int>(Stretch::Normal)) {
    return have < want ? want - have : 100 + (have - want);
  }
  return have > want ? have - want : 100 + (want - have);
}

}  // namespace

FontRegistry::FontRegistry() {
  // The library handle is needed by every add, so failing to start it is fatal.
  if (FT_Init_FreeType(&library_) != 0) fatal("text: FreeType could not start");
}

FontRegistry::~FontRegistry() {
  // Each HarfBuzz font, which reads through its FreeType face, is destroyed before that face, and
  // the library goes last.
  for (Face& f : faces_) {
    hb_font_destroy(f.hb);
    FT_Done_Face(f.ft);
  }
  FT_Done_FreeType(library_);
}

const Face& FontRegistry::face(FontId id) const {
  // Ids are indexes into faces_ and mean nothing to another registry.
  if (id.index >= faces_.size()) fatal("text: unknown font");
  return faces_[id.index];
}

Result<FontId, FontError> FontRegistry::add(std::span<const uint8_t> bytes) {
  // FreeType takes the length as FT_Long, so larger spans are refused instead of truncated.
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<FT_Long>::max())) {
    return Err(FontError{"font data too large"});
  }
  FT_Face ft = nullptr;
  // Face index 0 means only the first face of a collection is read.
  if (FT_New_Memory_Face(library_, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &ft) != 0) {
    return Err(FontError{"not a font FreeType can read"});
  }
  // Bitmap-only faces are refused, and a zero units-per-em would make metrics divide by zero.
  if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0) {
    FT_Done_Face(ft);
    return Err(FontError{"not a scalable font"});
  }
  Face f;
  f.ft = ft;
  // HarfBuzz reads the tables through FreeType, which also unpacks WOFF and WOFF2.
  hb_face_t* hb_face = hb_ft_face_create_referenced(ft);
  f.hb = hb_font_create(hb_face);
  // hb_font_create holds its own reference to the face, so the local one is released.
  hb_face_destroy(hb_face);
  f.units_per_em = static_cast<float>(ft->units_per_EM);
  // A scale equal to units per em keeps HarfBuzz positions in font units.
  hb_font_set_scale(f.hb, ft->units_per_EM, ft->units_per_EM);

  hb_position_t v = 0;
  // HarfBuzz's metric lookup is preferred and FreeType's value is the fallback; the descender is
  // negated on both paths, so a font value of -200 is stored as 200.
  f.ascender = hb_ot_metrics_get_position(f.hb, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &v)
                   ? static_cast<float>(v)
                   : static_cast<float>(ft->ascender);
  f.descender = hb_ot_metrics_get_position(f.hb, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &v)
                    ? -static_cast<float>(v)
                    : -static_cast<float>(ft->descender);
  // No line gap is assumed when HarfBuzz reports none.
  f.line_gap = hb_ot_metrics_get_position(f.hb, HB_OT_METRICS_TAG_HORIZONTAL_LINE_GAP, &v)
                   ? static_cast<float>(v)
                   : 0.0f;

  f.info.family = ft->family_name != nullptr ? ft->family_name : "";
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  // A missing table, version 0xFFFF or a weight class outside 1..1000 falls back to the bold flag,
  // giving Bold or Normal.
  if (os2 != nullptr && os2->version != 0xFFFF && os2->usWeightClass >= 1 &&
      os2->usWeightClass <= 1000) {
    f.info.weight = static_cast<Weight>(os2->usWeightClass);
  } else {
    f.info.weight = (ft->style_flags & FT_STYLE_FLAG_BOLD) ? Weight::Bold : Weight::Normal;
  }
  // Stretch keeps FontInfo's default unless the width class is 1..9.
  if (os2 != nullptr && os2->version != 0xFFFF && os2->usWidthClass >= 1 &&
      os2->usWidthClass <= 9) {
    f.info.stretch = static_cast<Stretch>(os2->usWidthClass);
  }
  f.info.style = (ft->style_flags & FT_STYLE_FLAG_ITALIC) ? Style::Italic : Style::Normal;

  faces_.push_back(std::move(f));
  return FontId{static_cast<uint32_t>(faces_.size() - 1)};
}

std::optional<FontId> FontRegistry::find(const FontQuery& query) const {
  std::optional<FontId> best;
  int best_style = 0, best_stretch = 0, best_weight = 0;
  // Faces of other families are skipped, so an unknown family yields nullopt rather than a
  // fallback.
  for (uint32_t i = 0; i < faces_.size(); ++i) {
    const FontInfo& info = faces_[i].info;
    if (!same_family(info.family, query.family)) continue;
    const int style = info.style == query.style ? 0 : 1;
    const int stretch =
        stretch_rank(static_cast<int>(info.stretch), static_cast<int>(query.stretch));
    const int weight = weight_rank(static_cast<int>(info.weight), static_cast<int>(query.weight));
    // Slant outranks width, which outranks weight, so an italic query prefers an italic face of
    // any weight; strict less keeps the earliest-added face on ties.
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

FontMetrics FontRegistry::metrics(FontId font, float size) const {
  const Face& f = face(font);
  // A size that is not positive and finite gives all-zero metrics; an ascender of 800 in a
  // 1000-unit font at size 16 gives 12.8.
  const float scale = sanitized(size) / f.units_per_em;
  return FontMetrics{f.ascender * scale, f.descender * scale, f.line_gap * scale};
}

}  // namespace glint::text
