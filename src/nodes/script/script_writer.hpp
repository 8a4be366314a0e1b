#pragma once

#include <string>
#include <string_view>

#include "nodes/script/animated_graph.hpp"

namespace glint {

// The script text of the records: pretty-printed object notation, four spaces per level, every
// field, element and entry on its own line and followed by a comma, no line feed at the end.
std::string write_animation(const AnimatedGraph& animation);

// The pieces of the text form, also used by the tests: a float as its shortest round-trip
// decimal without exponent, and a string in double quotes with its escapes.
void write_float(std::string& out, float value);
void write_string(std::string& out, std::string_view text);

}  // namespace glint
