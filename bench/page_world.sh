# Sourced by the benchmarks that drive the built page in Chromium (play.sh, progress_events.sh):
# the programs from a dev-preset build folder ($QUILL_BENCH_BUILD, default build/dev; the page
# needs e2e-bridge, so a build with the tests and the shell), the development port's lock, and the
# reference server with the game server stand-ins on their fixed development ports.

build=${QUILL_BENCH_BUILD:-build/dev}
bridge=$build/tests/e2e/e2e-bridge
launcher_server=$build/server/launcher-server
status_server=$build/server/game-status-server
invoke=$build/tools/launcher-invoke
port_lock=/tmp/quill-port-47801.lock
launcher_port=47801

# hold_port_lock "$0" "$@": builds what the page needs, then runs the calling script again under
# the lock of the development port (also the hand-off channel's), so other runs wait for this one.
# Returns in the locked run only; the build happens outside the lock. The lock's descriptor is not
# passed on (-o), so no program left behind can hold it.
hold_port_lock() {
  if [ "${QUILL_PORT_LOCK_HELD:-}" = 1 ]; then return 0; fi
  [ -f "$build/CMakeCache.txt" ] || cmake --preset dev -B "$build" >/dev/null
  local log
  log=$(mktemp)
  cmake --build "$build" -j2 --target e2e-bridge launcher-server launcher-invoke quill-starter game-status-server >"$log" 2>&1 ||
    { tail -40 "$log" >&2; rm -f "$log"; return 1; }
  rm -f "$log"
  if [ ! -f tests/e2e/node_modules/.package-lock.json ] || [ tests/e2e/package-lock.json -nt tests/e2e/node_modules/.package-lock.json ]; then
    (cd tests/e2e && npm ci --no-audit --no-fund --loglevel=error)
  fi
  flock -n "$port_lock" true || echo "waiting for $port_lock (another run uses the development port)..." >&2
  QUILL_PORT_LOCK_HELD=1 exec flock -o "$port_lock" "$@"
}

page_world_pids=()
page_world_work=
stop_page_world() {
  local pid
  for pid in "${page_world_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${page_world_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -z "$page_world_work" ] || rm -rf "$page_world_work"
}

# start_page_world: the reference server on the development port with its assembled development
# data (every build carries the starter stand-in) and the builds' game servers (127.0.0.1:47821-47825).
start_page_world() {
  (exec 3<>"/dev/tcp/127.0.0.1/$launcher_port") 2>/dev/null &&
    { echo "something already listens on 127.0.0.1:$launcher_port without holding $port_lock" >&2; return 1; }
  page_world_work=$(mktemp -d "${TMPDIR:-/tmp}/quill-bench-page.XXXXXX")
  "$launcher_server" >"$page_world_work/server.log" 2>&1 &
  page_world_pids+=($!)
  "$status_server" --online 12 --max 100 >"$page_world_work/status.log" 2>&1 &
  page_world_pids+=($!)
  for _ in $(seq 100); do
    grep -q '^listening on ' "$page_world_work/server.log" && [ "$(grep -c '^listening on ' "$page_world_work/status.log")" -eq 5 ] && return 0
    sleep 0.1
  done
  echo "the servers did not start: $(cat "$page_world_work/server.log" "$page_world_work/status.log")" >&2
  return 1
}

# page_node SCRIPT ARGS...: runs a node script of bench/ with what tests/e2e/support expects.
page_node() {
  QUILL_E2E_BRIDGE=$(realpath "$bridge") QUILL_E2E_CHROMIUM=${QUILL_E2E_CHROMIUM:-/usr/bin/chromium} \
    QUILL_E2E_LAUNCHER_PORT=$launcher_port QUILL_BENCH_INVOKE=$(realpath "$invoke") node "$@"
}
