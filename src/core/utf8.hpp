#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace glint {

// What decode_utf8 returns for a byte that does not start a well-formed UTF-8 sequence.
inline constexpr std::uint32_t invalid_code_point = 0xFFFF'FFFFu;

// Decodes the code point at `at` and moves past it; an ill-formed sequence (overlong, surrogate,
// beyond U+10FFFF, truncated) gives invalid_code_point and moves past one byte.
std::uint32_t decode_utf8(std::string_view text, std::size_t& at);
// Appends the UTF-8 form of a code point (at most U+10FFFF).
void append_utf8(std::string& out, std::uint32_t code_point);

}  // namespace glint
