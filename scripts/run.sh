#!/usr/bin/env bash
# The launcher's main job on the built-in development setup: build everything, start the reference
# launcher server on loopback with its development data, and open the launcher window against it.
#
# With a display, the window runs until you close it: sign in with the development player (login
# "developer", password "quillstone"). The server keeps its refresh tokens in
# build/dev/launcher-server-state, so a remembered account resumes at the next run too.
#
# The game servers the builds list are answered by the status stand-in, and every development build
# carries the starter stand-in, which plays a short game (QUILL_STARTER_SECONDS, default 10) and
# prints a few lines: install a build with "Установить", watch the download, and play it; with
# "Запуск в дебаг режиме" on (the build's settings), the console shows the game's lines.
#
# Without a display, the window runs under Xvfb and the script plays the player's part: it waits for
# the sign-in screen, signs the development player in with "Запомнить пароль" and "Автоматическое
# подключение" ticked, waits for the launcher screen, opens the main build's settings, turns the
# console on and limits the download speed, installs the build through the install dialog, watches
# the download, sees the game start with the console showing its lines and waits for its end; then
# it opens the library and chooses the last build, opens its settings, sets its memory on the bar,
# moves its game folder with "Сменить папку" and deletes it with "Удалить игру" (a few files stand
# in for an install there), closes the window, starts the launcher again and waits until it
# reaches the launcher screen by itself. Screenshots of each step go to artifacts/ (the paths are
# printed). That run keeps its store and game folders in a scratch folder.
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
source scripts/lib/launcher_window.sh
screen_probe=build/dev/tests/window/screen-probe
state=build/dev/launcher-server-state
mkdir -p "$state"
start_reference_server build/dev/server/launcher-server "$work" --state "$state"
echo "reference server: $(head -1 "$work/server.log")"
echo "connection check (launcher-invoke server_is_alive): $(build/dev/tools/launcher-invoke server_is_alive)"
echo "development player: login 'developer', password 'quillstone' (without library access: 'visitor', 'visitor-pass')"
# The game servers the development builds list (47821-47825), answered by the status stand-in.
start_game_servers build/dev/server/game-status-server "$work"
echo "game servers (launcher-invoke ping): $(build/dev/tools/launcher-invoke ping \
  '{"servers": [["127.0.0.1", 47821, true], ["127.0.0.1", 47822, true], ["127.0.0.1", 47823, true], ["127.0.0.1", 47824, true], ["127.0.0.1", 47825, true]]}')"

if [ -n "${DISPLAY:-}" ]; then
  echo "opening the launcher window; close it to end"
  build/dev/QuillstoneLauncher
  exit 0
fi

mkdir -p artifacts
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export QUILL_STARTER_SECONDS=${QUILL_STARTER_SECONDS:-6}
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_virtual_display "$work"
echo "no display: running the window under Xvfb ($DISPLAY) with a scratch store in $XDG_CONFIG_HOME"

start_launcher() {
  build/dev/QuillstoneLauncher >>"$work/launcher.log" 2>&1 &
  launcher_pid=$!
  pids+=("$launcher_pid")
  wid=$(find_window '^Quillstone Launcher$' 30) || { echo "no launcher window: $(cat "$work/launcher.log")" >&2; exit 1; }
}
save_shot() {
  import -window "$wid" "artifacts/$1.png"
  echo "$2: $(pwd)/artifacts/$1.png"
}
launcher_ended() { ! kill -0 "$launcher_pid" 2>/dev/null; }
close_launcher() {
  geometry
  xdotool mousemove $((X + WIDTH - 27)) $((Y + 26)) click 1  # the title bar's close button
  wait_for 10 launcher_ended || { echo "the launcher did not close" >&2; exit 1; }
  wait "$launcher_pid" || true
}

