#!/usr/bin/env bash
# launcher-invoke against the reference server, both as separate processes, on the development
# setup's port: the liveness check, the connection-refused text, the default settings, the launcher
# update check, sign-in and the catalogue with the development data, the persistent store, and the
# invoker's own failures.
set -u
invoke=$1
server=$2
settings=$3
sign=$4
signing_key=$5
work=$(mktemp -d)
trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The update check never fails: with nothing listening it answers [].
out=$("$invoke" get_launcher_update) || fail "get_launcher_update, server down: exit $?"
[ "$out" = '[]' ] || fail "get_launcher_update, server down, printed $out"

# Nothing listens yet: the system's connection-refused text, exit 1.
"$invoke" server_is_alive >"$work/out" 2>"$work/err"; rc=$?
[ "$rc" = 1 ] || fail "server down: exit $rc"
grep -q '(os error 111)$' "$work/err" || fail "server down: stderr was: $(cat "$work/err")"
[ -s "$work/out" ] && fail "server down: stdout not empty"

start_server() {
  # Emptied before the start, not by the child's redirection, which may come after the wait
  # below has read the last start's line.
  : >"$work/server.out"
  "$server" "$@" >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  for _ in $(seq 100); do grep -q '^listening on ' "$work/server.out" && break; sleep 0.1; done
  grep -q '^listening on ' "$work/server.out" || fail "server did not start: $(cat "$work/server.err")"
}
stop_server() { kill "$server_pid"; wait "$server_pid" 2>/dev/null; }

start_server

out=$("$invoke" server_is_alive) || fail "server_is_alive failed"
[ "$out" = true ] || fail "server_is_alive printed $out"

out=$("$invoke" get_default_settings) || fail "get_default_settings failed"
echo "$out" | grep -Eq '^\{"game_dir":"[^"]*","ram":[0-9]+,"debug":(true|false),"network":\{"auto_update":(true|false),"range_kb":[0-9]+\}\}$' \
  || fail "get_default_settings printed $out"

# The launcher update: the sample data offers none; an image equal to the running executable (the
# invoker itself) is no update; an image its operators did not sign is no update either; a signed
# one comes back whole, trailer included, here from the data folder.
out=$("$invoke" get_launcher_update) || fail "get_launcher_update failed"
[ "$out" = '[]' ] || fail "get_launcher_update without an offered launcher printed $out"
stop_server
start_server --launcher-image "$invoke"
out=$("$invoke" get_launcher_update) || fail "get_launcher_update failed"
[ "$out" = '[]' ] || fail "get_launcher_update offered the running launcher: $(echo "$out" | head -c 80)"
stop_server
mkdir -p "$work/data/launcher"
printf '\001\002\377' >"$work/program.bin"
cp "$work/program.bin" "$work/data/launcher/launcher.bin"
start_server --data "$work/data"
out=$("$invoke" get_launcher_update 2>"$work/err") || fail "get_launcher_update failed"
[ "$out" = '[]' ] || fail "get_launcher_update took an unsigned launcher: $out"
grep -q '^Refused launcher update: the image carries no signature$' "$work/err" || fail "no refusal on stderr: $(cat "$work/err")"
stop_server
# A signed image for the other system is refused before anything is saved.
"$sign" "$signing_key" 1000.0.0 windows-x86_64 "$work/program.bin" "$work/data/launcher/launcher.bin" || fail "signing failed"
start_server --data "$work/data"
out=$("$invoke" get_launcher_update 2>"$work/err") || fail "get_launcher_update failed"
[ "$out" = '[]' ] || fail "get_launcher_update took a launcher for the other system: $(echo "$out" | head -c 80)"
grep -q '^Refused launcher update: the image is for windows-x86_64, not linux-x86_64$' "$work/err" \
  || fail "no refusal of the other system's image on stderr: $(cat "$work/err")"
stop_server
# A signed image no newer than the running launcher is refused as well (no rolling back).
"$sign" "$signing_key" 0.0.1 linux-x86_64 "$work/program.bin" "$work/data/launcher/launcher.bin" || fail "signing failed"
start_server --data "$work/data"
out=$("$invoke" get_launcher_update 2>"$work/err") || fail "get_launcher_update failed"
[ "$out" = '[]' ] || fail "get_launcher_update took an older launcher: $(echo "$out" | head -c 80)"
grep -q '^Refused launcher update: the image.s version 0.0.1 is not above this launcher.s ' "$work/err" \
  || fail "no refusal of the older image on stderr: $(cat "$work/err")"
stop_server
"$sign" "$signing_key" 1000.0.0 linux-x86_64 "$work/program.bin" "$work/data/launcher/launcher.bin" || fail "signing failed"
expected="[$(od -An -tu1 -v "$work/data/launcher/launcher.bin" | tr -s ' \n' ',' | sed 's/^,//; s/,$//')]"
start_server --data "$work/data"
out=$("$invoke" get_launcher_update) || fail "get_launcher_update failed"
[ "$out" = "$expected" ] || fail "get_launcher_update with a signed launcher printed $(echo "$out" | head -c 80)"
case "$out" in '[1,2,255,'*) ;; *) fail "the image does not start with the program: $(echo "$out" | head -c 40)";; esac

