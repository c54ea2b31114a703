#!/usr/bin/env bash
# Figures of `check_client_updates` on a build of 5,000 files and 2 GiB in 50 folders, every file
# right (so every file is read and digested), with the files in the page cache: the command run
# through the command layer by bench_verify_build (process start-up and argument decoding
# included), against `find ROOT -type f -print0 | xargs -0 -P PROCESSORS -n 64 md5sum` on the same
# files (-n 64 spreads the files over all PROCESSORS md5sum processes; without it xargs packs them
# into two or three command lines and most processors idle). Median of RUNS runs each (default 3),
# alternating. Builds with the release preset first (build folder: $QUILL_BENCH_BUILD, default
# build/release; another preset with $QUILL_BENCH_PRESET).
#   bench/verify_build.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/generated_build.sh
runs=${1:-3}
build=${QUILL_BENCH_BUILD:-build/release}
procs=$(nproc)
cmake --preset "${QUILL_BENCH_PRESET:-release}" -B "$build" >/dev/null
cmake --build "$build" --target bench_verify_build >/dev/null
driver=$build/bench/bench_verify_build

work=$(mktemp -d "${TMPDIR:-/tmp}/quill-bench-verify.XXXXXX")
trap 'rm -rf "$work"' EXIT
game=$work/game

echo "making the build (5,000 files, 2 GiB)..."
make_generated_build "$game" 5000 2147483648 838860

# The catalogue entry with every file's size and digest, and the command's arguments.
(cd "$game" && find . -type f -printf '%P\n' | sort | xargs -P "$procs" -n 64 md5sum) |
  python3 bench/check_arguments.py "$game" "$work/args.json" "$game"

now() { date +%s.%N; }
median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Into the page cache, and a check that the command finds every file right.
find "$game" -type f -print0 | xargs -0 cat >/dev/null
answer=$("$driver" "$work/args.json")
[ "$answer" = "[]" ] || { echo "check_client_updates answered files of a build that is right: ${answer:0:200}" >&2; exit 1; }

own=() ref=()
for ((r = 0; r < runs; r++)); do
  t0=$(now); "$driver" "$work/args.json" >/dev/null; t1=$(now)
  own+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')")
  t0=$(now); find "$game" -type f -print0 | xargs -0 -P "$procs" -n 64 md5sum >/dev/null; t1=$(now)
  ref+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')")
done
own_median=$(median "${own[@]}") ref_median=$(median "${ref[@]}")

printf '\n%d processors; median of %d runs, seconds (runs: check %s; md5sum %s)\n' "$procs" "$runs" "${own[*]}" "${ref[*]}"
printf '%-52s %8.3f\n' "check_client_updates" "$own_median"
printf '%-52s %8.3f\n' "find | xargs -P $procs -n 64 md5sum" "$ref_median"
printf '\nratio (check_client_updates / md5sum): %s (goal: at most 1.10)\n' "$(ratio "$own_median" "$ref_median")"
