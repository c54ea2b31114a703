#!/usr/bin/env bash
# launcher-invoke.exe under Wine against the reference server and the game status stand-in, both
# built for the build machine and running natively on loopback: liveness, sign-in of the
# development player, the catalogue, a small build downloaded into a game folder with a Cyrillic
# name and then checked whole, the game started from it (a session from the server, the Windows
# starter stand-in at the Windows starter path handed the launch document over the named pipe, its
# lines relayed), and the status of a game server. Outputs are compared byte for byte
# (no "\r\n" from a text-mode stream), and the game folder's name reaching the Linux side intact
# shows the arguments arrived as UTF-8.
#
#   windows_invoke_test.sh WINE_RUN PREFIX LAUNCHER_INVOKE_EXE HOST_BUILD SERVER_PRIVATE_KEY DATA
#
# HOST_BUILD is a Linux build of the same sources (launcher-server, game-status-server); the
# server takes the Windows build's development key, serves DATA (the development data with the
# Windows starter), and listens on the port that build sealed (the development port: run under its
# lock; the hand-off pipe's name is fixed too).
set -u
wine_run=$1
prefix=$2
invoke_exe=$3
host=$4
server_key=$5
data=$6
fail() { echo "FAIL: $*" >&2; exit 1; }
# Wine reads Unix file names and arguments in the locale's character set.
export LC_ALL=C.UTF-8

server=$host/server/launcher-server
status_server=$host/server/game-status-server
for program in "$server" "$status_server"; do
  [ -x "$program" ] || fail "$program is missing: build the Linux programs first (cmake --preset dev && cmake --build --preset dev --target launcher-server game-status-server), or point -DQUILL_HOST_PROGRAMS_DIR at a Linux build that has them"
done
[ -f "$server_key" ] || fail "the Windows build's development key $server_key is missing"
[ -d "$data/output" ] || fail "the development data with the Windows starter ($data) is missing"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

invoke() { "$wine_run" "$prefix" "$invoke_exe" "$@"; }
# A Linux path as Wine's Z: drive shows it.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
# Starts a server in the background and sets `listening` to the port it reports.
start() {
  local name=$1
  shift
  # Emptied before the start, not by the child's redirection, which may come after the wait
  # below has read the last start's line.
  : >"$work/$name.out"
  "$@" >"$work/$name.out" 2>"$work/$name.err" &
  pids+=($!)
  for _ in $(seq 200); do grep -q '^listening on ' "$work/$name.out" && break; sleep 0.05; done
  listening=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/$name.out" | head -1)
  [ -n "$listening" ] || fail "$name did not start: $(cat "$work/$name.err")"
}
# Runs the invoker and checks that it printed exactly EXPECTED and a line feed.
expect_exactly() {
  local expected=$1
  shift
  invoke "$@" >"$work/out" 2>"$work/err" || fail "$1 failed: $(cat "$work/err")"
  printf '%s\n' "$expected" | cmp -s - "$work/out" || fail "$1 printed $(od -c "$work/out" | head -3)"
}

start launcher-server "$server" --key "$server_key" --data "$data"
start game-status-server "$status_server" --port 0 --online 7 --max 40
status_port=$listening

expect_exactly true server_is_alive

# Sign-in: the development player; a wrong password gets the server's text, exactly, on stderr.
invoke try_authorize '{"username":"developer","password":"quillstone"}' >"$work/profile" 2>"$work/err" \
  || fail "try_authorize failed: $(cat "$work/err")"
jq -e 'select(.username == "developer" and .lib_access == true and (.token | length) > 0)' "$work/profile" >/dev/null \
  || fail "try_authorize printed $(cat "$work/profile")"
token=$(jq -r .token "$work/profile")
invoke try_authorize '{"username":"developer","password":"не-тот-пароль"}' >"$work/out" 2>"$work/err"; rc=$?
[ "$rc" = 1 ] && printf 'Неверный логин или пароль\n' | cmp -s - "$work/err" && [ ! -s "$work/out" ] \
  || fail "wrong password: exit $rc, stderr $(od -c "$work/err" | head -3)"

