#!/usr/bin/env bash
# The real window under Xvfb (with a small window manager, as on a desktop): it opens, the start
# screen renders and moves on to the sign-in route against the reference server, a second start
# opens no second window, and the title bar's buttons act on the window.
#   tests/window/window_test.sh LAUNCHER SERVER [SCREENSHOT_DIR]
set -u
launcher=$1
server=$2
shots=${3:-$(mktemp -d)}
mkdir -p "$shots"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Polls a condition (a shell command) for up to $1 seconds.
wait_for() {
  local seconds=$1; shift
  local end=$((SECONDS + seconds))
  while [ $SECONDS -lt $end ]; do "$@" && return 0; sleep 0.2; done
  return 1
}

# A private runtime and configuration folder: no clash with a launcher the user runs.
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -m 700 "$XDG_RUNTIME_DIR"

source "$(dirname "$0")/../../scripts/lib/desktop_env.sh"
start_virtual_display "$work" || fail "no virtual display"
start_reference_server "$server" "$work" || fail "no reference server"

"$launcher" >"$work/launcher.log" 2>&1 &
launcher_pid=$!
pids+=($launcher_pid)
wid=$(find_window '^Quillstone Launcher$' 20)
[ -n "$wid" ] || fail "no window: $(cat "$work/launcher.log")"

geometry() { eval "$(xdotool getwindowgeometry --shell "$wid")"; }
shot() { import -window root "$work/shot.png"; }
# Hex colour of one pixel of the last shot.
pixel() { convert "$work/shot.png" -crop "1x1+$1+$2" -format '%[hex:p{0,0}]' info:; }
# Share of pixels in a box of the last shot that are not the page's background: the logo pulses
# (its opacity goes to half and back), so its colour alone would not tell whether it is there.
drawn_share() {
  convert "$work/shot.png" -crop "$3x$4+$1+$2" +repage -fuzz 6% -fill black -opaque '#151515' \
    -fill white +opaque black -format '%[fx:mean]' info:
}
# Share of accent-coloured pixels in a box of the last shot.
accent_share() {
  convert "$work/shot.png" -crop "$3x$4+$1+$2" +repage -fuzz 20% -fill white -opaque '#F18945' \
    -fill black +opaque white -format '%[fx:mean]' info:
}
near() { [ "$(echo "$1" | cut -c1-2)" = "$2" ] && [ "$(echo "$1" | cut -c3-4)" = "$2" ] && [ "$(echo "$1" | cut -c5-6)" = "$2" ]; }
greater() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

geometry
[ "$WIDTH" = 1500 ] && [ "$HEIGHT" = 900 ] || fail "window is ${WIDTH}x${HEIGHT}, not 1500x900"
[ "$X" = 210 ] && [ "$Y" = 90 ] || fail "window at $X,$Y is not centred"

# The start screen: the frame's border, its dark background, the pulsing logo in the middle.
logo_visible() { shot && greater "$(accent_share $((X + 600)) $((Y + 300)) 300 300)" 0.01; }
echo "start screen: waiting for the logo"
wait_for 10 logo_visible || fail "the start screen did not render"
cp "$work/shot.png" "$shots/start-screen.png"
near "$(pixel "$X" $((Y + 400)))" A5 || fail "no frame border at the window's edge: $(pixel "$X" $((Y + 400)))"
near "$(pixel $((X + 100)) $((Y + 100)))" 15 || fail "the background is not the dark scheme: $(pixel $((X + 100)) $((Y + 100)))"

# A second start hands over and ends; no second window, the first unchanged.
timeout 10 "$launcher" >"$work/second.log" 2>&1
[ $? = 0 ] || fail "the second start did not end cleanly: $(cat "$work/second.log")"
# Listing can die on a window that goes away while it is looked at: count again until a look works.
window_count() {
  local ids
  for _ in $(seq 25); do
    ids=$(xdotool search --onlyvisible --name '^Quillstone Launcher$' 2>/dev/null) && { echo "$ids" | grep -c .; return; }
    sleep 0.2
  done
  echo none
}
[ "$(window_count)" = 1 ] || fail "a second window opened"
geometry
[ "$WIDTH" = 1500 ] || fail "the first window changed"

# The start sequence reaches the (empty) sign-in route: the logo goes.
logo_gone() { shot && ! greater "$(drawn_share $((X + 600)) $((Y + 300)) 300 300)" 0.001; }
wait_for 15 logo_gone || fail "the start screen did not move on to sign-in"
cp "$work/shot.png" "$shots/sign-in.png"

# Title bar buttons, right to left: close, maximize/restore, minimize (32 px each, 10 px padding).
click_button() {
  geometry
  xdotool mousemove $((X + WIDTH - 1 - 10 - 16 - 32 * $1)) $((Y + 26)) click 1
}
is_size() { geometry && [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ]; }
click_button 1
wait_for 5 is_size 1920 1080 || fail "maximize did not maximize (${WIDTH}x${HEIGHT})"
click_button 1
wait_for 5 is_size 1500 900 || fail "the same button did not restore (${WIDTH}x${HEIGHT})"

iconic() { xprop -id "$wid" WM_STATE | grep -q Iconic; }
click_button 2
wait_for 5 iconic || fail "minimize did not minimize"
xdotool windowactivate "$wid" 2>/dev/null
wait_for 5 bash -c "! xprop -id $wid WM_STATE | grep -q Iconic" || fail "the window did not come back"

click_button 0
ended() { ! kill -0 "$launcher_pid" 2>/dev/null; }
wait_for 10 ended || fail "close did not end the launcher"
wait "$launcher_pid"
code=$?
[ "$code" = 0 ] || fail "the launcher ended with $code"
echo "ok (screenshots in $shots)"
