#!/usr/bin/env bash
# Starts the Windows build's QuillstoneLauncher.exe under Wine (which has no WebView2 runtime) on
# a virtual display, photographs the message that the runtime is needed (with the launcher's icon),
# answers it and checks that the launcher then ends with a non-zero code. Installs the display tools
# it needs when they are missing (as root, or through sudo).
#
#   scripts/webview2-runtime-missing.sh BUILD_DIR SCREENSHOT.png
set -euo pipefail

# What it runs on: a virtual display with a window manager, the window finder, the camera.
packages=(xvfb openbox xdotool imagemagick x11-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing[@]}" >/dev/null
fi

build=$(realpath "$1")
shot=$(realpath -m "$2")
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
source "$root/scripts/lib/desktop_env.sh"

start_virtual_display "$work"
"$root/scripts/wine-run.sh" "$build/wine-prefix" "$build/QuillstoneLauncher.exe" >"$work/launcher.log" 2>&1 &
launcher=$!
pids+=($launcher)

# The message box carries the launcher's name as its title.
if ! wid=$(find_window '^QuillstoneLauncher$' 120); then
  echo "no message box appeared; launcher output:" >&2
  cat "$work/launcher.log" >&2
  exit 1
fi
# Drawn once its text is there: poll until the screen shows more than the empty desktop.
for _ in $(seq 50); do
  import -window root "$shot"
  [ "$(convert "$shot" -format '%k' info:)" -gt 3 ] && break
  sleep 0.2
done
echo "screenshot: $shot"

xdotool windowactivate --sync "$wid" key --clearmodifiers Return 2>/dev/null || xdotool key Return
code=0
wait "$launcher" || code=$?
pids=("${pids[@]/$launcher}")
echo "launcher ended with code $code"
[ "$code" -ne 0 ]
