#!/usr/bin/env bash
# Figures of the launcher against hostile peers, each against the honest peer measured in the same
# run (see issue "hostile servers"):
#   - peak resident memory of `launcher-invoke get_outputs` against the reference server's
#     catalogue-bomb and endless-items modes, against the honest catalogue;
#   - peak resident memory of `launcher-invoke client_update` of the build "archive" against the
#     overrun-file mode, against the honest download;
#   - `ping` of 100 game servers of which 20 trickle (the status stand-in's trickle mode), against
#     `ping` of 100 honest ones; goal: at most 1.2 times the honest figure plus the ping's
#     whole-exchange deadline (5 s).
# Holds the development port's lock (the reference server listens there). Builds with the release
# preset first (build folder: $QUILL_BENCH_BUILD, default build/release).
#   bench/hostile_peers.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUILL_BENCH_BUILD:-build/release}
[ -f "$build/CMakeCache.txt" ] || cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target launcher-invoke launcher-server game-status-server >/dev/null
invoke=$build/tools/launcher-invoke
port=$(python3 -c 'import json; print(json.load(open("config/protocol.json"))["connection"]["port"])')
exec 9>"/tmp/quill-port-$port.lock"
flock 9

work=$(mktemp -d "${TMPDIR:-/tmp}/quill-bench-hostile.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_server() {
  # Emptied before the start, not by the child's redirection, which may come after the wait
  # below has read the last start's line.
  : >"$work/server.out"
  "$build/server/launcher-server" "$@" >"$work/server.out" 2>/dev/null &
  server_pid=$!
  for _ in $(seq 100); do grep -q '^listening on ' "$work/server.out" && break; sleep 0.1; done
}
stop_server() { kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; }
peak_kb() { /usr/bin/time -f %M -o "$work/rss" "$@" >"$work/out" 2>/dev/null || true; cat "$work/rss" | tail -n 1; }
token() { "$invoke" try_authorize '{"username":"developer","password":"quillstone"}' |
          python3 -c 'import json,sys; print(json.load(sys.stdin)["token"])'; }
archive_args() {
  python3 - "$1" "$work/game" "$2" <<'PY'
import json, sys
outputs, game, token = json.loads(sys.argv[1]), sys.argv[2], sys.argv[3]
build = next(o for o in outputs if o["id"] == "archive")
settings = {"game_dir": game, "ram": 2048, "debug": False, "network": {"auto_update": True, "range_kb": 0}}
print(json.dumps({"output": build, "settings": settings, "token": token,
                  "files": [[f["download_path"], f["size"]] for f in build["files"]]}))
PY
}

declare -A rss
for mode in none catalogue-bomb endless-items; do
  if [ "$mode" = none ]; then start_server; else start_server --misbehave "$mode"; fi
  t=$(token)
  rss[$mode]=$(peak_kb "$invoke" get_outputs "{\"token\":\"$t\"}")
  stop_server
done
start_server
t=$(token)
outputs=$("$invoke" get_outputs "{\"token\":\"$t\"}")
args=$(archive_args "$outputs" "$t")
rm -rf "$work/game"
rss[download]=$(peak_kb "$invoke" client_update "$args")
stop_server
start_server --misbehave overrun-file
t=$(token)
args=$(archive_args "$outputs" "$t")
rm -rf "$work/game"
rss[overrun]=$(peak_kb "$invoke" client_update "$args")
stop_server

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "peak resident memory (KiB), launcher-invoke:"
echo "  get_outputs   honest ${rss[none]}, catalogue-bomb ${rss[catalogue-bomb]} ($(ratio "${rss[catalogue-bomb]}" "${rss[none]}")x), endless-items ${rss[endless-items]} ($(ratio "${rss[endless-items]}" "${rss[none]}")x)"
echo "  client_update honest ${rss[download]}, overrun-file ${rss[overrun]} ($(ratio "${rss[overrun]}" "${rss[download]}")x)"

# ping: 100 honest servers; then 80 honest and 20 trickling.
listen() {  # listen COUNT LOG [OPTIONS...]: a status stand-in on COUNT free ports
  local count=$1 log=$2 args=()
  shift 2
  for ((i = 0; i < count; i++)); do args+=(--port 0); done
  "$build/server/game-status-server" "$@" "${args[@]}" >"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ "$(grep -c '^listening on ' "$log")" -eq "$count" ] && break; sleep 0.1; done
}
listen 100 "$work/honest.log" --online 3 --max 10
listen 20 "$work/trickle.log" --misbehave trickle
servers_json() { sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/["127.0.0.1", \1, true]/p' "$@" | paste -sd, | sed 's/^/{"servers": [/; s/$/]}/'; }
honest=$(servers_json "$work/honest.log")
mixed=$( { head -n 80 "$work/honest.log"; cat "$work/trickle.log"; } | sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/["127.0.0.1", \1, true]/p' | paste -sd, | sed 's/^/{"servers": [/; s/$/]}/')
now() { date +%s%N; }
timed() { local s e; s=$(now); "$invoke" ping "$1" >/dev/null; e=$(now); echo $(((e - s) / 1000000)); }
h=$(timed "$honest")
m=$(timed "$mixed")
goal=$(awk -v h="$h" 'BEGIN { printf "%.0f", 1.2 * h + 5000 }')
echo "ping of 100 servers (launcher-invoke, process start-up included): honest ${h} ms, 20 of them trickling ${m} ms; goal at most 1.2 x ${h} + 5000 = ${goal} ms: $([ "$m" -le "$goal" ] && echo met || echo MISSED)"