# The catalogue.
invoke get_outputs "{\"token\":\"$token\"}" >"$work/outputs" 2>"$work/err" || fail "get_outputs failed: $(cat "$work/err")"
for id in classic frontier archive; do
  jq -e --arg id "$id" 'any(.[]; .id == $id)' "$work/outputs" >/dev/null || fail "get_outputs lacks $id: $(head -c 200 "$work/outputs")"
done

# A small build into a game folder whose name is not in any ANSI code page's Latin part.
game=$work/Игры/archive
jq -c '.[] | select(.id == "archive")' "$work/outputs" >"$work/output"
settings=$(jq -cn --arg dir "$(windows_path "$game")" '{game_dir: $dir, ram: 2048, debug: false, network: {auto_update: false, range_kb: 0}}')
check_args=$(jq -cn --slurpfile o "$work/output" --argjson s "$settings" '{output: $o[0], settings: $s, fastest: false}')
invoke check_client_updates "$check_args" >"$work/missing" 2>"$work/err" || fail "check_client_updates failed: $(cat "$work/err")"
wanted=$(jq length "$work/missing")
[ "$wanted" -gt 0 ] || fail "check_client_updates found nothing missing in an empty folder"
update_args=$(jq -cn --slurpfile o "$work/output" --argjson s "$settings" --arg t "$token" --slurpfile f "$work/missing" \
  '{output: $o[0], settings: $s, token: $t, files: $f[0]}')
invoke client_update "$update_args" >"$work/out" 2>"$work/events" || fail "client_update failed: $(grep -v '^{"event"' "$work/events")"
expect_exactly '[]' check_client_updates "$check_args"
served=$data/output/archive
count=0
while IFS= read -r -d '' file; do
  cmp -s "$file" "$game/${file#"$served"/}" || fail "${file#"$served"/} did not arrive whole in $game"
  count=$((count + 1))
done < <(find "$served" -type f -print0)
[ "$count" = "$wanted" ] || fail "$wanted files were missing, the server has $count"

# The game's start with debug on: the starter stand-in records the document it received, prints its
# lines and ends at once.
record=$work/launch.json
play_settings=$(jq -c '.debug = true' <<<"$settings")
start_args=$(jq -cn --slurpfile o "$work/output" --argjson s "$play_settings" --slurpfile p "$work/profile" \
  '{output: $o[0], settings: $s, profile: $p[0], selectedServerAndPort: "127.0.0.1:47821"}')
QUILL_STARTER_SECONDS=0 QUILL_STARTER_RECORD=$(windows_path "$record") \
  invoke start_game "$start_args" >"$work/out" 2>"$work/events" || fail "start_game failed: $(cat "$work/events")"
printf 'true\n' | cmp -s - "$work/out" || fail "start_game printed $(od -c "$work/out" | head -3)"
[ -s "$record" ] || fail "the starter recorded no launch document; events: $(cat "$work/events")"
jq -e '.client.id == "archive" and .profile.username == "developer" and .profile.token == "" and .profile.refresh == ""
       and .selected_server_and_port == "127.0.0.1:47821" and (.grant | length) > 0 and .settings.debug == true' "$record" >/dev/null \
  || fail "the starter received $(head -c 300 "$record")"
# Its lines as relayed: the CR LF line without its line end, the empty line kept, the line that is
# not UTF-8 skipped.
grep '^{' "$work/events" | jq -s -e '[.[] | select(.event == "debug_archive") | .payload]
  == ["Quillstone starter: launch document received", "", "Quillstone starter: the game runs for 0 s"]' >/dev/null \
  || fail "the starter's lines were not relayed as they should be: $(cat "$work/events")"

# A game server's status through the stand-in.
invoke ping "{\"servers\":[[\"127.0.0.1\",$status_port,true]]}" >"$work/out" 2>"$work/err" || fail "ping failed: $(cat "$work/err")"
jq -e 'length == 1 and .[0].online == 7 and .[0].max_online == 40 and .[0].active == true and .[0].ping >= 0' "$work/out" >/dev/null \
  || fail "ping printed $(cat "$work/out")"

echo "ok"
