#!/usr/bin/env bash
# Every test: the native suite in the developer build and again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the fuzz targets on their seed corpus (plus a short run).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

step() { printf '\n=== %s ===\n' "$*"; }
jobs=$(nproc)

step "interface (type check, unit tests)"
(cd ui && { [ -f node_modules/.package-lock.json ] && [ ! package-lock.json -nt node_modules/.package-lock.json ] || npm ci --no-audit --no-fund --loglevel=error; } && npx tsc --noEmit && npx vitest run)

step "developer build"
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"

step "sanitizer build (address + undefined behaviour)"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

step "fuzz targets (libFuzzer): seed corpus, then a short run each"
cmake --preset fuzz >/dev/null
source fuzz/targets.sh
cmake --build --preset fuzz -j "$jobs" --target "${fuzz_targets[@]/#/fuzz_}"
for target in "${fuzz_targets[@]}"; do
  scratch=$(mktemp -d)
  build/fuzz/fuzz/fuzz_"$target" -runs=0 "fuzz/corpus/$target" 2>&1 | tail -1
  build/fuzz/fuzz/fuzz_"$target" -max_total_time="${FUZZ_SECONDS:-20}" "$scratch" "fuzz/corpus/$target" 2>&1 | tail -1
  rm -rf "$scratch"
done
step "all tests passed"