start_launcher
wait_for 30 signin_form_shown || { echo "the sign-in screen did not come up: $(cat "$work/launcher.log")" >&2; exit 1; }
save_shot run-sign-in "the sign-in screen"
sign_in_through_form developer quillstone || { echo "the sign-in form did not take the input" >&2; exit 1; }
if ! wait_for 30 launcher_screen_shown; then
  save_shot run-sign-in-failed "the sign-in did not reach the launcher screen"
  exit 1
fi
save_shot run-signed-in "signed in, the launcher screen"

stop() { save_shot run-stopped "where the run stopped"; echo "$1" >&2; exit 1; }
stored() { build/dev/tools/launcher-invoke get_manager_value "{\"name\":\"$1\"}"; }
# stored_setting BUILD_ID MEMBER: a member of the build's stored settings.
stored_setting() { build_setting build/dev/tools/launcher-invoke "$1" "$2"; }
setting_is() { [ "$(stored_setting "$1" "$2")" = "$3" ]; }
selected_is() { [ "$(stored selected_client)" = "\"$1\"" ]; }

# The main build's first game: settings, install, download, the console, the game's end.
click_at "${main_settings_button[@]}"
wait_for 30 settings_page_shown || stop "the settings page of the main build did not load"
save_run_step() { save_shot "run-$1" "$2"; }
play_journey build/dev/tools/launcher-invoke classic save_run_step || stop "the first game did not go through"
echo "played the main build: installed through the dialog, downloaded, started, console shown"

click_at "${nav_library[@]}"
wait_for 20 library_shown || stop "the library did not open"
save_shot run-library "the library"
scroll_library_to_end || stop "the library's last build did not come into view"
click_at "${library_last_card_play[@]}"
wait_for 10 selected_is frontier || stop "choosing the last build did not select it"
wait_for 10 launcher_screen_shown || stop "the main page did not come back"
click_at "${main_settings_button[@]}"
wait_for 30 settings_page_shown || stop "the settings page did not load"
geometry
xdotool mousemove $((X + memory_bar[0] + 4 * 147 - 5)) $((Y + memory_bar[1])) click 1  # after the 4th segment
wait_for 10 setting_is frontier ram 8192 || stop "the memory set on the bar was not stored"
echo "settings of the last build: memory 8192 MB stored"

game_dir=$(stored_setting frontier game_dir)
mkdir -p "$game_dir/client/logs" && echo "a stand-in for an installed file" >"$game_dir/client/logs/latest.log"
save_shot run-settings "the build's settings page"
click_at "${change_folder_button[@]}"
pick_folder_in_dialog "$work/moved-games" || stop "the folder dialog did not open"
moved() { [ -f "$work/moved-games/frontier/client/logs/latest.log" ] && [ ! -e "$game_dir" ]; }
wait_for 20 moved || stop "the game folder was not moved to $work/moved-games/frontier"
wait_for 10 setting_is frontier game_dir "$work/moved-games/frontier" || stop "the new game folder was not stored"
wait_for 10 settings_page_shown || stop "the settings page did not come back after the move"
save_shot run-settings-moved "the settings page after \"Сменить папку\""
echo "game folder moved: $game_dir -> $work/moved-games/frontier"
click_at "${delete_game_button[@]}"
# It asks first; the keyboard starts on "Отмена", the next control is "Удалить".
wait_for 10 confirm_delete_shown || stop "\"Удалить игру\" did not ask for confirmation"
save_shot run-settings-delete "the confirmation of \"Удалить игру\""
xdotool key Tab Return
wait_for 20 test ! -e "$work/moved-games/frontier" || stop "\"Удалить игру\" did not delete the game folder"
echo "game folder deleted"
close_launcher

echo "starting the launcher again: it signs in by itself"
start_launcher
wait_for 30 start_logo_shown || { echo "the start screen did not come up: $(cat "$work/launcher.log")" >&2; exit 1; }
if ! wait_for 30 launcher_screen_shown; then
  save_shot run-resume-failed "the second run did not reach the launcher screen"
  exit 1
fi
save_shot run-resumed "second run, signed in by itself"
close_launcher
