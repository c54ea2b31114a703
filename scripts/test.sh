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

# From the developer build on, each build compiles while the tests of the build before it run, at
# idle priority (SCHED_IDLE): it gets only the processor time the tests leave, which is much of it,
# since the browser, window and Wine tests mostly wait. QUILL_TEST_OVERLAP=0 runs everything in turn.
overlap=${QUILL_TEST_OVERLAP:-1}
background_pid=""
background_log=""
# build_beside PRESET [TARGET...]: configures PRESET, then builds it (TARGETs, or everything) in the
# background; finish_build_beside waits for it and shows its output.
build_beside() {
  local preset=$1
  shift
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  cmake --preset "$preset" >/dev/null
  if [ "$overlap" = 0 ]; then
    cmake --build --preset "$preset" -j "$jobs" "${targets[@]}"
    return
  fi
  background_log=$(mktemp)
  # A session of its own, so that a failed run can end the whole build (ninja and the compilers).
  setsid chrt --idle 0 cmake --build --preset "$preset" -j "$jobs" "${targets[@]}" >"$background_log" 2>&1 &
  background_pid=$!
}
finish_build_beside() {
  [ -n "$background_pid" ] || return 0
  local status=0
  wait "$background_pid" || status=$?
  background_pid=""
  cat "$background_log"
  rm -f "$background_log"
  return "$status"
}
stop_build_beside() {
  [ -z "$background_pid" ] || kill -- -"$background_pid" 2>/dev/null || true
  [ -z "$background_log" ] || rm -f "$background_log"
}
trap 'stop_build_beside; quill_on_exit' EXIT

step "developer build"
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"

# The Windows build takes its build-time tools from the developer build, and the Windows invoker's
# test talks to the reference server built there.
step "developer build: tests (the Windows build compiles beside them)"
build_beside windows
ctest --preset dev -j "$jobs"

step "Windows build (MinGW-w64): what is left of it"
finish_build_beside

step "Windows build: tests under Wine (the sanitizer build compiles beside them)"
build_beside asan
ctest --preset windows -j "$jobs"
# The prefix's persistent wineserver would otherwise linger for a while after the last test.
WINEPREFIX="$PWD/build/windows/wine-prefix" "$(command -v wineserver || echo /usr/lib/wine/wineserver64)" -k 2>/dev/null || true

step "sanitizer build (address + undefined behaviour): what is left of it"
finish_build_beside

step "sanitizer build: tests (the fuzz targets compile beside them)"
source fuzz/targets.sh
build_beside fuzz "${fuzz_targets[@]/#/fuzz_}"
ctest --preset asan -j "$jobs"

step "fuzz targets (libFuzzer): what is left of their build"
finish_build_beside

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
