// Feeds arbitrary bytes to the script reader. Whatever it reads must write and read back to the
// same text; whatever it refuses must come with a sane position.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "nodes/script/script_reader.hpp"
#include "nodes/script/script_writer.hpp"

namespace {

// Prints the reason and aborts, so the fuzzer records the current input as a crash.
[[noreturn]] void broken(const char* what, const std::string& detail) {
  std::fprintf(stderr, "script fuzzer: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// Compares (line, column) pairs lexicographically; equal positions count as in order.
bool before_or_at(glint::TextPosition a, glint::TextPosition b) {
  return a.line < b.line || (a.line == b.line && a.column <= b.column);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = glint::parse_animation(text);
  if (!read) {
    const glint::ScriptError& e = read.error();
    // Lines are counted as newlines + 1, so empty text has one line; positions are 1-based, and a
    // column may be one past the text's size to point at its end.
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    if (e.message.empty() || e.start.line < 1 || e.start.column < 1 || e.start.line > lines ||
        e.end.line > lines || !before_or_at(e.start, e.end) || e.start.column > size + 1 ||
        e.end.column > size + 1) {
      broken("refusal with a bad position", e.to_string());
    }
    return 0;
  }
  // The round trip compares two writer outputs rather than the input, since the reader also
  // accepts notations the writer never produces.
  const std::string written = glint::write_animation(*read);
  auto again = glint::parse_animation(written);
  if (!again) broken("the writer's text does not read back", again.error().to_string());
  if (glint::write_animation(*again) != written) broken("writing again changed the text", written);
  return 0;
}
