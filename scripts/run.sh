#!/usr/bin/env bash
# The launcher's main job on the built-in development setup: build everything, start the reference
# launcher server on loopback and open the launcher window against it. With a display, the window
# runs until you close it. Without one, it runs under Xvfb, and screenshots of the start screen and
# of the screen it moves on to are written to artifacts/ (the paths are printed).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source scripts/lib/desktop_env.sh
start_reference_server build/dev/server/launcher-server "$work"
echo "reference server: $(head -1 "$work/server.log")"
echo "connection check (launcher-invoke server_is_alive): $(build/dev/tools/launcher-invoke server_is_alive)"

if [ -n "${DISPLAY:-}" ]; then
  echo "opening the launcher window; close it to end"
  build/dev/QuillstoneLauncher
  exit 0
fi

mkdir -p artifacts
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_virtual_display "$work"
echo "no display: running the window under Xvfb ($DISPLAY)"
build/dev/QuillstoneLauncher >"$work/launcher.log" 2>&1 &
pids+=($!)
xdotool search --sync --onlyvisible --name '^Quillstone Launcher$' >/dev/null
sleep 1.5
import -window root artifacts/run-start-screen.png
echo "start screen: $(pwd)/artifacts/run-start-screen.png"
sleep 8
import -window root artifacts/run-after-start.png
echo "after the start sequence (the sign-in route): $(pwd)/artifacts/run-after-start.png"
