// Linked into every program of the sanitizer build that links the window shell (see
// cmake/SanitizerSupport.cmake): SDL's own allocations are made through the functions below, and
// those that SDL makes while libwayland-client hands it an event are not reported as leaks.
//
// SDL 2.26's Wayland video driver, which the window tries before X11 on a Wayland desktop, does
// not free the displays it makes from the compositor's outputs (their names and mode lists,
// allocated in its handlers of the output events) when the driver is shut down again. A
// suppression cannot name those frames: SDL's are not symbolised, and its Wayland driver, libffi
// and libwayland-client keep no frame pointers, so the fast unwinder stops at SDL's allocator. A
// full unwind on every allocation (fast_unwind_on_malloc=0) deadlocks where llvmpipe compiles a
// shader: the unwinder takes its own lock again when LLVM registers the code's frame tables from
// inside it. So only SDL's allocations are unwound, here, where no such lock is held, and an
// allocation with libwayland-client's event dispatch on its stack is taken out of the leak check;
// every other allocation, SDL's included, is checked as before.

#include <SDL.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstring>

namespace {

SDL_malloc_func sdl_malloc = nullptr;
SDL_calloc_func sdl_calloc = nullptr;
SDL_realloc_func sdl_realloc = nullptr;
SDL_free_func sdl_free = nullptr;

// Whether libwayland-client is on the stack of the caller: it is handing SDL an event.
bool in_wayland_dispatch() {
  void* frames[64];
  const int count = backtrace(frames, 64);
  for (int i = 0; i < count; ++i) {
    Dl_info info{};
    if (dladdr(frames[i], &info) != 0 && info.dli_fname != nullptr &&
        std::strstr(info.dli_fname, "/libwayland-client.so") != nullptr) {
      return true;
    }
  }
  return false;
}

void* checked(void* block) {
  if (block != nullptr && in_wayland_dispatch()) __lsan_ignore_object(block);
  return block;
}

void* SDLCALL wayland_aware_malloc(std::size_t size) { return checked(sdl_malloc(size)); }
void* SDLCALL wayland_aware_calloc(std::size_t count, std::size_t size) {
  return checked(sdl_calloc(count, size));
}
void* SDLCALL wayland_aware_realloc(void* block, std::size_t size) {
  return checked(sdl_realloc(block, size));
}

struct Install {
  Install() {
    SDL_GetOriginalMemoryFunctions(&sdl_malloc, &sdl_calloc, &sdl_realloc, &sdl_free);
    SDL_SetMemoryFunctions(wayland_aware_malloc, wayland_aware_calloc, wayland_aware_realloc,
                           sdl_free);
  }
};

const Install install;

}  // namespace
