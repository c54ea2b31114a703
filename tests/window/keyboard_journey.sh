#!/usr/bin/env bash
# The player's way from sign-in to the game's console in the real window under Xvfb with no
# pointer at all (xdotool key presses only): the sign-in form (the remembered login filled in) sent
# with Tab to "Войти" and Enter (Enter in a field starts nothing), the launcher screen walked with
# Tab in order to "Настройки" (which shows the focus ring in the accent colour), the console turned
# on with Space, back to "Главная" with Shift+Tab, the play button and the install dialog's
# "Установить" pressed with Enter, the download, the game with its console (Escape leaves it open),
# and the console's "Закрыть" reached with Tab. With QUILL_JOURNEY_ACCOUNT_STEP=1 (the developer
# build's run only: the lane is the test command's slowest) it then goes on through the player's
# menu to the account screen, picks the other remembered account in its list with the keyboard,
# switches to it and signs it in.
#   tests/window/keyboard_journey.sh LAUNCHER SERVER INVOKE STATUS_SERVER SCREEN_PROBE [SCREENSHOT_DIR]
# INVOKE (launcher-invoke) seeds the store with two remembered accounts before the launcher starts
# (rather than signing in twice), and reads what the launcher stored, from the same store.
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

# The development players, remembered as an earlier run of the launcher left them (their refresh
# tokens long spent); the developer is the current account, so the form shows that login.
uuid_of() {
  node -e 'const users = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).users;
    process.stdout.write(users.find((user) => user.login === process.argv[2]).uuid)' \
    "$(dirname "$0")/../../server/data/users.json" "$1"
}
developer_uuid=$(uuid_of developer)
visitor_uuid=$(uuid_of visitor)
remembered="[{\"uuid\":\"$developer_uuid\",\"login\":\"developer\",\"refresh\":\"spent-1\"},{\"uuid\":\"$visitor_uuid\",\"login\":\"visitor\",\"refresh\":\"spent-2\"}]"
"$invoke" set_manager_value "{\"name\":\"accounts\",\"value\":$remembered}" >/dev/null || fail "could not seed the accounts"
"$invoke" set_manager_value "{\"name\":\"current_account\",\"value\":\"$developer_uuid\"}" >/dev/null ||
  fail "could not seed the current account"
stored() { "$invoke" get_manager_value "{\"name\":\"$1\"}"; }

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
profile_item_box=(21 381 210 40)
signin_button_box=(591 652 318 55)
debug_stored() { [ "$(build_setting "$invoke" classic debug)" = true ]; }

echo "sign-in: the remembered login is on the form; Enter in the password field starts nothing"
wait_for 30 signin_form_shown || fail "the sign-in form did not show"
# The login field has the keyboard as the form shows, filled with the current account's login.
keys Tab
xdotool type --delay 40 quillstone
keys Return
# The password's show/hide toggle, the two boxes, then "Войти". The ring on it also shows that the
# Enter started nothing: a sign-in's busy layer would have taken the keyboard.
keys Tab Tab Tab Tab
wait_for 5 ring_on "${signin_button_box[@]}" || fail "Tab did not reach \"Войти\" with a visible ring (did Enter start a sign-in?)"
save focus-signin
keys Return
wait_for 60 launcher_screen_shown || fail "Enter on \"Войти\" did not sign in"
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

if [ "${QUILL_JOURNEY_ACCOUNT_STEP:-0}" = 1 ]; then
  echo "the account screen: the player's menu, the list of remembered accounts, the switch"
  # Tab from wherever the console left the keyboard until the ring is on the player's menu item.
  tabs=0
  until ring_on "${profile_item_box[@]}"; do
    [ "$tabs" -lt 40 ] || fail "forty Tabs did not reach the player's menu item"
    keys Tab
    tabs=$((tabs + 1))
  done
  save focus-profile
  # The menu takes the keyboard on "Учетная запись"; "Сменить учетную запись" is two entries down.
  keys Return Down Down Return
  wait_for 30 change_screen_shown || fail "the player's menu did not lead to the account screen"
  save account-screen
  # The list is the screen's first control; it starts on the first account that is not the
  # current one (the visitor), Space picks it, and four Tabs pass "Удалить аккаунт", "Добавить
  # аккаунт" and "Отмена" to "Сменить аккаунт".
  keys Tab space
  keys Tab Tab Tab Tab
  save focus-switch
  keys Return
  current_is_visitor() { [ "$(stored current_account)" = "\"$visitor_uuid\"" ]; }
  wait_for 10 current_is_visitor || fail "the switch did not make the visitor the current account ($(stored current_account))"
  wait_for 30 signin_form_shown || fail "the switch did not lead to the sign-in form"
  save switched
  # The visitor's login is on the form; the password, "Запомнить пароль" ticked, then "Войти".
  keys Tab
  xdotool type --delay 40 visitor-pass
  keys Tab Tab space Tab Tab Return
  wait_for 60 launcher_screen_shown || fail "the visitor did not sign in with the keyboard"
  visitor_remembered() {
    stored accounts | node -e '
      const accounts = JSON.parse(require("fs").readFileSync(0, "utf8"));
      const last = accounts.at(-1);
      process.exit(accounts.length === 2 && last.login === "visitor" && !last.refresh.startsWith("spent") ? 0 : 1);'
  }
  wait_for 10 visitor_remembered || fail "the visitor's sign-in was not remembered: $(stored accounts)"
  save visitor-signed-in
fi
echo "ok (screenshots in $shots)"
