// Preloaded into the program by scripts/playback-frames.sh: writes the wall-clock time of every
// presented frame, in nanoseconds, one per line, to the file PRESENT_TIMES names.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

void wgpuSurfacePresent(void* surface) {
  static void (*present)(void*);
  static FILE* out;
  if (present == NULL) present = (void (*)(void*))dlsym(RTLD_NEXT, "wgpuSurfacePresent");
  if (out == NULL) {
    const char* path = getenv("PRESENT_TIMES");
    out = fopen(path != NULL ? path : "present-times.txt", "w");
  }
  present(surface);
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  if (out != NULL) {
    fprintf(out, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    fflush(out);
  }
}
