#!/usr/bin/env bash
# Figures of `ping` for 100 game servers that each answer the status request after 300 ms: the
# stand-in game-status-server on 100 free loopback ports with --delay-ms 300. Reference measured in
# the same run: `ping` of one such server. Goal: the 100 servers in at most 600 ms (2 × the
# servers' delay), whatever the number of processors. Two figures, median of RUNS runs each
# (default 5), nothing from the status cache:
#   - the command's work in-process (bench_ping: ping_servers with the real connect, a fresh cache
#     per run), which is what the goal is about;
#   - for information, launcher-invoke end to end, process start-up included (a new process per run).
# Builds with the release preset first (build folder: $QUILL_BENCH_BUILD, default build/release).
#   bench/ping.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${QUILL_BENCH_BUILD:-build/release}
scripts/install-deps.sh >/dev/null
[ -f "$build/CMakeCache.txt" ] || cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target launcher-invoke game-status-server bench_ping >/dev/null
invoke=$build/tools/launcher-invoke
delay_ms=300
count=100

work=$(mktemp -d "${TMPDIR:-/tmp}/quill-bench-ping.XXXXXX")
server_pid=
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

port_args=()
for ((i = 0; i < count; i++)); do port_args+=(--port 0); done
"$build/server/game-status-server" --delay-ms "$delay_ms" --online 7 --max 50 "${port_args[@]}" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do [ "$(grep -c '^listening on ' "$work/server.log")" -eq "$count" ] && break; sleep 0.1; done
mapfile -t ports < <(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/server.log")
[ "${#ports[@]}" -eq "$count" ] || { echo "the stand-in did not start: $(cat "$work/server.log")" >&2; exit 1; }

servers_json() {
  local first=1 port
  printf '{"servers": ['
  for port in "$@"; do
    ((first)) || printf ', '
    first=0
    printf '["127.0.0.1", %s, true]' "$port"
  done
  printf ']}'
}
all=$(servers_json "${ports[@]}")
one=$(servers_json "${ports[0]}")

now() { date +%s%N; }
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# Times one call in milliseconds and checks that every server answered.
timed_ping() {
  local args=$1 expected=$2 start end answer
  start=$(now)
  answer=$("$invoke" ping "$args")
  end=$(now)
  local active
  active=$(grep -o '"active":true' <<<"$answer" | wc -l)
  [ "$active" -eq "$expected" ] || { echo "only $active of $expected servers answered: $answer" >&2; exit 1; }
  echo $(((end - start) / 1000000))
}

own=$(QUILL_BENCH_RUNS=$runs "$build/bench/bench_ping" "${ports[@]}")
own_one=$(sed -n 's/^one //p' <<<"$own")
own_all=$(sed -n 's/^all //p' <<<"$own")
many=() single=()
for ((r = 0; r < runs; r++)); do
  single+=("$(timed_ping "$one" 1)")
  many+=("$(timed_ping "$all" "$count")")
done
m=$(median "${many[@]}")
s=$(median "${single[@]}")
echo "processors: $(nproc); servers answer after ${delay_ms} ms; median of $runs runs"
printf 'ping_servers, in-process:  1 server (reference) %.0f ms, %d servers %.0f ms; ratio to one server %s, ratio to %d ms %s (goal: at most 600 ms, ratio 2.00)\n' \
  "$own_one" "$count" "$own_all" "$(ratio "$own_all" "$own_one")" "$delay_ms" "$(ratio "$own_all" "$delay_ms")"
echo "launcher-invoke ping, with process start-up:  1 server ${s} ms (runs: ${single[*]}), $count servers ${m} ms (runs: ${many[*]}); ratio $(ratio "$m" "$s")"
