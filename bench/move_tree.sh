#!/usr/bin/env bash
# Figures of `move_from_to` (run through launcher-invoke, so process start-up is included, as it is
# for the reference tools) on a tree of 5,000 files and 1 GiB in 50 folders:
#   - within one file system (the temporary folder), against `mv` of the same tree;
#   - from /dev/shm (tmpfs) to the temporary folder, against `cp -a` followed by `rm -r`, and for
#     information against `cp -a`, `sync -f` and `rm -r` (the command flushes the copies to the
#     disk before it removes any original; plain `cp -a` + `rm -r` does not).
# Median of RUNS runs each (default 3); caches are left warm and dirty pages flushed before every
# timed run. Builds launcher-invoke with the release preset first (build folder: $QUILL_BENCH_BUILD,
# default build/release).
#   bench/move_tree.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/generated_build.sh
runs=${1:-3}
build=${QUILL_BENCH_BUILD:-build/release}
scripts/install-deps.sh >/dev/null
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target launcher-invoke >/dev/null
invoke=$build/tools/launcher-invoke

disk=$(mktemp -d "${TMPDIR:-/tmp}/quill-bench-move.XXXXXX")
memory=$(mktemp -d /dev/shm/quill-bench-move.XXXXXX)
trap 'rm -rf "$disk" "$memory"' EXIT
if [ "$(stat -c %d "$disk")" = "$(stat -c %d "$memory")" ]; then
  echo "the temporary folder and /dev/shm are one file system here: the cross-file-system figures mean nothing" >&2
fi

# 5,000 files of 1 KiB to about 420 KiB, 1 GiB together, from one random block cut at varied offsets.
make_tree() { make_generated_files "$1" /sub 5000 1073741824 419430; }

now() { date +%s.%N; }
median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
check_true() { [ "$1" = true ] || { echo "move_from_to answered $1" >&2; exit 1; }; }

echo "making the tree (5,000 files, 1 GiB)..."
make_tree "$disk/master"
du -sb "$disk/master" | awk '{ printf "tree: %d bytes, ", $1 }'
find "$disk/master" -type f | wc -l | awk '{ print $1 " files" }'

# Within one file system: the tree goes to a new place and back (the way back is not timed).
mv "$disk/master" "$disk/a"
own=() ref=()
for ((r = 0; r < runs; r++)); do
  sync
  t0=$(now); answer=$("$invoke" move_from_to "{\"from\":\"$disk/a\",\"to\":\"$disk/b\"}"); t1=$(now)
  check_true "$answer"
  own+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')")
  mv "$disk/b" "$disk/a"
  sync
  t0=$(now); mv "$disk/a" "$disk/b"; t1=$(now)
  ref+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')")
  mv "$disk/b" "$disk/a"
done
own_same=$(median "${own[@]}") ref_same=$(median "${ref[@]}")

# Across file systems: a fresh copy in /dev/shm each run (not timed) goes to the disk.
own=() ref=() ref_sync=()
for ((r = 0; r < runs; r++)); do
  cp -a "$disk/a" "$memory/game"; sync
  t0=$(now); answer=$("$invoke" move_from_to "{\"from\":\"$memory/game\",\"to\":\"$disk/moved\"}"); t1=$(now)
  check_true "$answer"
  [ ! -e "$memory/game" ] || { echo "the source is still there after the move" >&2; exit 1; }
  own+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')")
  rm -rf "$disk/moved"

  cp -a "$disk/a" "$memory/game"; sync
  t0=$(now); cp -a "$memory/game" "$disk/moved" && rm -r "$memory/game"; t1=$(now)
  ref+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')")
  rm -rf "$disk/moved"

  cp -a "$disk/a" "$memory/game"; sync
  t0=$(now); cp -a "$memory/game" "$disk/moved" && sync -f "$disk/moved" && rm -r "$memory/game"; t1=$(now)
  ref_sync+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')")
  rm -rf "$disk/moved"
done
own_across=$(median "${own[@]}") ref_across=$(median "${ref[@]}") ref_across_sync=$(median "${ref_sync[@]}")

printf '\nmedian of %d runs, seconds\n' "$runs"
printf '%-44s %8.3f\n' "within one file system: move_from_to" "$own_same"
printf '%-44s %8.3f\n' "within one file system: mv" "$ref_same"
printf '%-44s %8.3f\n' "/dev/shm -> disk: move_from_to" "$own_across"
printf '%-44s %8.3f\n' "/dev/shm -> disk: cp -a + rm -r" "$ref_across"
printf '%-44s %8.3f\n' "/dev/shm -> disk: cp -a + sync -f + rm -r" "$ref_across_sync"
printf '\nratio within one file system (move_from_to / mv):           %s\n' "$(ratio "$own_same" "$ref_same")"
printf 'ratio across file systems (move_from_to / cp -a + rm -r):    %s\n' "$(ratio "$own_across" "$ref_across")"
printf 'ratio across file systems (move_from_to / with sync -f):     %s\n' "$(ratio "$own_across" "$ref_across_sync")"
