#pragma once

// Counts the heap allocations (malloc, calloc, realloc, and so operator new) made while counting
// is on.
namespace glint::text::testing {

void start_counting_allocations();
// Stops counting and returns how many allocations were made since the start.
int stop_counting_allocations();

}  // namespace glint::text::testing
