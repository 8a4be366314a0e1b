/*
 * Builds the toolkit settings for the program and its one window by starting from
 * default-constructed settings and overriding only the fonts, the default text font and size,
 * antialiasing, vertical synchronisation, window size and fullscreen.
 */
#include "demo/settings.hpp"

#include "glint_demo_fonts.hpp"

namespace glint::demo {

ui::Settings application_settings() {
  ui::Settings settings;
  settings.id = "Glintmoor";
  settings.fonts = {assets::inconsolata_light(), assets::major_mono_display(),
                    assets::inconsolata_bold()};
  settings.default_font = default_font();
  settings.default_text_size = default_text_size;
  settings.antialiasing = true;
  settings.vsync = true;
  return settings;
}

ui::WindowSettings window_settings() {
  ui::WindowSettings window;
  window.size = {1920, 1080};
  window.fullscreen = true;
  return window;
}

}  // namespace glint::demo
