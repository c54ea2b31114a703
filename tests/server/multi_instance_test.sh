#!/usr/bin/env bash
# Two launcher-server instances on one PostgreSQL behind HAProxy in TCP mode (PROXY protocol v2),
# driven with launcher-invoke through the balancer on the launcher's port:
# - a sign-in on one instance is refreshed on the other;
# - a logout through one ends the access token on both;
# - two launchers redeeming one refresh token at the same moment: exactly one wins;
# - an instance killed (SIGKILL) during a download: the launcher's next attempt completes through
#   the other;
# - PostgreSQL stopped and started again during sign-ins: they fail with the server's "try later"
#   text (never "wrong password"), then succeed, and no committed sign-in or player is lost.
#
#   multi_instance_test.sh LAUNCHER_INVOKE LAUNCHER_SERVER USERS_JSON
#
# Runs under tests/support/with_postgres.sh (QUILL_TEST_POSTGRES_HOST, QUILL_TEST_POSTGRES_CONTROL)
# and on a loopback of its own (scripts/private-loopback.sh): HAProxy takes the launcher's port.
set -u
invoke=$1
server=$2
users=$3
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }
[ -n "${QUILL_TEST_POSTGRES_HOST:-}" ] || fail "no PostgreSQL: run under tests/support/with_postgres.sh"
command -v haproxy >/dev/null || fail "no haproxy (scripts/install-deps.sh)"

