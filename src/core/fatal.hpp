#pragma once

#include <string_view>

namespace glint {

// The one abort path for broken invariants and start-up failures: writes the message and a line
// feed to standard error, then aborts.
[[noreturn]] void fatal(std::string_view message);

}  // namespace glint
