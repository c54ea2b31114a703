#!/usr/bin/env bash
# Start-up figures of the launcher window under Xvfb, against a reference measured in the same run
# (a bare GTK + WebKitGTK window painting a page of the same look, bench/reference_webview.cpp):
#   - time from process start to the first painted frame of the start screen (median of runs);
#   - where that time goes: process start to the window shown, to the page's navigation start, to
#     its script's first line, to React's first commit, to the fonts ready and to the first frame
#     after them, as the shell and the page write them to standard output under
#     QUILLSTONE_PAGE_CONSOLE=1 (bench/start_marks.py reads them; the reference writes the ones it
#     has);
#   - the executable's size;
#   - resident memory once the start screen shows (the launcher process, and with its web view's
#     helper processes);
#   - the embedded interface's size as compressed in the executable;
#   - the press of "Войти" to the launcher screen painted (the launcher, and EARLIER if given).
# The paint is detected by polling screenshots of the window's middle, so times carry a granularity
# of about a tenth of a second. Builds the release preset first. EARLIER, another build
# of the launcher (a copy of an earlier build/release/QuillstoneLauncher), is measured in the same
# runs too, in a column of its own, to show what a change did. Holds the development port's lock
# while it measures, since the start screen checks the reference server on that port.
#   bench/window_startup.sh [RUNS] [EARLIER]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
earlier=${2:-}
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target QuillstoneLauncher bench_reference_webview launcher-server >/dev/null
# The window tests' look at the screen (the release build has no tests).
cmake --preset dev >/dev/null
cmake --build --preset dev --target screen-probe >/dev/null
launcher=build/release/QuillstoneLauncher
reference=build/release/bench/bench_reference_webview

port=$(python3 -c 'import json; print(json.load(open("config/protocol.json"))["connection"]["port"])')
exec 9>"/tmp/quill-port-$port.lock"
flock -n 9 || { echo "waiting for the development port's lock..." >&2; flock 9; }

work=$(mktemp -d)
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
source scripts/lib/desktop_env.sh
start_virtual_display "$work"
start_reference_server build/release/server/launcher-server "$work"

# Whether the middle of the screen shows a page: some pixels that are neither the page's background
# nor black (a transparent window before its first frame), but not nearly all of them, which is a
# window's own background before the page paints (WebKit's white one: a flash, not a page).
painted() {
  import -window root -crop 300x300+810+390 "$work/poll.png" 2>/dev/null || return 1
  local share
  share=$(convert "$work/poll.png" -fuzz 6% -fill black -opaque '#151515' -fill black -opaque '#000000' \
            -fill white +opaque black -format '%[fx:mean]' info:)
  awk -v s="$share" 'BEGIN { exit !(s > 0.01 && s < 0.6) }'
}
tree_rss_kb() {
  local total=0 pid
  for pid in "$1" $(pgrep -P "$1" || true); do
    total=$((total + $(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)))
  done
  echo "$total"
}

# One measurement: ms to first paint, launcher RSS kB, tree RSS kB, then the start marks (ms after
# the process start: shown, navigation, script, commit, fonts, frame; "-" where there is none).
measure() {
  local program=$1 start end pid rss tree
  start=$(date +%s%N)
  QUILLSTONE_PAGE_CONSOLE=1 "$program" >"$work/output.txt" 2>&1 &
  pid=$!
  until painted; do
    kill -0 "$pid" 2>/dev/null || { echo "the program ended before painting" >&2; return 1; }
  done
  end=$(date +%s%N)
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
  tree=$(tree_rss_kb "$pid")
  # The page's line comes once the fonts are ready, which may be after the first paint.
  for _ in $(seq 100); do grep -q '"frame"' "$work/output.txt" && break; sleep 0.1; done
  echo "$(((end - start) / 1000000)) $rss $tree $(python3 bench/start_marks.py "$work/output.txt" "$start")"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  sleep 0.5
}

# Median of the numbers on standard input ("-" left out); "-" when there are none.
median() { grep -v '^-$' | sort -n | awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : "-" }'; }

: >"$work/launcher.txt"
: >"$work/reference.txt"
: >"$work/earlier.txt"
for _ in $(seq "$runs"); do
  measure "$reference" >>"$work/reference.txt"
  measure "$launcher" >>"$work/launcher.txt"
  if [ -n "$earlier" ]; then measure "$earlier" >>"$work/earlier.txt"; fi
done

