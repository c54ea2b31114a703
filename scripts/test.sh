#!/usr/bin/env bash
# Every test: the interface's own tests, the native suite in the developer build, the Windows
# build with its suites under Wine, the native suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the fuzz targets on their seed corpus (plus a short run each).
# Each step prints its time; the end prints a table of the steps' times and the compiler cache's
# hit rate (docs/testing.md says where the time goes and how to make it shorter).
set -euo pipefail
cd "$(dirname "$0")/.."

# The development port and the hand-off channel are one per machine: a second test command waits.
exec 9>"/tmp/quill-test-command.lock"
if ! flock -n 9; then
  echo "another test command runs on this machine; waiting for it to end..."
  flock 9
fi

source scripts/lib/step_table.sh
jobs=$(nproc)

step "packages (installed when missing)"
scripts/install-deps.sh
scripts/install-windows-deps.sh

step "interface (type check, unit tests)"
(cd ui && { [ -f node_modules/.package-lock.json ] && [ ! package-lock.json -nt node_modules/.package-lock.json ] || npm ci --no-audit --no-fund --loglevel=error; } && npx tsc --noEmit && npx vitest run)

# run_tests PRESET JOBS: the tests on the development setup (the reference server on the development
# port, the hand-off channel; label development_setup) one after the other, longest first, in a
# ctest of their own, beside a second ctest that runs the rest JOBS at a time. Their output comes
# after the rest's. The browser and window tests slow down when more runs beside them (the store's
# crash test alone costs them a fifth), so the Linux builds run the rest one at a time; the Windows
# build's rest is two hundred short runs under Wine beside a single short program test.
run_tests() {
  local preset=$1 rest_jobs=$2 setup_log status=0
  setup_log=$(mktemp)
  ctest --preset "$preset" -L development_setup -j 1 >"$setup_log" 2>&1 &
  local setup_pid=$!
  ctest --preset "$preset" -LE development_setup -j "$rest_jobs" || status=$?
  wait "$setup_pid" || status=$?
  printf '\n--- the tests on the development setup ---\n'
  cat "$setup_log"
  rm -f "$setup_log"
  return "$status"
}

step "developer build"
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"

step "developer build: tests"
run_tests dev 1

# After the developer build: the Windows build takes its build-time tools from there, and the
# Windows invoker's test talks to the reference server built there.
step "Windows build (MinGW-w64)"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

step "Windows build: tests under Wine"
run_tests windows "$jobs"
# The prefix's persistent wineserver would otherwise linger for a while after the last test.
WINEPREFIX="$PWD/build/windows/wine-prefix" "$(command -v wineserver || echo /usr/lib/wine/wineserver64)" -k 2>/dev/null || true

step "sanitizer build (address + undefined behaviour)"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"

step "sanitizer build: tests"
run_tests asan 1

step "fuzz targets (libFuzzer): build"
cmake --preset fuzz >/dev/null
source fuzz/targets.sh
cmake --build --preset fuzz -j "$jobs" --target "${fuzz_targets[@]/#/fuzz_}"

step "fuzz targets: seed corpus, then a short run each"
FUZZ_SECONDS=${FUZZ_SECONDS:-20}
# One target per core at a time. Each shows the last line of its two runs; a failing one, its report.
fuzz_one() {
  local target=$1 scratch log status=0
  scratch=$(mktemp -d)
  log=$(mktemp)
  build/fuzz/fuzz/fuzz_"$target" -runs=0 "fuzz/corpus/$target" >"$log" 2>&1 &&
    build/fuzz/fuzz/fuzz_"$target" -max_total_time="$FUZZ_SECONDS" "$scratch" "fuzz/corpus/$target" >>"$log" 2>&1 ||
    status=$?
  if [ "$status" = 0 ]; then
    printf '%s: %s\n' "$target" "$(grep '^Done ' "$log" | paste -sd ' ')"
  else
    printf '%s failed:\n%s\n' "$target" "$(tail -40 "$log")"
  fi
  rm -rf "$scratch" "$log"
  return "$status"
}
export -f fuzz_one
export FUZZ_SECONDS
printf '%s\n' "${fuzz_targets[@]}" | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$1"' fuzz_one {}

finish_steps
