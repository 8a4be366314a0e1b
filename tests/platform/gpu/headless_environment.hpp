#pragma once

namespace glint::gpu::testing {

// Makes a display-less OpenGL ES device possible for the program that calls it (tests,
// benchmarks): sets EGL_PLATFORM=surfaceless and points XDG_RUNTIME_DIR at a fresh private
// directory, each only when it is not set already (a set XDG_RUNTIME_DIR that does not exist is
// replaced too). The directory made is removed at exit when nothing was left in it.
void prepare_headless_environment();

}  // namespace glint::gpu::testing
