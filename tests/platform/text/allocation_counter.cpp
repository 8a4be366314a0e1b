#include "allocation_counter.hpp"

#include <atomic>
#include <cstddef>

// Allocations made inside C libraries (FreeType, HarfBuzz) must count as well as those of operator
// new (which calls malloc), so the counter sits at malloc itself. Under the address sanitizer,
// whose allocator owns malloc, it is the sanitizer's allocation hook; otherwise the test binary
// puts its own malloc family in front of glibc's.
#if defined(__SANITIZE_ADDRESS__)
#define GLINT_COUNT_WITH_SANITIZER_HOOK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLINT_COUNT_WITH_SANITIZER_HOOK 1
#endif
#endif

namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
void note() {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

#ifdef GLINT_COUNT_WITH_SANITIZER_HOOK

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void* p,
                                                                             std::size_t size),
                                                         void (*free_hook)(const volatile void* p));

namespace {
void install_hook() {
  static const bool installed = [] {
    return __sanitizer_install_malloc_and_free_hooks(
               [](const volatile void*, std::size_t) { note(); }, [](const volatile void*) {}) != 0;
  }();
  (void)installed;
}
}  // namespace

#else

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
}

extern "C" {
void* malloc(size_t size) {
  note();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  note();
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  note();
  return __libc_realloc(p, size);
}
void free(void* p) { __libc_free(p); }
}

namespace {
void install_hook() {}
}  // namespace

#endif

namespace glint::text::testing {

void start_counting_allocations() {
  install_hook();
  allocations = 0;
  counting = true;
}

int stop_counting_allocations() {
  counting = false;
  return allocations;
}

}  // namespace glint::text::testing
