#include "support/allocation_count.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The counts are kept in shards, each on a cache line of its own, a thread adding to one of them,
// so that threads allocating side by side do not wait on one counter (which would slow down
// exactly the multi-threaded work a benchmark measures). Their sums are exact.
struct alignas(64) Shard {
  std::atomic<long> count{0};
  std::atomic<std::int64_t> live{0};
};
constexpr unsigned shard_count = 32;
Shard shards[shard_count];
std::atomic<unsigned> next_shard{0};
thread_local unsigned my_shard = shard_count;  // none yet

Shard& shard() {
  if (my_shard == shard_count) {
    my_shard = next_shard.fetch_add(1, std::memory_order_relaxed) % shard_count;
  }
  return shards[my_shard];
}

// The high-water mark needs the total at every allocation: while it is followed, one counter
// of the live bytes that all threads add to, started at the sum of the shards.
std::atomic<bool> following_peak{false};
std::atomic<std::int64_t> followed_live{0};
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

std::int64_t live_sum() {
  std::int64_t sum = 0;
  for (const Shard& s : shards) sum += s.live.load(std::memory_order_relaxed);
  return sum;
}

void* allocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const auto bytes = std::int64_t(malloc_usable_size(p));
  Shard& s = shard();
  s.count.fetch_add(1, std::memory_order_relaxed);
  s.live.fetch_add(bytes, std::memory_order_relaxed);
  if (following_peak.load(std::memory_order_relaxed)) {
    const std::int64_t now = followed_live.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::int64_t high = peak.load(std::memory_order_relaxed);
    while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
    }
  }
  observe();
  return p;
}
void release(void* p) noexcept {
  if (p == nullptr) return;
  const auto bytes = std::int64_t(malloc_usable_size(p));
  shard().live.fetch_sub(bytes, std::memory_order_relaxed);
  if (following_peak.load(std::memory_order_relaxed)) {
    followed_live.fetch_sub(bytes, std::memory_order_relaxed);
  }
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

long heap_allocations() {
  long sum = 0;
  for (const Shard& s : shards) sum += s.count.load(std::memory_order_relaxed);
  return sum;
}
std::int64_t heap_live_bytes() { return live_sum(); }
std::int64_t heap_peak_bytes() { return peak.load(std::memory_order_relaxed); }
void reset_heap_peak() {
  followed_live.store(live_sum(), std::memory_order_relaxed);
  peak.store(followed_live.load(std::memory_order_relaxed), std::memory_order_relaxed);
  following_peak.store(true, std::memory_order_relaxed);
}
void end_heap_peak() { following_peak.store(false, std::memory_order_relaxed); }
void observe_allocations(AllocationObserver o) { observer.store(o, std::memory_order_relaxed); }

}  // namespace glint::testing
