#!/usr/bin/env bash
# Installs what is missing, builds the production and runs it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GLINT_BUILD_DIR:-$root/build}"
"$root/scripts/bootstrap.sh"
# Configured as scripts/test.sh configures it, warnings as errors (the tree builds without one on
# Debian 12's compiler, as the suite's build shows), so that either script run after the other
# builds only what it adds rather than everything again.
"$root/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLINT_WERROR=ON
cmake --build "$build" --parallel "$(nproc)" --target glintmoor
exec "$build/src/demo/glintmoor" "$@"
