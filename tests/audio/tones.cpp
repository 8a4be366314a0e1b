/*
 * Loads the MP3 fixture at GLINT_TONES_MP3 into a static vector on the first call and returns
 * views of it.
 */
#include "tones.hpp"

#include <fstream>
#include <iterator>
#include <vector>

namespace glint::audio::testing {

std::span<const std::uint8_t> tones() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::ifstream file(GLINT_TONES_MP3, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
  }();
  return bytes;
}

}  // namespace glint::audio::testing
