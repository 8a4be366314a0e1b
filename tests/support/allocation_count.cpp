#include "support/allocation_count.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> count{0};
std::atomic<std::int64_t> live{0};
std::atomic<std::int64_t> peak{0};
std::atomic<glint::testing::AllocationObserver> observer{nullptr};
// The calling thread is inside the observer.
thread_local bool observing = false;

void observe() {
  const glint::testing::AllocationObserver o = observer.load(std::memory_order_relaxed);
  if (o == nullptr || observing) return;
  observing = true;
  o();
  observing = false;
}

void* allocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  count.fetch_add(1, std::memory_order_relaxed);
  const std::int64_t now =
      live.fetch_add(std::int64_t(malloc_usable_size(p)), std::memory_order_relaxed) +
      std::int64_t(malloc_usable_size(p));
  std::int64_t high = peak.load(std::memory_order_relaxed);
  while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
  }
  observe();
  return p;
}
void release(void* p) noexcept {
  if (p == nullptr) return;
  live.fetch_sub(std::int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
// The nothrow forms too (std::stable_sort takes its buffer from them): left to the sanitizer's
// runtime, their memory would come from its operator new and go back through the free above, which
// it reports as a mismatch.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace glint::testing {

long heap_allocations() { return count.load(std::memory_order_relaxed); }
std::int64_t heap_live_bytes() { return live.load(std::memory_order_relaxed); }
std::int64_t heap_peak_bytes() { return peak.load(std::memory_order_relaxed); }
void reset_heap_peak() {
  peak.store(live.load(std::memory_order_relaxed), std::memory_order_relaxed);
}
void observe_allocations(AllocationObserver o) { observer.store(o, std::memory_order_relaxed); }

}  // namespace glint::testing
