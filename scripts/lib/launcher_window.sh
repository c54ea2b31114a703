# Shell functions that look at and drive the launcher window on a virtual display: screenshots,
# colour checks and the sign-in screen. Source it after desktop_env.sh; the caller sets "work" (a
# scratch folder) and "wid" (the window, from find_window).

# wait_for SECONDS COMMAND...: polls the command until it succeeds.
wait_for() {
  local seconds=$1; shift
  local end=$((SECONDS + seconds))
  while [ $SECONDS -lt "$end" ]; do "$@" && return 0; sleep 0.2; done
  return 1
}

# Sets X, Y, WIDTH, HEIGHT of the window.
geometry() { eval "$(xdotool getwindowgeometry --shell "$wid")"; }
# The looks read the screen as it is at the call, through screen-probe ($screen_probe, from the
# developer build's tests/window): a few milliseconds each, where ImageMagick took about half a
# second of processor a look. Its shares match ImageMagick's -fuzz.
# Hex colour of one pixel of the screen.
pixel() { "$screen_probe" pixel "$1" "$2"; }
# Share of pixels in a box (x y w h) of the screen that are not the page's background.
drawn_share() { "$screen_probe" unlike "$1" "$2" "$3" "$4" 151515 6; }
# Share of accent-coloured pixels in a box (x y w h) of the screen.
accent_share() { "$screen_probe" share "$1" "$2" "$3" "$4" F18945 20; }
# keep_shot FILE: a PNG of the whole screen, for the person reading the test's results.
keep_shot() { import -window root "$1"; }
near() { [ "$(echo "$1" | cut -c1-2)" = "$2" ] && [ "$(echo "$1" | cut -c3-4)" = "$2" ] && [ "$(echo "$1" | cut -c5-6)" = "$2" ]; }
greater() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# The start screen's logo (accent-coloured, pulsing) is in the middle of the window.
start_logo_shown() { geometry && greater "$(accent_share $((X + 600)) $((Y + 300)) 300 300)" 0.01; }

# The sign-in screen in a 1500x900 window, in window coordinates: the login field, the two
# checkboxes ("Запомнить пароль", "Автоматическое подключение") and the left border of the form's box.
signin_login_field=(750 405)
signin_remember_box=(606 565)
signin_auto_box=(606 606)
signin_button=(750 679)
signin_form_border=(550 536)

# The sign-in form is drawn: its box's border is there and the start screen's logo pulse is not.
signin_form_shown() {
  geometry && near "$(pixel $((X + signin_form_border[0])) $((Y + signin_form_border[1])))" A5
}

# The account screen in a 1500x900 window: the left border of its 650 px box.
change_box_border=(425 400)
change_screen_shown() {
  geometry && near "$(pixel $((X + change_box_border[0])) $((Y + change_box_border[1])))" A5
}

box_checked() { greater "$(accent_share $((X + $1 - 10)) $((Y + $2 - 10)) 20 20)" 0.5; }
both_boxes_checked() { box_checked "${signin_remember_box[@]}" && box_checked "${signin_auto_box[@]}"; }

# sign_in_through_form LOGIN PASSWORD: types both into the form with the keyboard (key events stay
# in order; a pointer click could overtake keys the page has not handled yet), ticks both boxes
# (past the password's show/hide toggle), waits until the page shows them ticked, which proves
# every key before them arrived, then presses "Войти".
sign_in_through_form() {
  geometry
  xdotool mousemove $((X + signin_login_field[0])) $((Y + signin_login_field[1])) click 1
  xdotool type --delay 20 "$1"
  xdotool key Tab
  xdotool type --delay 20 "$2"
  xdotool key Tab Tab space Tab space
  wait_for 10 both_boxes_checked || return 1
  xdotool mousemove $((X + signin_button[0])) $((Y + signin_button[1])) click 1
}

