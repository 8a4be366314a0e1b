// Compiled by the test core.discarded_result_is_refused, which expects the compiler to refuse
// the dropped Result below.
#include "core/result.hpp"

namespace {

glint::Result<int, int> parse_digit(char c) {
  if (c < '0' || c > '9') return glint::Err(c);
  return c - '0';
}

}  // namespace

int main() {
  parse_digit('7');
  return 0;
}