# Sign-in as an operator would try it: the development player gets a profile and its token the
# development builds; a wrong password prints the server's text and exits 1; a refresh token works
# once; after sign-out the token gets no catalogue.
stop_server
start_server --state "$work/server-state"
json_member() { sed -n "s/.*\"$1\":\"\([^\"]*\)\".*/\1/p"; }
out=$("$invoke" try_authorize '{"username":"developer","password":"quillstone"}') || fail "try_authorize failed"
echo "$out" | grep -Eq '^\{"username":"developer","uuid":"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}","lib_access":true,"refresh":"[!-~]+","token":"[!-~]+"\}$' \
  || fail "try_authorize printed $out"
token=$(echo "$out" | json_member token)
refresh=$(echo "$out" | json_member refresh)
out=$("$invoke" get_outputs "{\"token\":\"$token\"}") || fail "get_outputs failed"
for id in classic frontier archive; do
  echo "$out" | grep -q "\"id\":\"$id\"" || fail "get_outputs lacks $id: $(echo "$out" | head -c 200)"
done
"$invoke" try_authorize '{"username":"developer","password":"not-the-password"}' >"$work/out" 2>"$work/err"; rc=$?
[ "$rc" = 1 ] && [ "$(cat "$work/err")" = "Неверный логин или пароль" ] && [ ! -s "$work/out" ] \
  || fail "wrong password: exit $rc, stderr $(cat "$work/err")"
grep -q not-the-password "$work/err" "$work/out" && fail "the password was printed"
out=$("$invoke" try_refresh "{\"token\":\"$refresh\"}") || fail "try_refresh failed"
echo "$out" | grep -q '^{"username":"developer",' || fail "try_refresh printed $out"
"$invoke" try_refresh "{\"token\":\"$refresh\"}" 2>"$work/err"; rc=$?
[ "$rc" = 1 ] && [ "$(cat "$work/err")" = "Требуется авторизация, возможно ваш IP-адрес был изменен" ] \
  || fail "a used refresh token: exit $rc, stderr $(cat "$work/err")"
[ "$("$invoke" try_logout "{\"token\":\"$token\"}")" = true ] || fail "try_logout did not confirm"
[ "$("$invoke" get_outputs "{\"token\":\"$token\"}")" = '[]' ] || fail "get_outputs answered an ended token"
[ "$("$invoke" try_logout "{\"token\":\"$token\"}")" = false ] || fail "try_logout of an ended token"
stop_server
[ "$("$invoke" try_logout "{\"token\":\"$token\"}")" = false ] || fail "try_logout with the server down"
[ "$("$invoke" get_outputs "{\"token\":\"$token\"}")" = '[]' ] || fail "get_outputs with the server down"
start_server

# The persistent store through the invoker, in a private configuration folder.
export XDG_CONFIG_HOME=$work/config
[ "$("$invoke" get_manager_value '{"name":"accounts"}')" = null ] || fail "get_manager_value on a first run"
[ -e "$work/config" ] && fail "get_manager_value created the folder"
[ "$("$invoke" set_manager_value '{"name":"accounts","value":[{"uuid":"u","login":"Игрок","refresh":"r"}]}')" = null ] \
  || fail "set_manager_value failed"
[ "$("$invoke" get_manager_value '{"name":"accounts"}')" = '[{"login":"Игрок","refresh":"r","uuid":"u"}]' ] \
  || fail "get_manager_value printed $("$invoke" get_manager_value '{"name":"accounts"}')"
[ "$(stat -c %a "$work/config/QuillstoneLauncher/source.json")" = 600 ] || fail "the store file is not private"
unset XDG_CONFIG_HOME

"$invoke" no_such_command 2>"$work/err"; rc=$?
[ "$rc" = 1 ] && grep -q 'unknown command `no_such_command`' "$work/err" || fail "unknown command: $rc $(cat "$work/err")"

"$invoke" server_is_alive '{"broken"' 2>"$work/err"; rc=$?
[ "$rc" = 1 ] && grep -q 'invalid args for command `server_is_alive`' "$work/err" || fail "broken args: $rc $(cat "$work/err")"
# Each link command opens exactly its own link, handed to the desktop's opener as one argument.
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<'OPENER'
#!/bin/sh
printf '%s' "$1" >"$OPENED_FILE.tmp" && mv "$OPENED_FILE.tmp" "$OPENED_FILE"
OPENER
chmod +x "$work/bin/xdg-open"
for pair in open_forgot:forgot_pass open_reg:register_acc open_discord:discord open_vk:vk \
            open_website:website open_ytube:ytube open_profile:profile; do
  command=${pair%%:*}
  member=${pair#*:}
  expected=$(grep -o "\"$member\": *\"[^\"]*\"" "$settings/app.json" | sed 's/.*: *"\(.*\)"/\1/')
  rm -f "$work/opened"
  out=$(PATH="$work/bin:$PATH" OPENED_FILE="$work/opened" "$invoke" "$command") || fail "$command failed"
  [ "$out" = null ] || fail "$command printed $out"
  for _ in $(seq 50); do [ -f "$work/opened" ] && break; sleep 0.1; done
  [ "$(cat "$work/opened" 2>/dev/null)" = "$expected" ] || fail "$command opened '$(cat "$work/opened" 2>/dev/null)', not '$expected'"
done
# No opener to start: the page sees nothing of it, the error stream says why.
out=$(PATH="$work/none" "$invoke" open_vk 2>"$work/err") || fail "open_vk without an opener failed: $(cat "$work/err")"
[ "$out" = null ] && grep -qx 'Link not opened: No such file or directory (os error 2)' "$work/err" ||
  fail "open_vk without an opener: printed '$out', error stream '$(cat "$work/err")'"
echo "ok"
