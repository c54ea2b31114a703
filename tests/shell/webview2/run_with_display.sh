#!/usr/bin/env bash
# Runs a Windows test program that opens windows under Wine, on a virtual display of its own.
#
#   run_with_display.sh PREFIX PROGRAM [ARGS...]
#
# The Wine prefix is this test's own: the Wine processes that draw (and the persistent wineserver)
# belong to the display, so they end with it; the shared test prefix keeps serving console tests.
set -euo pipefail

prefix=$(realpath -m "$1")
shift
root=$(cd "$(dirname "$0")/../../.." && pwd)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
work=$(mktemp -d)
xvfb=""
cleanup() {
  WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null || true
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2
  exit 1
fi
export DISPLAY=":$(cat "$work/display")"

status=0
"$root/scripts/wine-run.sh" "$prefix" "$@" || status=$?
exit "$status"
