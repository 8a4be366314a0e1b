/*
 * Turns script text into an AnimatedGraph or a ScriptError. The whole text is first checked to be
 * UTF-8, then it is scanned and read. The byte offsets of any ReadFailure are converted to lines
 * and columns by position_of, which both failure paths use.
 */
#include "nodes/script/script_reader.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/utf8.hpp"
#include "nodes/script/notation_scanner.hpp"
#include "nodes/script/read_failure.hpp"
#include "nodes/script/record_reader.hpp"

namespace glint {

std::string ScriptError::to_string() const {
  auto position = [](TextPosition p) {
    return std::to_string(p.line) + ":" + std::to_string(p.column);
  };
  std::string text = position(start);
  if (end != start) text += "-" + position(end);
  return text + ": " + message;
}

namespace {

// Counts from the text's start: a newline starts the next line at column 1, and UTF-8 continuation
// bytes add nothing. For example, with "aé" and offset 3, `a` and the lead byte of é give column
// 3. Offsets past the end are clamped.
TextPosition position_of(std::string_view text, std::size_t offset) {
  TextPosition p;
  offset = std::min(offset, text.size());
  for (std::size_t i = 0; i < offset; ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte == '\n') {
      ++p.line;
      p.column = 1;
    } else if ((byte & 0xC0u) != 0x80u) {
      ++p.column;
    }
  }
  return p;
}

}  // namespace

Result<AnimatedGraph, ScriptError> parse_animation(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    // decode_utf8 advances `at`; the error is a single point at the first bad sequence.
    if (decode_utf8(text, at) == invalid_code_point) {
      const TextPosition p = position_of(text, start);
      return Err<ScriptError>{ScriptError{"Invalid UTF-8 byte sequence", p, p}};
    }
  }
  try {
    script::NotationScanner scanner(text, script_nesting_limit);
    AnimatedGraph animation = script::read_animated_graph(scanner);
    // Runs only after the root record has been read.
    scanner.finish();
    return animation;
  } catch (const script::ReadFailure& failure) {
    return Err<ScriptError>{ScriptError{failure.message, position_of(text, failure.start),
                                        position_of(text, failure.end)}};
  }
}

}  // namespace glint
