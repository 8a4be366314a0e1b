#pragma once

namespace glint::testing {

// How many times operator new has been called in this program, on any thread. A program that
// links glint_allocation_count counts through its replacement of the global operator new and
// delete, which live in a file of their own: where the compiler sees them beside the code that
// allocates, it inlines them and takes their malloc/free pair for a mismatch with new/delete
// (-Wmismatched-new-delete, raised under the sanitizers).
long heap_allocations();

}  // namespace glint::testing