# The launcher screen in a 1500x900 window, in window coordinates: the content area's rule (62 px
# below the top), the sidebar's first two items, the main page's "Настройки" button, the last
# library card's "Играть" once the list is scrolled to its end, and on the settings page the memory
# bar (left edge, middle row, width: eight segments of 137 px, 10 px apart), the box "Запускать
# лаунчер вместе с компьютером" and the buttons "Сменить папку" and "Удалить игру".
launcher_rule=(1400 63)
nav_main=(107 252)
nav_library=(107 302)
main_settings_button=(1334 714)
library_first_card_button=(1160 418)
library_last_card_play=(1277 845)
memory_bar=(303 136 1166)
autostart_box=(318 328)
change_folder_button=(407 643)
delete_game_button=(847 759)

# click_at X Y: a press and release of the primary button at window coordinates.
click_at() { geometry && xdotool mousemove $((X + $1)) $((Y + $2)) click 1; }
pixel_at() { pixel $((X + $1)) $((Y + $2)); }

# The launcher screen: its content rule is drawn at full strength (a busy layer would darken it).
launcher_screen_shown() { geometry && near "$(pixel_at "${launcher_rule[@]}")" 53; }
# The library: the first card's button is drawn (the development data's first build is offline).
library_shown() { geometry && near "$(pixel_at "${library_first_card_button[@]}")" 34; }
# The settings page has loaded: the memory bar's first segment border shows through no busy layer.
settings_page_shown() { geometry && near "$(pixel_at "${memory_bar[0]}" "${memory_bar[1]}")" 34; }
# Share of the memory bar that is filled.
memory_fill_share() { accent_share $((X + memory_bar[0])) $((Y + memory_bar[1])) "${memory_bar[2]}" 1; }
# The confirmation of "Удалить игру" (500 px wide, centred): its left border.
confirm_delete_border=(500 450)
confirm_delete_shown() { geometry && near "$(pixel_at "${confirm_delete_border[@]}")" A5; }
# The box "Запускать лаунчер вместе с компьютером" is ticked.
autostart_box_ticked() { box_checked "${autostart_box[@]}"; }

# The last library card's "Играть" stands still at its place at full strength (the list scrolls
# smoothly, so one look could catch it moving).
last_card_play_ready() {
  geometry && [ "$(pixel_at "${library_last_card_play[@]}")" = F18945 ] &&
    sleep 0.3 && [ "$(pixel_at "${library_last_card_play[@]}")" = F18945 ]
}
# Scrolls the library to its end with the wheel and waits for the last card's button.
scroll_library_to_end() {
  geometry
  xdotool mousemove $((X + 800)) $((Y + 500))
  for _ in $(seq 15); do xdotool click 5; done
  wait_for 10 last_card_play_ready
}

# pick_folder_in_dialog PATH: types PATH into the open folder dialog's location field and accepts.
pick_folder_in_dialog() {
  local dialog
  dialog=$(find_window '^Выбор папки$' 10) || return 1
  xdotool windowactivate "$dialog" 2>/dev/null
  xdotool key --window "$dialog" ctrl+l
  xdotool type --delay 20 "$1/"
  xdotool key Return
}

# Playing, in window coordinates: the main page's play button (where to press, and a spot of its
# face away from the label), the settings page's box "Запуск в дебаг режиме" and speed field, the
# install dialog's border and its "Установить", the progress column's bar (x y w h), and the game
# console's border and its buttons "Скопировать" and "Закрыть".
main_play_button=(452 851)
main_play_face=(300 830)
settings_debug_box=(318 286)
settings_speed_field=(335 438)
install_dialog_border=(400 450)
install_dialog_install=(1018 574)
progress_bar=(630 835 840 30)
console_border=(325 400)
console_copy=(984 780)
console_close=(1114 780)

# The play button can be pressed to install or play (orange); it is busy or disabled (grey).
play_button_ready() { geometry && [ "$(pixel_at "${main_play_face[@]}")" = F18945 ]; }
play_button_busy() { geometry && [ "$(pixel_at "${main_play_face[@]}")" = 343434 ]; }
install_dialog_shown() { geometry && near "$(pixel_at "${install_dialog_border[@]}")" A5; }
# Part of the progress bar is filled: a download runs.
download_shown() {
  geometry &&
    greater "$(accent_share $((X + progress_bar[0])) $((Y + progress_bar[1])) "${progress_bar[2]}" "${progress_bar[3]}")" 0.01
}
console_shown() { geometry && near "$(pixel_at "${console_border[@]}")" A5; }
console_closed() { geometry && ! near "$(pixel_at "${console_border[@]}")" A5; }

