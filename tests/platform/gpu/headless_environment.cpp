/*
 * Sets environment variables before a headless context is made, using POSIX calls only.
 */
#include "platform/gpu/headless_environment.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/fatal.hpp"

namespace glint::gpu::testing {

void prepare_headless_environment() {
  // An overwrite flag of 0 keeps any value that is already set.
  setenv("EGL_PLATFORM", "surfaceless", 0);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  if (runtime != nullptr && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) return;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/glint-runtime-XXXXXX";
  // mkdtemp creates the directory with mode 0700.
  if (mkdtemp(pattern.data()) == nullptr) fatal("Could not create a private runtime directory");
  setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
  static std::string made;
  // The exit handler is a captureless lambda, so the path lives in a static string that survives
  // until exit.
  made = pattern;
  std::atexit([] { rmdir(made.c_str()); });
}

}  // namespace glint::gpu::testing
