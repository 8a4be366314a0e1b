#pragma once

#include <cstddef>
#include <string>

namespace glint::script {

// A stretch of the script text, in bytes from its start: [start, end).
struct TextSpan {
  std::size_t start = 0;
  std::size_t end = 0;
};

// Why a read of the script text stopped, and the bytes it points at. The scanner and the record
// reader throw it; parse_animation turns it into a ScriptError with lines and columns.
struct ReadFailure {
  std::string message;
  std::size_t start;
  std::size_t end;
};

}  // namespace glint::script
