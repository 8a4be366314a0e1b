#pragma once

#include "platform/ui/geometry.hpp"

namespace glint::ui {

// Three shades of one role colour: base, a stronger one for hover, a weaker one for subtle use
// (selections), each with the text colour that reads on it.
struct Shades {
  Color base;
  Color strong;
  Color weak;
  Color text;
};

// The colours every widget takes its looks from.
struct Palette {
  Color background;
  Color text;
  Shades primary;
  Shades secondary;
  Shades success;
  Shades danger;
};

// The toolkit's one theme: dark.
struct Theme {
  Palette palette;
  static Theme dark();
};

inline Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

inline Theme Theme::dark() {
  const Color background = Color::from_rgb8(0x20, 0x22, 0x25);
  const Color text = Color{0.90f, 0.90f, 0.90f, 1};
  auto shades = [&](Color base, Color on) {
    return Shades{base, mix(base, Color::white(), 0.15f), mix(base, background, 0.6f), on};
  };
  Palette p{background,
            text,
            shades(Color::from_rgb8(0x5e, 0x7c, 0xe2), Color::white()),
            shades(Color::from_rgb8(0x3b, 0x3e, 0x44), Color::white()),
            shades(Color::from_rgb8(0x12, 0x66, 0x4f), Color::white()),
            shades(Color::from_rgb8(0xc3, 0x42, 0x3f), Color::white())};
  return Theme{p};
}

}  // namespace glint::ui
