/*
 * Loads the test fonts once, from directories fixed at build time, and pairs them with matching
 * Font descriptions. fonts() keeps each file's bytes in a function-local static and returns spans
 * over them, so the spans stay valid until the program exits. light_font, bold_font and title_font
 * name the registered families and weights.
 */
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/context.hpp"

namespace glint::ui::testing {

// A missing or unreadable file gives an empty vector; nothing is reported here.
inline std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Inconsolata Light, Major Mono Display, Inconsolata Bold, in that order.
inline const std::vector<std::span<const uint8_t>>& fonts() {
  static const std::vector<uint8_t> light =
      read_file(std::string(GLINT_TEST_INCONSOLATA_DIR) + "/inconsolata-latin-300-normal.woff2");
  static const std::vector<uint8_t> mono = read_file(std::string(GLINT_TEST_MAJOR_MONO_DIR) +
                                                     "/major-mono-display-latin-400-normal.woff2");
  static const std::vector<uint8_t> bold =
      read_file(std::string(GLINT_TEST_INCONSOLATA_DIR) + "/inconsolata-latin-700-normal.woff2");
  // Each span views one of the statics above; all four are initialised on the first call, and C++
  // makes that first initialisation thread-safe.
  static const std::vector<std::span<const uint8_t>> all = {light, mono, bold};
  return all;
}

inline Font light_font() { return {"Inconsolata", text::Weight::Light}; }
inline Font bold_font() { return {"Inconsolata", text::Weight::Bold}; }
inline Font title_font() { return {"Major Mono Display", text::Weight::Normal}; }

}  // namespace glint::ui::testing
