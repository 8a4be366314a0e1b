#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GLINT_BUILD_DIR:-$root/build}"
"$root/scripts/bootstrap.sh"
"$root/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLINT_WERROR=ON
cmake --build "$build" --parallel "$(nproc)"
# No GPU and no sound card: GPU tests render headless on llvmpipe, audio goes to SDL's dummy driver.
export EGL_PLATFORM=surfaceless SDL_AUDIODRIVER=dummy
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
