#!/usr/bin/env bash
# Start-up figures of the launcher window under Xvfb, against a reference measured in the same run
# (a bare GTK + WebKitGTK window painting a page of the same look, bench/reference_webview.cpp):
#   - time from process start to the first painted frame of the start screen (median of runs);
#   - the executable's size;
#   - resident memory once the start screen shows (the launcher process, and with its web view's
#     helper processes).
# The paint is detected by polling screenshots of the window's middle, so times carry a
# granularity of about a tenth of a second. Builds the release preset first.
#   bench/window_startup.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target QuillstoneLauncher bench_reference_webview launcher-server >/dev/null
launcher=build/release/QuillstoneLauncher
reference=build/release/bench/bench_reference_webview

work=$(mktemp -d)
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
source scripts/lib/desktop_env.sh
start_virtual_display "$work"
start_reference_server build/release/server/launcher-server "$work"

# Share of non-background pixels in the middle of the screen (where both windows paint their mark).
painted() {
  import -window root -crop 300x300+810+390 "$work/poll.png" 2>/dev/null || return 1
  local share
  share=$(convert "$work/poll.png" -fuzz 6% -fill black -opaque '#151515' -fill black -opaque '#000000' \
            -fill white +opaque black -format '%[fx:mean]' info:)
  awk -v s="$share" 'BEGIN { exit !(s > 0.01) }'
}
tree_rss_kb() {
  local total=0 pid
  for pid in "$1" $(pgrep -P "$1" || true); do
    total=$((total + $(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)))
  done
  echo "$total"
}

# One measurement: ms to first paint, launcher RSS kB, tree RSS kB.
measure() {
  local program=$1 start end pid
  start=$(date +%s%N)
  "$program" >/dev/null 2>&1 &
  pid=$!
  until painted; do
    kill -0 "$pid" 2>/dev/null || { echo "the program ended before painting" >&2; return 1; }
  done
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000)) $(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status") $(tree_rss_kb "$pid")"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  sleep 0.5
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/launcher.txt"
: >"$work/reference.txt"
for _ in $(seq "$runs"); do
  measure "$reference" >>"$work/reference.txt"
  measure "$launcher" >>"$work/launcher.txt"
done

l_ms=$(cut -d' ' -f1 "$work/launcher.txt" | median)
r_ms=$(cut -d' ' -f1 "$work/reference.txt" | median)
l_rss=$(cut -d' ' -f2 "$work/launcher.txt" | median)
r_rss=$(cut -d' ' -f2 "$work/reference.txt" | median)
l_tree=$(cut -d' ' -f3 "$work/launcher.txt" | median)
r_tree=$(cut -d' ' -f3 "$work/reference.txt" | median)
l_size=$(stat -c %s "$launcher")
r_size=$(stat -c %s "$reference")
strip -o "$work/stripped" "$launcher"
l_stripped=$(stat -c %s "$work/stripped")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '%-44s %12s %12s %8s\n' "figure (median of $runs runs)" launcher reference ratio
printf '%-44s %12s %12s %8s\n' "process start to first painted frame (ms)" "$l_ms" "$r_ms" "$(ratio "$l_ms" "$r_ms")"
printf '%-44s %12s %12s %8s\n' "resident memory, window process (kB)" "$l_rss" "$r_rss" "$(ratio "$l_rss" "$r_rss")"
printf '%-44s %12s %12s %8s\n' "resident memory, with web view helpers (kB)" "$l_tree" "$r_tree" "$(ratio "$l_tree" "$r_tree")"
printf '%-44s %12s %12s %8s\n' "executable size (bytes)" "$l_size" "$r_size" "$(ratio "$l_size" "$r_size")"
printf '%-44s %12s\n' "executable size, stripped (bytes)" "$l_stripped"
