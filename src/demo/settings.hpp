#pragma once

#include <string_view>

#include "platform/ui/application.hpp"

namespace glint::demo {

// The game's page on the PC game store, opened by the title screen's store button.
inline constexpr std::string_view store_page_url =
    "https://store.steampowered.com/search/?term=glintmoor";

// The title font: Major Mono Display. Untagged text is the default font, Inconsolata Light.
inline ui::Font title_font() { return {"Major Mono Display", text::Weight::Normal}; }
inline ui::Font default_font() {
  return {"Inconsolata", text::Weight::Light, text::Stretch::Normal, text::Style::Normal};
}
inline constexpr float default_text_size = 24.0f;

// The frame the production is laid out in, in logical pixels: every size and position inside the
// letterbox (texts, the script's text positions, the node graph's labels, the shader text) is in
// pixels of this frame, which is shown scaled to the letterbox, whatever the window's size.
inline constexpr ui::Size production_frame{1920, 1080};

// The program's settings and those of its one window: Inconsolata Light, Major Mono Display and
// Inconsolata Bold registered in that order from the bytes in the executable, Inconsolata Light
// at 24 by default, antialiasing and vertical synchronisation on; 1920 × 1080, fullscreen at
// start, everything else the toolkit's default.
ui::Settings application_settings();
ui::WindowSettings window_settings();

}  // namespace glint::demo
