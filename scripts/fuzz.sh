#!/usr/bin/env bash
# Builds the script reader's libFuzzer target with clang and runs it for a fixed time on a seed
# corpus made of writer output. Usage: scripts/fuzz.sh [seconds, default 600] [extra libFuzzer flags]
# The corpus grows in fuzz-out/script/corpus; crashes land in fuzz-out/script/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GLINT_FUZZ_BUILD_DIR:-$root/build-fuzz}"
out="$root/fuzz-out/script"
seconds="${1:-600}"
shift || true

"$root/scripts/bootstrap.sh" --fuzz
"$root/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DGLINT_FUZZ=ON \
  -DGLINT_TESTS=OFF -DGLINT_BENCHMARKS=OFF
cmake --build "$build" --target script_fuzzer script_fuzz_seeds --parallel "$(nproc)"

mkdir -p "$out/seeds" "$out/corpus"
"$build/fuzz/script_fuzz_seeds" "$out/seeds"

# A refusal or a read must never take long or allocate far beyond the input's size.
"$build/fuzz/script_fuzzer" "$out/corpus" "$out/seeds" \
  -dict="$root/fuzz/script.dict" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -malloc_limit_mb=256 -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$out/" "$@"
