#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/text/text_engine.hpp"
#include "platform/ui/geometry.hpp"
#include "platform/ui/theme.hpp"

namespace glint::ui {

// A font by family, weight, stretch and style; the registered face that matches best is used.
using Font = text::FontQuery;

// What layout and drawing share: the text engine, the theme, the defaults of the application's
// settings and the scale factor of the frame being drawn.
class Context {
 public:
  Context(text::TextEngine& engine, Theme theme, text::FontId default_font, float default_size)
      : engine_(engine), theme_(theme), default_font_(default_font), default_size_(default_size) {}

  text::TextEngine& text() const { return engine_; }
  const Theme& theme() const { return theme_; }
  float default_size() const { return default_size_; }
  text::FontId default_font() const { return default_font_; }

  // The face for a font, or the default font when none is given or no face has the family.
  text::FontId font(const std::optional<Font>& f) const;
  text::FontId font(const Font& f) const;

  float scale_factor() const { return scale_factor_; }
  void set_scale_factor(float s) { scale_factor_ = s; }

 private:
  struct Cached {
    Font query;
    text::FontId id;
  };
  text::TextEngine& engine_;
  Theme theme_;
  text::FontId default_font_;
  float default_size_;
  float scale_factor_ = 1;
  mutable std::vector<Cached> cache_;
};

inline text::FontId Context::font(const std::optional<Font>& f) const {
  return f ? font(*f) : default_font_;
}

inline text::FontId Context::font(const Font& f) const {
  for (auto& c : cache_) {
    if (c.query.family == f.family && c.query.weight == f.weight && c.query.stretch == f.stretch &&
        c.query.style == f.style)
      return c.id;
  }
  text::FontId id = engine_.find_font(f).value_or(default_font_);
  cache_.push_back({f, id});
  return id;
}

}  // namespace glint::ui
