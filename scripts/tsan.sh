#!/usr/bin/env bash
# The thread sanitizer over the tests of the background work: the executor's, the runtime's and
# those of saving and loading. Builds them with -DGLINT_SANITIZE_THREAD=ON in a build directory of
# their own (build-tsan, or the one given) and runs them with the suppressions of
# scripts/tsan.supp; a test in which the sanitizer finds a race fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-tsan}"
"$root/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLINT_SANITIZE_THREAD=ON \
  -DGLINT_WERROR=ON
cmake --build "$build" --parallel "$(nproc)" --target platform_ui_runtime_test demo_save_load_test
cd "$build"
TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp ${TSAN_OPTIONS:-}" \
  ctest --output-on-failure --timeout 600 -R '^(Executor|Runtime|SaveLoad)\.'
