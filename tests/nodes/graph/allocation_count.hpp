#pragma once

#include <cstddef>

namespace glint::testing {

// How many times the calling thread has allocated through operator new since it started. The
// program that links allocation_count.cpp counts through its own replacement of operator new.
std::size_t allocations_on_this_thread();

}  // namespace glint::testing
