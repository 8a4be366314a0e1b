#pragma once

// Counts the C++ heap allocations made while counting is on (the test binary replaces the global
// operator new).
namespace glint::text::testing {

void start_counting_allocations();
// Stops counting and returns how many allocations were made since the start.
int stop_counting_allocations();

}  // namespace glint::text::testing