work=$(mktemp -d)
declare -A pid
cleanup() {
  for name in "${!pid[@]}"; do kill -9 "${pid[$name]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

unavailable="Сервер временно недоступен. Попробуйте позже."
wrong="Неверный логин или пароль"
database="postgresql://postgres@/multi_instance?host=$QUILL_TEST_POSTGRES_HOST"
psql -q -h "$QUILL_TEST_POSTGRES_HOST" -U postgres -d postgres -c "CREATE DATABASE multi_instance" || fail "no database"
"$server" import-users --no-config --database "$database" "$users" || fail "import-users"

declare -A port=([a]=47811 [b]=47812)
declare -A health=([a]=47881 [b]=47882)
start_instance() {  # NAME
  local name=$1
  : >"$work/$name.out"
  "$server" --no-config --database "$database" --listen 127.0.0.1 --port "${port[$name]}" --proxy-from 127.0.0.1 \
    --health-port "${health[$name]}" --password-iterations 1000 --stop-grace 2 --state "$work/$name-state" \
    >"$work/$name.out" 2>>"$work/$name.log" &
  pid[$name]=$!
  for _ in $(seq 300); do grep -q '^listening on ' "$work/$name.out" && return 0; sleep 0.05; done
  fail "instance $name did not start: $(cat "$work/$name.log")"
}
stop_instance() {  # NAME [SIGNAL]
  kill "-${2:-TERM}" "${pid[$1]}" 2>/dev/null
  wait "${pid[$1]}" 2>/dev/null
  unset "pid[$1]"
}
# Only NAME serves: the other is stopped (HAProxy sends each connection to one that accepts).
only() {
  local other=a
  [ "$1" = a ] && other=b
  [ -n "${pid[$other]:-}" ] && stop_instance "$other"
  [ -n "${pid[$1]:-}" ] || start_instance "$1"
}
both() {
  for name in a b; do [ -n "${pid[$name]:-}" ] || start_instance "$name"; done
}
# Until the balancer has noticed a change, a connection may meet a stopped instance first.
serving() {
  for _ in $(seq 100); do [ "$("$invoke" server_is_alive 2>/dev/null)" = true ] && return 0; sleep 0.05; done
  fail "nothing answers through HAProxy"
}

cat >"$work/haproxy.cfg" <<CFG
global
  maxconn 512
defaults
  mode tcp
  timeout connect 2s
  timeout client 60s
  timeout server 60s
  retries 3
  option redispatch
frontend launchers
  bind 127.0.0.1:47801
  default_backend instances
backend instances
  balance roundrobin
  option httpchk GET /alive
  server a 127.0.0.1:${port[a]} send-proxy-v2 check port ${health[a]} inter 300ms fall 1 rise 1
  server b 127.0.0.1:${port[b]} send-proxy-v2 check port ${health[b]} inter 300ms fall 1 rise 1
CFG
both
haproxy -db -f "$work/haproxy.cfg" >"$work/haproxy.log" 2>&1 &
pid[haproxy]=$!
for _ in $(seq 100); do out=$("$invoke" server_is_alive 2>/dev/null) && [ "$out" = true ] && break; sleep 0.1; done
[ "$("$invoke" server_is_alive)" = true ] || fail "nothing answers through HAProxy: $(cat "$work/haproxy.log")"

member() { python3 -c 'import json,sys; print(json.load(sys.stdin)[sys.argv[1]])' "$1"; }
sign_in() { "$invoke" try_authorize '{"username":"developer","password":"quillstone"}'; }

step "a sign-in on instance a is refreshed on instance b"
only a
serving
profile=$(sign_in) || fail "sign-in through a"
only b
serving
refreshed=$("$invoke" try_refresh "{\"token\":\"$(echo "$profile" | member refresh)\"}") || fail "refresh through b"
echo "$refreshed" | grep -q '"username":"developer"' || fail "refresh through b printed $refreshed"

step "a logout through b ends the access token on both"
token=$(echo "$refreshed" | member token)
live=$(sign_in | member token) || fail "sign-in through b"
[ "$("$invoke" try_logout "{\"token\":\"$token\"}")" = true ] || fail "logout through b"
for name in b a; do
  only "$name"
  serving
  [ "$("$invoke" get_outputs "{\"token\":\"$token\"}")" = '[]' ] || fail "$name still answers the ended token"
  "$invoke" get_outputs "{\"token\":\"$live\"}" | grep -q '"id":"classic"' || fail "$name does not answer a live token"
done

step "two launchers redeem one refresh token at the same moment: exactly one wins"
both
serving
for round in 1 2 3 4 5; do
  refresh=$(sign_in | member refresh) || fail "sign-in"
  "$invoke" try_refresh "{\"token\":\"$refresh\"}" >"$work/race1" 2>&1 &
  first=$!
  "$invoke" try_refresh "{\"token\":\"$refresh\"}" >"$work/race2" 2>&1 &
  second=$!
  wins=0
  wait "$first" && wins=$((wins + 1))
  wait "$second" && wins=$((wins + 1))
  [ "$wins" = 1 ] || fail "round $round: $wins launchers got the token: $(cat "$work/race1" "$work/race2")"
done
echo "5 rounds, one winner each"

step "an instance killed during a download: the next attempt completes through the other"
profile=$(sign_in) || fail "sign-in"
token=$(echo "$profile" | member token)
"$invoke" get_outputs "{\"token\":\"$token\"}" >"$work/outputs.json" || fail "get_outputs"
game=$work/game
python3 - "$work/outputs.json" "$game" "$token" >"$work/update.json" <<'PY' || fail "no build to download"
import json, sys
outputs = json.load(open(sys.argv[1]))
build = next(o for o in outputs if o["id"] == "classic")
files = [[f["download_path"], f["size"]] for f in build["files"]]
settings = {"game_dir": sys.argv[2], "ram": 1024, "debug": False, "network": {"auto_update": True, "range_kb": 2048}}
print(json.dumps({"output": build, "settings": settings, "token": sys.argv[3], "files": files}))
PY
"$invoke" client_update "$(cat "$work/update.json")" >"$work/download.out" 2>"$work/download.err" &
download=$!
# The instance that holds the download's connection, once it has one.
serving=""
for _ in $(seq 200); do
  for name in a b; do
    if ss -Htn state established "( sport = :${port[$name]} )" | grep -q .; then serving=$name; fi
  done
  [ -n "$serving" ] && break
  sleep 0.05
done
[ -n "$serving" ] || fail "no instance holds the download"
stop_instance "$serving" KILL
wait "$download"
[ "$(cat "$work/download.out")" = false ] || fail "the cut download answered $(cat "$work/download.out")"
python3 - "$work/update.json" "$game" >"$work/check.json" <<'PY'
import json, sys
update = json.load(open(sys.argv[1]))
print(json.dumps({"output": update["output"], "settings": update["settings"] | {"network": {"auto_update": True, "range_kb": 0}}, "fastest": False}))
PY
missing=$("$invoke" check_client_updates "$(cat "$work/check.json")") || fail "check_client_updates"
python3 - "$work/update.json" "$missing" >"$work/retry.json" <<'PY'
import json, sys
update = json.load(open(sys.argv[1]))
update["files"] = json.loads(sys.argv[2])
update["settings"]["network"]["range_kb"] = 0
print(json.dumps(update))
PY
[ "$("$invoke" client_update "$(cat "$work/retry.json")")" = true ] || fail "the second attempt did not complete"
[ "$("$invoke" check_client_updates "$(cat "$work/check.json")")" = '[]' ] || fail "files still missing after the second attempt"
echo "instance $serving killed mid-download; the retry completed through the other"

step "PostgreSQL stopped and started during sign-ins"
both
kept=$(sign_in | member refresh) || fail "sign-in before the restart"
control() {
  echo "$1" >"$QUILL_TEST_POSTGRES_CONTROL/request"
  read -r answer <"$QUILL_TEST_POSTGRES_CONTROL/answer"
  [ "$answer" = done ] || fail "PostgreSQL $1: $answer"
}
(
  for i in $(seq 400); do
    if out=$(sign_in 2>&1); then echo "ok"; else echo "failed: $out"; fi
    [ -e "$work/stop-signing-in" ] && break
  done
) >"$work/sign-ins" &
signing_in=$!
control stop
for _ in $(seq 200); do grep -qF "failed: $unavailable" "$work/sign-ins" && break; sleep 0.05; done
grep -qF "failed: $unavailable" "$work/sign-ins" || fail "no sign-in was told to try later: $(sort "$work/sign-ins" | uniq -c)"
control start
for _ in $(seq 300); do tail -1 "$work/sign-ins" | grep -qx ok && break; sleep 0.05; done
touch "$work/stop-signing-in"
wait "$signing_in"
echo "sign-ins during the restart: $(sort "$work/sign-ins" | uniq -c | sed 's/^ *//' | paste -sd ';')"
tail -1 "$work/sign-ins" | grep -qx ok || fail "sign-ins did not come back"
grep -qF "$wrong" "$work/sign-ins" && fail "a right password was called wrong while the database was down"
"$invoke" try_refresh "{\"token\":\"$kept\"}" >/dev/null || fail "a refresh token committed before the restart was lost"
"$server" players show --no-config --database "$database" developer >/dev/null || fail "the player was lost"
echo "multi-instance: passed"
