#include "allocation_count.hpp"

#include <cstdlib>
#include <new>

// The replacements live in a file of their own: where the compiler sees them beside the code
// that allocates, it inlines them and then takes their malloc/free pair for a mismatch with
// new/delete (-Wmismatched-new-delete, raised under the sanitizers).
namespace {
thread_local std::size_t allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace glint::testing {

std::size_t allocations_on_this_thread() { return allocations; }

}  // namespace glint::testing
