#!/usr/bin/env bash
# Installs what is missing, builds the production and runs it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GLINT_BUILD_DIR:-$root/build}"
"$root/scripts/bootstrap.sh"
"$root/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)" --target glintmoor
exec "$build/src/demo/glintmoor" "$@"
