#!/usr/bin/env bash
# launcher-invoke against hostile peers, as separate processes on the development setup's port:
# the reference server's --misbehave modes (a skipped file, an overrun file, a catalogue bomb, an
# endless item stream, a trickle) and the game status stand-in's trickle. Each case must end with
# a bounded answer and the reason on stderr: one case per weakness, in a table.
set -u
invoke=$1
server=$2
status_server=$3
work=$(mktemp -d)
server_pid=
trap '[ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

start_server() {
  # Emptied before the start, not by the child's redirection, which may come after the wait
  # below has read the last start's line.
  : >"$work/server.out"
  "$server" "$@" >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  for _ in $(seq 100); do grep -q '^listening on ' "$work/server.out" && break; sleep 0.1; done
  grep -q '^listening on ' "$work/server.out" || fail "server did not start: $(cat "$work/server.err")"
}
stop_server() { kill "$server_pid"; wait "$server_pid" 2>/dev/null; server_pid=; }
member() { python3 -c 'import json,sys; print(json.load(sys.stdin)[sys.argv[1]])' "$1"; }

# Signs in and downloads the build "archive" into a fresh game folder; prints client_update's answer.
download_archive() {
  local token outputs files
  token=$("$invoke" try_authorize '{"username":"developer","password":"quillstone"}' | member token) || fail "sign-in failed"
  outputs=$("$invoke" get_outputs "{\"token\":\"$token\"}")
  rm -rf "$work/game"
  python3 - "$outputs" "$work/game" "$token" >"$work/args.json" <<'PY'
import json, sys
outputs, game, token = json.loads(sys.argv[1]), sys.argv[2], sys.argv[3]
build = next(o for o in outputs if o["id"] == "archive")
settings = {"game_dir": game, "ram": 2048, "debug": False, "network": {"auto_update": True, "range_kb": 0}}
files = [[f["download_path"], f["size"]] for f in build["files"]]
print(json.dumps({"output": build, "settings": settings, "token": token, "files": files}))
PY
  "$invoke" client_update "$(cat "$work/args.json")" 2>"$work/err"
}

sign_in() { "$invoke" try_authorize '{"username":"developer","password":"quillstone"}' 2>"$work/err"; }
catalogue() {
  local token
  token=$("$invoke" try_authorize '{"username":"developer","password":"quillstone"}' | member token) || fail "sign-in failed"
  "$invoke" get_outputs "{\"token\":\"$token\"}" 2>"$work/err" | head -c 200
}

# mode | extra server options | what to run | its answer (a prefix) | a line on stderr
cases=(
  "skip-file||download_archive|false|Download: the server did not send ../output/archive/"
  "overrun-file||download_archive|false|Download: ended early: the server sent more than the "
  "catalogue-bomb||catalogue|[{\"id\":\"archive\"|"
  "endless-items||catalogue|[]|Catalogue not loaded: The catalogue announces 2147483647 builds, more than 10000"
  "trickle|--trickle-ms 500|sign_in||The exchange took too long"
)
for row in "${cases[@]}"; do
  IFS='|' read -r mode options run answer line <<<"$row"
  # shellcheck disable=SC2086
  start_server --misbehave "$mode" $options
  out=$($run)
  case "$out" in "$answer"*) ;; *) fail "$mode: $run answered $(echo "$out" | head -c 120)";; esac
  [ -z "$line" ] || grep -qF "$line" "$work/err" || fail "$mode: no '$line' on stderr: $(head -c 400 "$work/err")"
  stop_server
  # An overrun leaves nothing of the file behind, not even its temporary file.
  if [ "$mode" = overrun-file ] && find "$work/game" -name '*.part' 2>/dev/null | grep -q .; then
    fail "overrun-file: a temporary file stayed"
  fi
done

# The status stand-in trickles a status text announced as 100,000 bytes, a byte every 1.5 s: the
# ping's whole-exchange deadline answers the zero status, not the server's pace.
"$status_server" --port 0 --misbehave trickle >"$work/status.out" 2>&1 &
server_pid=$!
for _ in $(seq 100); do grep -q '^listening on ' "$work/status.out" && break; sleep 0.1; done
port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/status.out")
[ -n "$port" ] || fail "the status stand-in did not start"
out=$(timeout 30 "$invoke" ping "{\"servers\": [[\"127.0.0.1\", $port, true]]}") || fail "ping did not end"
[ "$out" = '[{"online":0,"max_online":0,"ping":0,"active":false}]' ] || fail "ping of a trickling server printed $out"
kill "$server_pid"; wait "$server_pid" 2>/dev/null; server_pid=
echo "hostile peers: all cases ended"
