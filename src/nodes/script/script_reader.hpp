#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "nodes/script/animated_graph.hpp"

namespace glint {

// A place in the script text: line and column from 1; columns count characters, not bytes.
struct TextPosition {
  std::uint32_t line = 1;
  std::uint32_t column = 1;

  bool operator==(const TextPosition&) const = default;
};

// Why a script text could not be read, and the span of text at which reading stopped (the end is
// the position just after the offending text; equal to the start for a single point).
struct ScriptError {
  std::string message;
  TextPosition start;
  TextPosition end;

  // "line:column[-line:column]: message", the end only when it differs from the start.
  std::string to_string() const;

  bool operator==(const ScriptError&) const = default;
};

// Reads an animation script: the object notation that write_animation writes, and the usual
// liberties of that notation (comments, optional record names, fields in any order, unknown
// fields, optional trailing commas). Any byte string is safe to pass: a text that is not a valid
// script yields a ScriptError, and memory stays in proportion to the text's size.
Result<AnimatedGraph, ScriptError> parse_animation(std::string_view text);

// Values nested deeper than this are refused.
inline constexpr int script_nesting_limit = 128;

}  // namespace glint
