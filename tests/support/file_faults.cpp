/*
 * Replaces open, open64, rename, fchmod and readdir with versions that pass each call on to the C
 * library's own definition, found through dlsym(RTLD_NEXT), unless a test has set a fault through
 * the setters above them. The setters and the replacements share this file's state. Atomics hold
 * the faults that every call reads, and one mutex with a condition variable guards the held rename
 * and the watched open. A held rename goes from to_hold to held when it is called, waits, and then
 * returns to passes before it renames.
 */
#include "support/file_faults.hpp"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace glint::testing::file_faults {
namespace {

// The C library's definition of `name`, the next one after this program's.
template <class F>
F next_definition(const char* name) {
  void* found = ::dlsym(RTLD_NEXT, name);
  // Without the C library's definition no call could be passed on, so the program stops.
  if (found == nullptr) std::abort();
  return reinterpret_cast<F>(found);
}

std::mutex mutex;
std::condition_variable changed;

enum class Rename { passes, to_hold, held };
Rename rename_state = Rename::passes;
std::chrono::milliseconds rename_hold{0};

std::atomic<bool> fchmod_fails{false};

// Entries readdir still gives before it fails; negative: it does not fail.
std::atomic<int> readdir_entries_left{-1};

std::atomic<bool> read_open_watched{false};
std::string read_open_path;
std::function<void()> read_open_change;

// What runs before an open of `path` with `flags`, taken out of the watch when it is the one.
std::function<void()> change_before_open(const char* path, int flags) {
  // The atomic is read first without the lock, so that opens when nothing is watched, and opens
  // that are not read-only, take no lock. It is read again under the lock because another thread
  // may have taken the watch in between.
  if (!read_open_watched.load() || (flags & O_ACCMODE) != O_RDONLY) return {};
  const std::lock_guard lock(mutex);
  if (!read_open_watched.load() || read_open_path != path) return {};
  read_open_watched = false;
  // The watch is cleared and the function moved out, so it fires once, and the caller runs it
  // after the lock is released.
  return std::exchange(read_open_change, {});
}

template <class Open>
int open_with_faults(Open open, const char* path, int flags, va_list arguments) {
  mode_t mode = 0;
  // The mode argument is only there with O_CREAT or O_TMPFILE. O_TMPFILE is compared as a whole,
  // so flags that share only some of its bits do not count.
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) mode = va_arg(arguments, mode_t);
  if (std::function<void()> change = change_before_open(path, flags)) change();
  return open(path, flags, mode);
}

}  // namespace

void hold_next_rename(std::chrono::milliseconds at_most) {
  const std::lock_guard lock(mutex);
  rename_state = Rename::to_hold;
  rename_hold = at_most;
}

bool wait_for_held_rename(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex);
  return changed.wait_for(lock, timeout, [] { return rename_state == Rename::held; });
}

bool rename_held() {
  const std::lock_guard lock(mutex);
  return rename_state == Rename::held;
}

void release_rename() {
  {
    const std::lock_guard lock(mutex);
    rename_state = Rename::passes;
  }
  changed.notify_all();
}

void fail_fchmod(bool on) { fchmod_fails = on; }

void fail_readdir_after(std::optional<int> entries) { readdir_entries_left = entries.value_or(-1); }

void before_next_read_open(std::string path, std::function<void()> change) {
  const std::lock_guard lock(mutex);
  read_open_path = std::move(path);
  read_open_change = std::move(change);
  read_open_watched = static_cast<bool>(read_open_change);
}

}  // namespace glint::testing::file_faults

using namespace glint::testing::file_faults;

extern "C" int rename(const char* from, const char* to) noexcept {
  static const auto next = next_definition<int (*)(const char*, const char*)>("rename");
  {
    std::unique_lock lock(mutex);
    if (rename_state == Rename::to_hold) {
      rename_state = Rename::held;
      changed.notify_all();
      // Waits until release_rename sets passes or rename_hold runs out. Either way the state is
      // then set to passes, so only this one rename is held.
      changed.wait_for(lock, rename_hold, [] { return rename_state != Rename::held; });
      rename_state = Rename::passes;
    }
  }
  return next(from, to);
}

extern "C" int fchmod(int fd, mode_t mode) noexcept {
  static const auto next = next_definition<int (*)(int, mode_t)>("fchmod");
  if (fchmod_fails.load()) {
    errno = EPERM;
    return -1;
  }
  return next(fd, mode);
}

extern "C" dirent* readdir(DIR* folder) {
  static const auto next = next_definition<dirent* (*)(DIR*)>("readdir");
  for (int left = readdir_entries_left.load();;) {
    if (left < 0) return next(folder);
    if (left == 0) {
      errno = EIO;
      return nullptr;
    }
    // Compare-exchange makes threads reading at the same moment each take a different entry. On
    // failure, left is reloaded and the loop checks it again.
    if (readdir_entries_left.compare_exchange_weak(left, left - 1)) return next(folder);
  }
}

extern "C" int open(const char* path, int flags, ...) {
  static const auto next = next_definition<int (*)(const char*, int, ...)>("open");
  va_list arguments;
  va_start(arguments, flags);
  const int fd = open_with_faults(next, path, flags, arguments);
  va_end(arguments);
  return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
  static const auto next = next_definition<int (*)(const char*, int, ...)>("open64");
  va_list arguments;
  va_start(arguments, flags);
  const int fd = open_with_faults(next, path, flags, arguments);
  va_end(arguments);
  return fd;
}
