#!/usr/bin/env bash
# Every test: the interface's own tests, beside the builds (the developer build, the Windows build
# after it, the build under AddressSanitizer and UndefinedBehaviorSanitizer and the fuzz targets,
# side by side); then the native suite of each build (the Windows one under Wine) and the fuzz
# targets on their seed corpus plus a short run each, in lanes side by side. Each step prints its
# time; the end prints a table of the steps' times and the compiler cache's hit rate
# (docs/testing.md says where the time goes).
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

# npm packages of the interface and of the browser tests, when missing or older than the lock
# (from npm's cache when it has them: 6 s instead of 9 for the interface's).
for folder in ui tests/e2e; do
  (cd "$folder" && { [ -f node_modules/.package-lock.json ] && [ ! package-lock.json -nt node_modules/.package-lock.json ] ||
    npm ci --prefer-offline --no-audit --no-fund --loglevel=error; })
done

# The interface's own tests run beside the builds and into the tests' lanes (they only read ui/),
# at a lower priority than the builds; their output follows the lanes'.
interface_log=$(mktemp)
interface_started=$SECONDS
(renice -n 10 -p "$BASHPID" >/dev/null && cd ui && npx tsc --noEmit && npx vitest run) >"$interface_log" 2>&1 &
interface_pid=$!

# The builds side by side (scripts/lib/parallel_builds.sh): on a machine that built before, each
# is mostly waiting on one link or one generated file at a time; from scratch, the sanitizer and
# fuzz builds, at a lower priority, take what the developer build leaves. The Windows build starts
# after the developer build: it takes its build-time tools from there, and the Windows invoker's
# test talks to the reference server built there.
step "builds: developer, Windows (after it), sanitizer, fuzz targets"
source scripts/lib/parallel_builds.sh
source fuzz/targets.sh
start_build "developer build" 0 dev
start_build "sanitizer build (address + undefined behaviour)" 5 asan
start_build "fuzz targets (libFuzzer)" 5 fuzz "${fuzz_targets[@]/#/fuzz_}"
if wait_build "developer build"; then
  start_build "Windows build (MinGW-w64)" 0 windows
fi
finish_builds "developer build" "Windows build (MinGW-w64)" "sanitizer build (address + undefined behaviour)" \
  "fuzz targets (libFuzzer)"

# Each fuzz target on its seed corpus, then FUZZ_SECONDS of fuzzing; shows the last line of its two
# runs, or its report when it fails.
# 10 s each by default (60,000 to 500,000 inputs per target on this machine, by target); a longer
# session: FUZZ_SECONDS=600 scripts/test.sh.
FUZZ_SECONDS=${FUZZ_SECONDS:-10}
fuzz_one() {
  local target=$1 scratch status=0
  scratch=$(mktemp -d)
  build/fuzz/fuzz/fuzz_"$target" -runs=0 "fuzz/corpus/$target" >"$scratch.log" 2>&1 &&
    build/fuzz/fuzz/fuzz_"$target" -max_total_time="$FUZZ_SECONDS" "$scratch" "fuzz/corpus/$target" >>"$scratch.log" 2>&1 ||
    status=$?
  if [ "$status" = 0 ]; then
    printf '%s: %s\n' "$target" "$(grep '^Done ' "$scratch.log" | paste -sd ' ')"
  else
    printf '%s failed:\n%s\n' "$target" "$(tail -40 "$scratch.log")"
  fi
  rm -rf "$scratch" "$scratch.log"
  return "$status"
}

# The tests of every build, and the fuzz runs, in three lanes (scripts/lib/test_lanes.sh), so that
# each lane's waiting meets another's work:
# - The development-setup lane holds the tests on the development port and the hand-off channel,
#   one at a time across the builds: the developer build's browser suite (which keeps both
#   processors busy) beside the Windows suites under Wine (which mostly wait for Wine's
#   processes); the tests that mostly wait (the real window, the keyboard journey, the Windows
#   build's under Wine) beside the busy unit suites; last the sanitizer build's browser suite, busy
#   to its end, so that the step does not end on a lone wait.
# - The second lane runs the rest, two tests at a time: first the Windows build's suites under
#   Wine, then the sanitizer build's and the developer build's suites. Each of the two lanes then
#   takes fuzz runs from a shared queue.
# - The third lane holds the tests that need the development port but not the hand-off channel
#   (the browser suites' phases without a server and against a hostile one, the invoker's, the
#   self-update's, the hostile peers', which wait for deadlines), each on a loopback of its own
#   (label private_loopback), taking no fuzz runs. The two busy lanes run at a low priority (niceness 15), so that the third
#   one's short bursts are served at once, as a deadline test expects: at niceness 5, with a load
#   of 14 runnable threads, a sanitizer sign-in took 5 to 12 s and missed its 10 s deadline.
# (A second development setup on a network of its own beside the first was measured: no faster on
# two cores, and the sanitizer build's sign-ins timed out under the load; docs/testing.md.)
step "tests of every build, fuzz runs (the interface's beside them)"
source scripts/lib/test_lanes.sh
lanes_status=0
run_test_lanes \
  "@nice 15" \
  "developer build: the browser|ctest --preset dev -L development_setup -R '^e2e[.]' -j 1" \
  "developer build: development setup but the browser|ctest --preset dev -L development_setup -E '^e2e[.]' -j 1" \
  "sanitizer build: development setup but the browser|ctest --preset asan -L development_setup -E '^e2e[.]' -j 1" \
  "Windows build: development setup|ctest --preset windows -L development_setup -j 1" \
  "sanitizer build: the browser|ctest --preset asan -L development_setup -R '^e2e[.]' -j 1" \
  @fuzz \
  -- \
  "@nice 15" \
  "Windows build: the rest under Wine|ctest --preset windows -LE 'development_setup|private_loopback' -j 2" \
  "sanitizer build: the rest|ctest --preset asan -LE 'development_setup|private_loopback' -j 2" \
  "developer build: the rest|ctest --preset dev -LE 'development_setup|private_loopback' -j 2" \
  @fuzz \
  -- \
  "developer build: the port's tests on a loopback of their own|ctest --preset dev -L private_loopback -j 1" \
  "sanitizer build: the port's tests on a loopback of their own|ctest --preset asan -L private_loopback -j 1" ||
  lanes_status=$?
# The prefix's persistent wineserver would otherwise linger for a while after the last test.
WINEPREFIX="$PWD/build/windows/wine-prefix" "$(command -v wineserver || echo /usr/lib/wine/wineserver64)" -k 2>/dev/null || true

# The interface's tests, which ran beside the builds and the lanes.
echo
echo "--- interface (type check, unit tests) ---"
interface_status=0
wait "$interface_pid" || interface_status=$?
cat "$interface_log"
rm -f "$interface_log"
echo "(the interface's tests took $((SECONDS - interface_started)) s from their start)"
[ "$lanes_status" = 0 ] || exit "$lanes_status"
[ "$interface_status" = 0 ] || exit "$interface_status"

finish_steps
