// A library to preload into the program (LD_PRELOAD) so that its reads of save.ron hang, as on a
// network file system whose server has stopped answering: a file of that name opened for reading
// only opens as usual, and then every read of it waits for ever. Each read that begins waiting
// says so on standard error, "A read of save.ron hangs".

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// The C library's definition of `name`, the next one after this library's.
template <class F>
F next_definition(const char* name) {
  void* found = ::dlsym(RTLD_NEXT, name);
  if (found == nullptr) std::abort();
  return reinterpret_cast<F>(found);
}

// The descriptors below this that are open on a save.ron for reading.
constexpr int watched = 4096;
std::atomic<bool> hangs[watched];

bool names_save_file(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return std::strcmp(slash != nullptr ? slash + 1 : path, "save.ron") == 0;
}

int watch(int fd, const char* path, int flags) {
  if (fd >= 0 && fd < watched) {
    hangs[fd] = (flags & O_ACCMODE) == O_RDONLY && names_save_file(path);
  }
  return fd;
}

mode_t mode_argument(int flags, va_list arguments) {
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) return va_arg(arguments, mode_t);
  return 0;
}

[[noreturn]] void hang() {
  static constexpr char line[] = "A read of save.ron hangs\n";
  (void)!::write(STDERR_FILENO, line, sizeof line - 1);
  for (;;) ::pause();
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  static const auto next = next_definition<int (*)(const char*, int, ...)>("open");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return watch(next(path, flags, mode), path, flags);
}

extern "C" int open64(const char* path, int flags, ...) {
  static const auto next = next_definition<int (*)(const char*, int, ...)>("open64");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return watch(next(path, flags, mode), path, flags);
}

extern "C" int openat(int folder, const char* path, int flags, ...) {
  static const auto next = next_definition<int (*)(int, const char*, int, ...)>("openat");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return watch(next(folder, path, flags, mode), path, flags);
}

extern "C" int openat64(int folder, const char* path, int flags, ...) {
  static const auto next = next_definition<int (*)(int, const char*, int, ...)>("openat64");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return watch(next(folder, path, flags, mode), path, flags);
}

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  static const auto next = next_definition<ssize_t (*)(int, void*, size_t)>("read");
  if (fd >= 0 && fd < watched && hangs[fd].load()) hang();
  return next(fd, buffer, size);
}

extern "C" int close(int fd) {
  static const auto next = next_definition<int (*)(int)>("close");
  if (fd >= 0 && fd < watched) hangs[fd] = false;
  return next(fd);
}
