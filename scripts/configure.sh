#!/usr/bin/env bash
# Configures a build directory with Ninja: scripts/configure.sh <build dir> [cmake arguments...].
# Prints what is worth reading (the project's own notes, such as a test that is not built, and
# every warning) and leaves out the routine probes of compilers and packages; the whole output is
# kept in <build dir>/configure.log and printed in full when configuring fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$1"
shift
mkdir -p "$build"
log="$build/configure.log"
if ! cmake -S "$root" -B "$build" -G Ninja "$@" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
grep -v -E '^-- +(Looking for|Performing Test|Found |Check(ing)? |Detecting |The (C|CXX) compiler|Configuring done|Generating done)' \
  "$log" || true
