#pragma once

#include <cstdint>

#include "core/utf8.hpp"

namespace glint {

// Control characters, format and separator characters, private-use and non-characters, and
// combining marks: the script text writes these as \u{...} escapes.
bool needs_escape(std::uint32_t code_point);

}  // namespace glint
