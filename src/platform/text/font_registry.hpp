#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include "core/result.hpp"
#include "platform/text/text_types.hpp"

// The FreeType and HarfBuzz objects a face holds, declared as those libraries declare them.
struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_font_t;

namespace glint::text {

// A registered font: its FreeType face for rasterising, its HarfBuzz font for shaping, what it says
// about itself and its vertical metrics.
struct Face {
  FT_FaceRec_* ft = nullptr;
  hb_font_t* hb = nullptr;  // at a scale of one unit per font unit
  FontInfo info;
  float units_per_em = 1000;
  float ascender = 0;   // font units, upwards positive
  float descender = 0;  // font units, downwards positive
  float line_gap = 0;
};

// The fonts registered with a text engine, by id, and the choice of a face for a query.
class FontRegistry {
 public:
  FontRegistry();
  ~FontRegistry();
  FontRegistry(const FontRegistry&) = delete;
  FontRegistry& operator=(const FontRegistry&) = delete;

  // Registers a scalable font from bytes that stay alive and unchanged as long as the registry.
  Result<FontId, FontError> add(std::span<const uint8_t> bytes);

  uint32_t count() const { return static_cast<uint32_t>(faces_.size()); }
  // The face of a registered id; an unknown id is a broken invariant.
  const Face& face(FontId id) const;
  // The face of the family that best matches, by the CSS font-matching order.
  std::optional<FontId> find(const FontQuery& query) const;
  FontMetrics metrics(FontId font, float size) const;

 private:
  FT_LibraryRec_* library_ = nullptr;
  std::deque<Face> faces_;  // a deque, so that references to faces stay valid
};

// A size or factor as the engine uses it: the value when positive and finite, else 0.
inline float sanitized(float v) { return (v > 0 && std::isfinite(v)) ? v : 0.0f; }

}  // namespace glint::text
