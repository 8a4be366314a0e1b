#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace glint::demo {

// Writes one line of the program's standard output, the text and a line feed in one write, and
// flushes it: lines printed by the GUI thread and by background tasks never mix, and whoever
// reads the output sees each line when it happens.
inline void print_line(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace glint::demo
