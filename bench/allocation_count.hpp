#pragma once

namespace glint::bench {

// How many times operator new has been called in this program (a benchmark that links
// allocation_count.cpp replaces the global operator new and delete to count).
long heap_allocations();

}  // namespace glint::bench
