#!/usr/bin/env bash
# Figures of the Windows build under Wine against the Linux build, in the same run on the same
# data: `check_client_updates` of a generated build of 2,000 files and 500 MiB in 20 folders, every
# file right (so every file is read and digested), with the files in the page cache, through the
# command layer as bench_verify_build runs it (the arguments from a file: a catalogue of 2,000
# files is far longer than a Windows command line may be, 32,767 characters, so launcher-invoke
# cannot carry it); median of RUNS runs each (default 3), alternating. Then the sizes of the
# Windows executables, as built and stripped of their debug information.
#
# The Windows side comes from $QUILL_WINDOWS_BUILD (default build/windows), run in that build's
# Wine prefix; the Linux side from $QUILL_BENCH_BUILD (default build/dev, preset
# $QUILL_BENCH_PRESET, default dev: the same build type as the windows preset). Both are built
# here first.
#   bench/windows_under_wine.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/generated_build.sh
runs=${1:-3}
linux=${QUILL_BENCH_BUILD:-build/dev}
windows=${QUILL_WINDOWS_BUILD:-build/windows}
cmake --preset "${QUILL_BENCH_PRESET:-dev}" -B "$linux" >/dev/null
cmake --build "$linux" --target bench_verify_build >/dev/null
cmake --preset windows -B "$windows" >/dev/null
cmake --build "$windows" --target bench_verify_build launcher-invoke QuillstoneLauncher >/dev/null
linux_driver=$linux/bench/bench_verify_build
windows_driver=$windows/bench/bench_verify_build.exe
wine_run() { scripts/wine-run.sh "$windows/wine-prefix" "$@" </dev/null; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quill-bench-wine.XXXXXX")
trap 'rm -rf "$work"' EXIT
game=$work/game
# A Linux path as Wine's Z: drive shows it.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

echo "making the build (2,000 files, 500 MiB)..."
make_generated_build "$game" 2000 524288000 512000

# The catalogue entry with every file's size and digest; the game folder as each system names it.
(cd "$game" && find . -type f -printf '%P\n' | sort | xargs -P "$(nproc)" -n 64 md5sum) |
  python3 bench/check_arguments.py "$game" "$work/linux.json" "$game" "$work/windows.json" "$(windows_path "$game")"

now() { date +%s.%N; }
median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { print b - a }'; }

# Into the page cache, and a check that both find every file right.
find "$game" -type f -print0 | xargs -0 cat >/dev/null
for side in linux windows; do
  if [ "$side" = linux ]; then answer=$("$linux_driver" "$work/linux.json"); else answer=$(wine_run "$windows_driver" "$(windows_path "$work/windows.json")" | tr -d '\r'); fi
  [ "$answer" = "[]" ] || { echo "check_client_updates ($side) answered files of a build that is right: ${answer:0:200}" >&2; exit 1; }
done
# Wine's own start of a program, apart: the same driver with an arguments file it refuses at once.
: >"$work/empty.json"

lin=() win=() start=()
for ((r = 0; r < runs; r++)); do
  t0=$(now); "$linux_driver" "$work/linux.json" >/dev/null; lin+=("$(since "$t0")")
  t0=$(now); wine_run "$windows_driver" "$(windows_path "$work/windows.json")" >/dev/null; win+=("$(since "$t0")")
  t0=$(now); wine_run "$windows_driver" "$(windows_path "$work/empty.json")" >/dev/null 2>&1 || true; start+=("$(since "$t0")")
done
lin_median=$(median "${lin[@]}") win_median=$(median "${win[@]}") start_median=$(median "${start[@]}")

printf '\n%d processors; median of %d runs, seconds (runs: linux %s; windows %s)\n' "$(nproc)" "$runs" "${lin[*]}" "${win[*]}"
printf '%-58s %8.3f\n' "check_client_updates, Linux ($linux)" "$lin_median"
printf '%-58s %8.3f\n' "check_client_updates, Windows under Wine ($windows)" "$win_median"
printf '%-58s %8.3f\n' "  of which a program start under Wine (refused arguments)" "$start_median"
printf '\nratio (Windows under Wine / Linux): %s\n' "$(ratio "$win_median" "$lin_median")"

# The executables: as built (the windows preset is a debug build: most of it is the DWARF debug
# information of the whole statically linked program, then its symbol table), without the debug
# information, and without debug information and symbols (what would be shipped).
printf '\n%-28s %14s %14s %14s\n' "executable ($windows)" "bytes" "no debug info" "no symbols"
for exe in QuillstoneLauncher.exe tools/launcher-invoke.exe; do
  [ -f "$windows/$exe" ] || { printf '%-28s %14s\n' "$(basename "$exe")" "not built"; continue; }
  x86_64-w64-mingw32-strip --strip-debug -o "$work/no-debug.exe" "$windows/$exe"
  x86_64-w64-mingw32-strip --strip-all -o "$work/no-symbols.exe" "$windows/$exe"
  printf '%-28s %14d %14d %14d\n' "$(basename "$exe")" "$(stat -c %s "$windows/$exe")" "$(stat -c %s "$work/no-debug.exe")" \
    "$(stat -c %s "$work/no-symbols.exe")"
done
