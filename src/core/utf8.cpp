/*
 * Converts between UTF-8 bytes and code points: decode_utf8 reads one sequence starting at `at`
 * and advances `at` past it, and append_utf8 writes the reverse encoding. The caller must keep
 * `at` below text.size(), because the lead byte is read before any check.
 */
#include "core/utf8.hpp"

namespace glint {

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
  // 0xC0 and 0xC1 are left out because they could only begin overlong two-byte forms.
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
  // Checked before any continuation byte is read, so a truncated tail never indexes past the text;
  // for example, a lead 0xE2 with one byte left fails here.
  if (text.size() - at < length) {
    ++at;
    return invalid_code_point;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t b = byte(at + i);
    if ((b & 0xC0u) != 0x80u) {
      // Every failure advances by exactly one byte, so the caller resynchronises at the next byte.
      ++at;
      return invalid_code_point;
    }
    c = (c << 6) | (b & 0x3Fu);
  }
  // Catches overlong forms (E0 80 80 decodes to 0, below 0x800), values above U+10FFFF that F4
  // leads can reach, and surrogates.
  if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++at;
    return invalid_code_point;
  }
  at += length;
  return c;
}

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

}  // namespace glint