column() { cut -d' ' -f"$2" "$work/$1.txt" | median; }
l_ms=$(column launcher 1)
r_ms=$(column reference 1)
l_rss=$(column launcher 2)
r_rss=$(column reference 2)
l_tree=$(column launcher 3)
r_tree=$(column reference 3)
l_size=$(stat -c %s "$launcher")
r_size=$(stat -c %s "$reference")
stripped_size() { strip -o "$work/stripped" "$1" && stat -c %s "$work/stripped"; }
l_stripped=$(stripped_size "$launcher")

ratio() {
  case "$1$2" in *-*) echo "-" ;; *) awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }' ;; esac
}
# A row: figure, launcher, reference[, earlier launcher, its ratio to the reference].
row() {
  if [ -n "$earlier" ]; then
    printf '%-52s %10s %10s %7s %10s %7s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")" "$4" "$(ratio "$4" "$3")"
  else
    printf '%-52s %10s %10s %7s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")"
  fi
}
if [ -n "$earlier" ]; then
  printf '%-52s %10s %10s %7s %10s %7s\n' "figure (median of $runs runs)" launcher reference ratio earlier ratio
else
  printf '%-52s %10s %10s %7s\n' "figure (median of $runs runs)" launcher reference ratio
fi
field=4
for mark in "window shown" "page's navigation start" "script's first line" "React's first commit" "fonts ready" \
            "first frame after them (page)"; do
  row "process start to $mark (ms)" "$(column launcher $field)" "$(column reference $field)" "$(column earlier $field)"
  field=$((field + 1))
done
row "process start to first painted frame (ms)" "$l_ms" "$r_ms" "$(column earlier 1)"
row "resident memory, window process (kB)" "$l_rss" "$r_rss" "$(column earlier 2)"
row "resident memory, with web view helpers (kB)" "$l_tree" "$r_tree" "$(column earlier 3)"
row "executable size (bytes)" "$l_size" "$r_size" "$([ -n "$earlier" ] && stat -c %s "$earlier")"
printf '%-52s %10s %10s %7s %10s\n' "executable size, stripped (bytes)" "$l_stripped" "" "" "$([ -n "$earlier" ] && stripped_size "$earlier")"
embedded=$(awk -F', ' '/^    \{"\// { sum += $3 } END { print sum }' build/release/generated/embedded_ui.cpp)
printf '%-52s %10s\n' "embedded interface, compressed (bytes)" "$embedded"

# The launcher screen after sign-in: from the press of "Войти" (the development player, both boxes
# ticked, typed through the real window) to the first look that shows "/launcher" drawn with no busy
# layer over it, each run in fresh configuration and data folders. The bare web view has no such
# screen, so this compares the launcher with the earlier build only.
source scripts/lib/launcher_window.sh
screen_probe=build/dev/tests/window/screen-probe
sign_in_paint() {
  local program=$1 pid press end
  (
    export XDG_CONFIG_HOME XDG_DATA_HOME
    XDG_CONFIG_HOME=$(mktemp -d "$work/config.XXXXXX")
    XDG_DATA_HOME=$(mktemp -d "$work/data.XXXXXX")
    "$program" >"$work/sign-in.log" 2>&1 &
    pid=$!
    trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null' EXIT
    wid=$(find_window '^Quillstone Launcher$' 30) || { echo "no window" >&2; exit 1; }
    wait_for 60 signin_form_shown || { echo "no sign-in form" >&2; exit 1; }
    sign_in_through_form developer quillstone || { echo "the form did not take the input" >&2; exit 1; }
    press=$(date +%s%N)
    end=$((SECONDS + 60))
    until launcher_screen_shown; do
      [ $SECONDS -lt "$end" ] || { echo "no launcher screen" >&2; exit 1; }
    done
    echo $((($(date +%s%N) - press) / 1000000))
  ) || echo "-"
  sleep 0.5
}
: >"$work/sign-in-launcher.txt"
: >"$work/sign-in-earlier.txt"
for _ in $(seq "$runs"); do
  sign_in_paint "$launcher" >>"$work/sign-in-launcher.txt"
  if [ -n "$earlier" ]; then sign_in_paint "$earlier" >>"$work/sign-in-earlier.txt"; fi
done
printf '%-52s %10s %10s %7s %10s\n' "press of \"Войти\" to \"/launcher\" painted (ms)" "$(median <"$work/sign-in-launcher.txt")" \
  "" "" "$(median <"$work/sign-in-earlier.txt")"
