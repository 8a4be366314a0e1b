#pragma once

#include <cstdint>

namespace glint::testing {

// The heap as the program's operator new and delete see it, on every thread. A program that links
// glint_allocation_count counts through its replacement of the global operator new and delete,
// which live in a file of their own: where the compiler sees them beside the code that allocates,
// it inlines them and takes their malloc/free pair for a mismatch with new/delete
// (-Wmismatched-new-delete, raised under the sanitizers).

// How many times operator new has been called.
long heap_allocations();
// The bytes of the blocks operator new has handed out and delete has not yet taken back.
std::int64_t heap_live_bytes();
// The highest heap_live_bytes between the last reset_heap_peak and end_heap_peak (or now).
std::int64_t heap_peak_bytes();
// Starts a new high-water mark at the live bytes of now. Until end_heap_peak every allocation
// also adds to one counter that all threads share, so that threads allocating side by side
// slow each other down a little: leave it off while timing them.
void reset_heap_peak();
void end_heap_peak();

// While set, operator new calls the observer after every allocation, on the thread that
// allocates, from inside the allocation: for finding out, slowly, who makes a program's
// allocations (it can walk the stack). Allocations that the observer makes itself are not
// observed. Null stops the observing.
using AllocationObserver = void (*)();
void observe_allocations(AllocationObserver observer);

}  // namespace glint::testing
