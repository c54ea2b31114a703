#!/usr/bin/env bash
# The player's way from sign-in to the game's console in the real window under Xvfb with no
# pointer at all (xdotool key presses only): the sign-in form filled and sent with Enter from the
# password field, the launcher screen walked with Tab in order to "Настройки" (which shows the focus
# ring in the accent colour), the console turned on with Space, back to "Главная" with Shift+Tab,
# the play button and the install dialog's "Установить" pressed with Enter, the download, the game
# with its console (Escape leaves it open), and the console's "Закрыть" reached with Tab.
#   tests/window/keyboard_journey.sh LAUNCHER SERVER INVOKE STATUS_SERVER SCREEN_PROBE [SCREENSHOT_DIR]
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
fail() {
  [ -n "${DISPLAY:-}" ] && keep_shot "$shots/keyboard-stopped.png"
  echo "FAIL: $* (last look: $shots/keyboard-stopped.png)" >&2
  exit 1
}
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -m 700 "$XDG_RUNTIME_DIR"

source "$(dirname "$0")/../../scripts/lib/desktop_env.sh"
source "$(dirname "$0")/../../scripts/lib/launcher_window.sh"
start_virtual_display "$work" || fail "no virtual display"
server_asan_options=${ASAN_OPTIONS:-}
ASAN_OPTIONS=${server_asan_options/:fast_unwind_on_malloc=0/} start_reference_server "$server" "$work" || fail "no reference server"
start_game_servers "$status_server" "$work" || fail "no game server stand-ins"
export QUILL_STARTER_SECONDS=4

"$launcher" >"$work/launcher.log" 2>&1 &
pids+=($!)
wid=$(find_window '^Quillstone Launcher$' 20)
[ -n "$wid" ] || fail "no window: $(cat "$work/launcher.log")"

# Keys reach the focused window: one at a time, with room for the page to act on each.
keys() { xdotool key --delay 120 "$@"; }
save() { keep_shot "$shots/keyboard-$1.png"; }

# The focus ring: the share of accent pixels in a strip just left of a control (x y w h of the
# control's box in window coordinates), where the 2 px ring drawn 2 px outside it falls.
ring_share() { accent_share $((X + $1 - 8)) $((Y + $2 + 8)) 8 $(($4 - 16)); }
ring_on() { geometry && greater "$(ring_share "$@")" 0.2; }
no_ring_on() { geometry && greater 0.05 "$(ring_share "$@")"; }
# Boxes (x y w h) of the controls whose ring the journey looks at.
settings_button_box=(1229 694 210 40)
play_button_box=(292 824 320 55)
console_copy_box=(924 760 120 40)
console_close_box=(1054 760 120 40)
debug_stored() { [ "$(build_setting "$invoke" classic debug)" = true ]; }

echo "sign-in: the login field has the keyboard as the form shows"
wait_for 30 signin_form_shown || fail "the sign-in form did not show"
xdotool type --delay 40 developer
keys Tab
xdotool type --delay 40 quillstone
keys Return
wait_for 60 launcher_screen_shown || fail "Enter in the password field did not sign in"
wait_for 30 play_button_ready || fail "the main page did not offer the build"
save launcher

echo "launcher screen: Tab through the sidebar and the main page to \"Настройки\""
no_ring_on "${settings_button_box[@]}" || fail "a ring shows on \"Настройки\" before any Tab"
# Главная, Библиотека, the player's menu, four links, the server list, Настройки.
keys Tab Tab Tab Tab Tab Tab Tab Tab Tab
wait_for 5 ring_on "${settings_button_box[@]}" || fail "nine Tabs did not reach \"Настройки\" with a visible ring"
save focus-settings
keys Return
wait_for 30 settings_page_shown || fail "Enter on \"Настройки\" did not open the settings page"

echo "settings page: the memory bar, its field, the console's box (Space), then a speed limit typed in"
keys Tab Tab Tab space
wait_for 10 debug_stored || fail "Space on \"Запуск в дебаг режиме\" stored no debug launch"
# Past "Запускать лаунчер вместе с компьютером" to the speed field: slow enough to watch the download.
keys Tab Tab ctrl+a
xdotool type --delay 40 2048
limit_stored() { build_setting "$invoke" classic network | grep -q '"range_kb":2048'; }
wait_for 10 limit_stored || fail "the speed typed into its field was not stored"
save settings-debug
# Back through the two boxes, the memory field and bar, the four links, the player's menu and Библиотека.
keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab Return
wait_for 30 play_button_ready || fail "Shift+Tab to \"Главная\" and Enter did not bring the main page back"

echo "main page: Tab to the play button, Enter, and the install dialog's \"Установить\""
# Библиотека, the player's menu, four links, the server list, Настройки, the play button.
keys Tab Tab Tab Tab Tab Tab Tab Tab Tab
wait_for 5 ring_on "${play_button_box[@]}" || fail "Tab did not reach the play button with a visible ring"
save focus-play
keys Return
wait_for 30 install_dialog_shown || fail "Enter on \"Установить\" did not open the install dialog"
save install-dialog
# The dialog takes the keyboard on "Выбор папки"; then the box, "Отмена", "Установить".
keys Tab Tab Tab Return
wait_for 30 download_shown || fail "Enter on the dialog's \"Установить\" started no download"
save download

echo "the game's console: Escape leaves it open, Tab reaches its buttons"
wait_for 90 console_shown || fail "the console did not open for the game"
keys Escape Tab
wait_for 5 ring_on "${console_copy_box[@]}" || fail "Tab did not reach \"Скопировать\" with a visible ring"
console_shown || fail "Escape closed the console"
save console
keys Tab
wait_for 5 ring_on "${console_close_box[@]}" || fail "Tab did not reach \"Закрыть\" with a visible ring"
wait_for 60 play_button_ready || fail "the play button did not come back after the game"
keys Return
wait_for 10 console_closed || fail "Enter on \"Закрыть\" did not close the console"
save console-closed
echo "ok (screenshots in $shots)"
