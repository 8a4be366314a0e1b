/*
 * Decodes and encodes UTF-8 one code point at a time, and decides which code points need escaping
 * by a binary search over a sorted table of ranges. decode_utf8 advances a position held by the
 * caller and reports bad input as invalid_code_point after consuming one byte. Every path
 * therefore moves the position forward, so a loop over a string always makes progress.
 */
#include "nodes/animation/unicode.hpp"

#include <algorithm>
#include <array>
#include <iterator>

namespace glint {

// at must be below text.size(); the lead byte is read before any bounds check.
std::uint32_t decode_utf8(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  std::size_t length;
  std::uint32_t c;
  std::uint32_t lowest;
  // Leads 0x80 to 0xC1 and 0xF5 to 0xFF fall to the else branch: these are continuation bytes, or
  // leads that can only start overlong or out-of-range sequences.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1Fu, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0Fu, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07u, lowest = 0x10000;
  } else {
    ++at;
    return invalid_code_point;
  }
  // A sequence cut short by the end of the text is rejected here, before any continuation byte is
  // read.
  if (text.size() - at < length) {
    ++at;
    return invalid_code_point;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t b = byte(at + i);
    if ((b & 0xC0u) != 0x80u) {
      ++at;
      return invalid_code_point;
    }
    // For U+00E9, bytes C3 A9: c starts at 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
    c = (c << 6) | (b & 0x3Fu);
  }
  // Rejects overlong forms (E0 80 80 gives 0, below 0x800), values above 0x10FFFF that an F4 lead
  // can still reach, and surrogates.
  if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++at;
    return invalid_code_point;
  }
  at += length;
  return c;
}

// The byte count comes from thresholds alone: 0xE9 is below 0x800, so it becomes 0xC0 | 0x03 =
// 0xC3, then 0x80 | 0x29 = 0xA9.
void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {

// An inclusive range of code points.
struct Range {
  std::uint32_t first;
  std::uint32_t last;
};

// Sorted, disjoint. Controls, format characters, line and paragraph separators, private use,
// non-characters of the Basic Multilingual Plane, and the combining marks of the common scripts
// and of the generic combining blocks (including variation selectors).
constexpr std::array escaped_ranges = {
    Range{0x0000, 0x001F},   Range{0x007F, 0x009F},    Range{0x00AD, 0x00AD},
    Range{0x0300, 0x036F},   Range{0x0483, 0x0489},    Range{0x0591, 0x05BD},
    Range{0x05BF, 0x05BF},   Range{0x05C1, 0x05C2},    Range{0x05C4, 0x05C5},
    Range{0x05C7, 0x05C7},   Range{0x0600, 0x0605},    Range{0x0610, 0x061A},
    Range{0x061C, 0x061C},   Range{0x064B, 0x065F},    Range{0x0670, 0x0670},
    Range{0x06D6, 0x06DD},   Range{0x06DF, 0x06E4},    Range{0x06E7, 0x06E8},
    Range{0x06EA, 0x06ED},   Range{0x070F, 0x070F},    Range{0x0711, 0x0711},
    Range{0x0730, 0x074A},   Range{0x07A6, 0x07B0},    Range{0x07EB, 0x07F3},
    Range{0x0816, 0x082D},   Range{0x0859, 0x085B},    Range{0x08D3, 0x0903},
    Range{0x093A, 0x093C},   Range{0x093E, 0x094F},    Range{0x0951, 0x0957},
    Range{0x0962, 0x0963},   Range{0x0981, 0x0983},    Range{0x09BC, 0x09BC},
    Range{0x09BE, 0x09CD},   Range{0x0E31, 0x0E31},    Range{0x0E34, 0x0E3A},
    Range{0x0E47, 0x0E4E},   Range{0x180B, 0x180F},    Range{0x1AB0, 0x1AFF},
    Range{0x1DC0, 0x1DFF},   Range{0x200B, 0x200F},    Range{0x2028, 0x202E},
    Range{0x2060, 0x206F},   Range{0x20D0, 0x20FF},    Range{0x302A, 0x302F},
    Range{0x3099, 0x309A},   Range{0xE000, 0xF8FF},    Range{0xFDD0, 0xFDEF},
    Range{0xFE00, 0xFE0F},   Range{0xFE20, 0xFE2F},    Range{0xFEFF, 0xFEFF},
    Range{0xFFF9, 0xFFFB},   Range{0xFFFE, 0xFFFF},    Range{0x110BD, 0x110BD},
    Range{0x1BCA0, 0x1BCA3}, Range{0x1D165, 0x1D169},  Range{0x1D16D, 0x1D182},
    Range{0x1D185, 0x1D18B}, Range{0x1D1AA, 0x1D1AD},  Range{0xE0001, 0xE007F},
    Range{0xE0100, 0xE01EF}, Range{0xF0000, 0x10FFFF},
};

}  // namespace

// Returns true for the plane-end non-characters by mask (0x1FFFF & 0xFFFE = 0xFFFE), and otherwise
// for any c inside a range of escaped_ranges.
bool needs_escape(std::uint32_t c) {
  // Non-characters at the end of every plane.
  if ((c & 0xFFFEu) == 0xFFFEu) return true;
  // upper_bound finds the first range starting after c, so the range before it is the only one
  // that can hold c; for 0xAD that is {0xAD, 0xAD}, which holds it, and for 0x41 it is {0x00,
  // 0x1F}, which ends below it.
  auto it = std::upper_bound(escaped_ranges.begin(), escaped_ranges.end(), c,
                             [](std::uint32_t v, const Range& r) { return v < r.first; });
  if (it == escaped_ranges.begin()) return false;
  return c <= std::prev(it)->last;
}

}  // namespace glint