# build_setting INVOKE BUILD_ID MEMBER: a member of the build's stored settings (objects as JSON).
build_setting() {
  "$1" get_manager_value '{"name":"installed_clients"}' | node -e '
    const [id, member] = process.argv.slice(1);
    const entry = JSON.parse(require("fs").readFileSync(0, "utf8") || "null")?.find((client) => client.id === id);
    const value = entry?.settings?.[member];
    process.stdout.write(value === undefined ? "" : typeof value === "object" ? JSON.stringify(value) : String(value));' "$2" "$3"
}

# play_journey INVOKE BUILD_ID SAVE: a player's first game, from the build's settings page with a
# build that is not installed: turns the console on and limits the speed (so the download can be
# watched), goes to the main page, presses "Установить", installs through the dialog, watches the
# progress column, sees the game start by itself with the console and the game's lines, waits for
# the game's end (the starter stand-in plays for $QUILL_STARTER_SECONDS) and closes the console.
# Checks what the starter received. "SAVE NAME TEXT" keeps a screenshot of a step. On a failure
# it says on stderr where it stopped and returns 1.
play_journey() {
  local invoke=$1 build=$2 save=$3 game_dir record
  stopped() { echo "play_journey: $1" >&2; "$save" play-stopped "where the journey stopped"; return 1; }
  debug_and_limit_stored() { [ "$(build_setting "$invoke" "$build" debug)" = true ] && build_setting "$invoke" "$build" network | grep -q '"range_kb":2048'; }
  click_at "${settings_debug_box[@]}"
  click_at "${settings_speed_field[@]}"
  xdotool key ctrl+a
  xdotool type --delay 20 2048
  xdotool key Tab
  wait_for 10 debug_and_limit_stored || { stopped "debug and the speed limit were not stored"; return 1; }
  game_dir=$(build_setting "$invoke" "$build" game_dir)
  [ ! -e "$game_dir" ] || { stopped "the build is installed already at $game_dir"; return 1; }

  click_at "${nav_main[@]}"
  wait_for 30 play_button_ready || { stopped "the main page did not offer the install"; return 1; }
  "$save" main-page "the main page: the build with its servers, \"Установить\""
  click_at "${main_play_button[@]}"
  wait_for 30 install_dialog_shown || { stopped "the install dialog did not open"; return 1; }
  "$save" install-dialog "the install dialog"
  click_at "${install_dialog_install[@]}"
  wait_for 30 download_shown || { stopped "no download showed in the progress column"; return 1; }
  "$save" download "a download in progress"

  wait_for 60 console_shown || { stopped "the console did not open for the game"; return 1; }
  record=$(find "$game_dir" -name last-launch.json -print -quit)
  received() { record=$(find "$game_dir" -name last-launch.json -print -quit) && [ -n "$record" ]; }
  wait_for 20 received || { stopped "the starter received no launch document"; return 1; }
  node -e '
    const launch = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    const ok = launch.client?.id === process.argv[2] && launch.profile?.username === "developer" &&
      launch.profile.token === "" && launch.profile.refresh === "" && launch.settings?.debug === true &&
      /^127\.0\.0\.1:\d+$/.test(launch.selected_server_and_port) && typeof launch.grant === "string";
    if (!ok) { console.error(JSON.stringify(launch)); process.exit(1); }' "$record" "$build" ||
    { stopped "the starter received an unexpected document"; return 1; }
  game_lines_shown() { console_shown && greater "$(drawn_share $((X + console_border[0] + 21)) $((Y + 130)) 400 70)" 0.02; }
  wait_for 20 game_lines_shown || { stopped "the console shows no lines"; return 1; }
  "$save" console "the console with the launch lines and the game's"
  wait_for 60 play_button_ready || { stopped "the play button did not come back after the game"; return 1; }
  click_at "${console_close[@]}"
  wait_for 10 console_closed || { stopped "\"Закрыть\" did not close the console"; return 1; }
}
