#!/usr/bin/env bash
# The real window under Xvfb (with a small window manager, as on a desktop): it opens, the start
# screen renders and moves on to the sign-in screen against the reference server, a second start
# opens no second window, the title bar's buttons act on the window, the development player signs
# in through the form, drags the memory bar of a build's settings with a real pointer and switches
# start with the system on and off, installs the build through the install dialog and plays it
# (the starter stand-in the development builds carry, with the game servers' stand-ins answering),
# and a second run signs in again by itself.
#   tests/window/window_test.sh LAUNCHER SERVER INVOKE STATUS_SERVER SCREEN_PROBE [SCREENSHOT_DIR]
# INVOKE (launcher-invoke) reads what the launcher stored, from the same store.
set -u
launcher=$1
server=$2
invoke=$3
status_server=$4
screen_probe=$5
shots=${6:-$(mktemp -d)}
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
# A private runtime and configuration folder: no clash with a launcher the user runs.
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -m 700 "$XDG_RUNTIME_DIR"

source "$(dirname "$0")/../../scripts/lib/desktop_env.sh"
source "$(dirname "$0")/../../scripts/lib/launcher_window.sh"
start_virtual_display "$work" || fail "no virtual display"
# The slow unwinding the sanitizer run asks for (so the toolkit's allocations match their
# suppressions) is the launcher's concern; the server's password hashing allocates on every round.
server_asan_options=${ASAN_OPTIONS:-}
ASAN_OPTIONS=${server_asan_options/:fast_unwind_on_malloc=0/} start_reference_server "$server" "$work" || fail "no reference server"
start_game_servers "$status_server" "$work" || fail "no game server stand-ins"
# The game the starter stand-in plays is short, so the play button comes back soon.
export QUILL_STARTER_SECONDS=4

# start_launcher LOG_NAME: starts the launcher and finds its window.
start_launcher() {
  launcher_log=$1
  "$launcher" >"$work/$1" 2>&1 &
  launcher_pid=$!
  pids+=($launcher_pid)
  wid=$(find_window '^Quillstone Launcher$' 20)
  [ -n "$wid" ] || fail "no window: $(cat "$work/$1")"
}
start_launcher launcher.log

geometry
[ "$WIDTH" = 1500 ] && [ "$HEIGHT" = 900 ] || fail "window is ${WIDTH}x${HEIGHT}, not 1500x900"
[ "$X" = 210 ] && [ "$Y" = 90 ] || fail "window at $X,$Y is not centred"

# The start screen: the frame's border, its dark background, the pulsing logo in the middle.
echo "start screen: waiting for the logo"
wait_for 30 start_logo_shown || fail "the start screen did not render"
keep_shot "$shots/start-screen.png"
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

# The start sequence reaches the sign-in screen.
wait_for 15 signin_form_shown || fail "the start screen did not move on to sign-in"
keep_shot "$shots/sign-in.png"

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

# The development player signs in through the real web view, with both boxes ticked, and the
# window reaches the launcher screen; the encrypted store now holds the remembered account.
store=$XDG_CONFIG_HOME/QuillstoneLauncher/source.json
[ -e "$store" ] && fail "the store exists before any sign-in"
sign_in_through_form developer quillstone || fail "the sign-in form did not take the input"
wait_for 60 launcher_screen_shown || { keep_shot "$shots/sign-in-failed.png"; fail "the sign-in did not reach the launcher screen"; }
keep_shot "$shots/launcher.png"
[ "$(stat -c %s "$store" 2>/dev/null || echo 0)" -gt 28 ] || fail "no store file after signing in with the boxes ticked"
grep -q developer "$store" && fail "the store holds the login in the clear"
grep -q quillstone "$store" && fail "the store holds the password in the clear"

# The settings page of the selected build, driven with a real pointer.
click_at "${main_settings_button[@]}"
wait_for 30 settings_page_shown || { keep_shot "$shots/settings-failed.png"; fail "the settings page did not load"; }
keep_shot "$shots/settings.png"
stored_ram() { "$invoke" get_manager_value '{"name":"installed_clients"}' | grep -o '"ram":[0-9]*' | cut -d: -f2; }
stored_ram_is() { [ "$(stored_ram)" = "$1" ]; }
fill_between() { local share && share=$(memory_fill_share) && greater "$share" "$1" && greater "$2" "$share"; }

# A drag that leaves the bar: the fill follows the pointer's x (held against the segments), and the
# value at the release, beyond the bar's right end, is the most there is.
geometry
bar_x=$((X + memory_bar[0]))
bar_y=$((Y + memory_bar[1]))
xdotool mousemove $((bar_x + 200)) "$bar_y" mousedown 1
xdotool mousemove $((bar_x + 450)) $((bar_y + 40))  # about 6300 MB: 36 % of the bar's width is filled
wait_for 5 fill_between 0.30 0.42 || fail "the fill did not follow the pointer to 6300 MB ($(memory_fill_share))"
xdotool mousemove $((bar_x + 900)) $((bar_y + 80))  # about 12600 MB: 72 %
wait_for 5 fill_between 0.66 0.78 || fail "the fill did not follow the pointer to 12600 MB ($(memory_fill_share))"
xdotool mousemove $((X + WIDTH - 10)) $((Y + 600)) mouseup 1
wait_for 10 stored_ram_is 16384 || fail "a release beyond the bar's end stored $(stored_ram) MB, not 16384"
# A press in the gap after the third segment.
xdotool mousemove $((bar_x + 3 * 147 - 5)) "$bar_y" click 1
wait_for 10 stored_ram_is 6144 || fail "a press after the third segment stored $(stored_ram) MB, not 6144"

# Start with the system: the box adds the desktop's autostart entry and takes it away again.
entry=$XDG_CONFIG_HOME/autostart/QuillstoneLauncher.desktop
[ -e "$entry" ] && fail "an autostart entry exists before the box was ticked"
click_at "${autostart_box[@]}"
wait_for 10 test -e "$entry" || fail "ticking the box added no autostart entry"
wait_for 5 autostart_box_ticked || fail "the box does not show ticked"
grep -q "^Exec=.*QuillstoneLauncher" "$entry" || fail "the autostart entry does not start the launcher: $(cat "$entry")"
click_at "${autostart_box[@]}"
wait_for 10 test ! -e "$entry" || fail "clearing the box left the autostart entry"
autostart_box_clear() { ! autostart_box_ticked; }
wait_for 5 autostart_box_clear || fail "the box still shows ticked"

# The player's first game: install, download, the console with the game's lines, the game's end.
save_step() { keep_shot "$shots/$1.png"; }
play_journey "$invoke" classic save_step || fail "the first game did not go through (see $shots/play-stopped.png)"

ended() { ! kill -0 "$launcher_pid" 2>/dev/null; }
close_window() {
  click_button 0
  wait_for 10 ended || fail "close did not end the launcher"
  wait "$launcher_pid"
  code=$?
  [ "$code" = 0 ] || fail "the launcher ended with $code: $(tail -40 "$work/$launcher_log")"
}
close_window

# Started again with automatic sign-in on, it passes the start screen and resumes the session by
# itself: nothing is typed.
start_launcher launcher2.log
wait_for 30 start_logo_shown || fail "the start screen did not render at the second run"
wait_for 60 launcher_screen_shown || { keep_shot "$shots/resume-failed.png"; fail "the second run did not resume the session"; }
keep_shot "$shots/resumed.png"
close_window
echo "ok (screenshots in $shots)"
