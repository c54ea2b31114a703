#!/usr/bin/env bash
# Every test: the interface's own tests, the native suite in the developer build, the Windows
# build with its suites under Wine, the native suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the fuzz targets on their seed corpus (plus a short run).
# Each step prints its time, and the end the total.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/install-windows-deps.sh

step_started=$SECONDS
step_name=""
step() {
  [ -z "$step_name" ] || printf '=== %s: %d s ===\n' "$step_name" $((SECONDS - step_started))
  step_name="$*"
  step_started=$SECONDS
  printf '\n=== %s ===\n' "$*"
}
jobs=$(nproc)

step "interface (type check, unit tests)"
(cd ui && { [ -f node_modules/.package-lock.json ] && [ ! package-lock.json -nt node_modules/.package-lock.json ] || npm ci --no-audit --no-fund --loglevel=error; } && npx tsc --noEmit && npx vitest run)

step "developer build"
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"

step "Windows build (MinGW-w64) and its suites under Wine"
# After the developer build: the Windows invoker's test talks to the reference server built there.
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
ctest --preset windows -j "$jobs"
# The prefix's persistent wineserver would otherwise linger for a while after the last test.
WINEPREFIX="$PWD/build/windows/wine-prefix" "$(command -v wineserver || echo /usr/lib/wine/wineserver64)" -k 2>/dev/null || true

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
printf 'total: %d s\n' "$SECONDS"
