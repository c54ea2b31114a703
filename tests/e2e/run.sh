#!/usr/bin/env bash
# The interface end to end: the built page in Debian's Chromium against the real command layer
# (e2e-bridge) and the reference launcher server, once with nothing on the launcher's port, once
# with the reference server there, together with the game server stand-ins its builds list, and
# once with the reference server skipping a file of every download (server_hostile/).
#
#   tests/e2e/run.sh [E2E_BRIDGE LAUNCHER_SERVER GAME_STATUS_SERVER]
#
# Without arguments the programs come from the build folder $QUILL_E2E_BUILD_DIR (default build/dev).
# QUILL_E2E_PHASES picks phases: "down", "up", "hostile" (default all three, in that order). Only
# "up" plays a game, through the hand-off channel; the test command runs the other two on a
# loopback of their own.
#
# Builds nothing. Installs the npm packages when they are missing or older than the lock file.
# Uses the launcher's development port, so nothing else may run on it meanwhile.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build_dir=${QUILL_E2E_BUILD_DIR:-$root/build/dev}
bridge=$(realpath -m "${1:-$build_dir/tests/e2e/e2e-bridge}")
server=$(realpath -m "${2:-$build_dir/server/launcher-server}")
status_server=$(realpath -m "${3:-$build_dir/server/game-status-server}")
chromium=${QUILL_E2E_CHROMIUM:-/usr/bin/chromium}
launcher_port=47801

fail() { echo "e2e: $*" >&2; exit 1; }
[ -x "$bridge" ] || fail "no e2e-bridge at $bridge (build it, or set QUILL_E2E_BUILD_DIR)"
[ -x "$server" ] || fail "no launcher-server at $server (build it, or set QUILL_E2E_BUILD_DIR)"
[ -x "$status_server" ] || fail "no game-status-server at $status_server (build it, or set QUILL_E2E_BUILD_DIR)"
[ -x "$chromium" ] || fail "no Chromium at $chromium (scripts/install-deps.sh installs Debian's chromium)"
command -v node >/dev/null || fail "no node (scripts/install-deps.sh)"

# start_reference_server, start_game_servers
source "$root/scripts/lib/desktop_env.sh"
cd "$here" || exit 1
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error || fail "npm ci failed"
fi

work=$(mktemp -d)
pids=()  # the servers of the current phase (start_reference_server and start_game_servers add theirs)
stop_server() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  pids=()
}
trap 'stop_server; rm -rf "$work"' EXIT

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$launcher_port") 2>/dev/null; }

run_cases() {
  # The games the starter stand-in plays end soon, so a case sees the play button come back.
  QUILL_STARTER_SECONDS=${QUILL_STARTER_SECONDS:-3} QUILL_E2E_BRIDGE="$bridge" QUILL_E2E_CHROMIUM="$chromium" QUILL_E2E_LAUNCHER_PORT="$launcher_port" \
    node --test --test-concurrency="${QUILL_E2E_CONCURRENCY:-3}" --test-timeout=120000 "$@"
}

# start_servers WHAT [SERVER OPTION...]: the reference server on the launcher's port with the options
# given, and the development builds' game servers (127.0.0.1:47821-47825) beside it.
start_servers() {
  local what=$1
  shift
  start_reference_server "$server" "$work" "$@" || fail "$what did not start"
  grep -q "^listening on 127.0.0.1:$launcher_port\$" "$work/server.log" ||
    fail "$what did not start on $launcher_port: $(cat "$work/server.log")"
  start_game_servers "$status_server" "$work" || fail "no game server stand-ins"
}

status=0
phases=" ${QUILL_E2E_PHASES:-down up hostile} "
for phase in $phases; do
  case "$phase" in down | up | hostile) ;; *) fail "unknown phase $phase in QUILL_E2E_PHASES (down, up, hostile)" ;; esac
done

if [[ $phases == *" down "* ]]; then
  echo "== nothing on 127.0.0.1:$launcher_port"
  port_open && fail "something already listens on 127.0.0.1:$launcher_port; stop it first"
  run_cases server_down/*.test.mjs || status=1
fi

if [[ $phases == *" up "* ]]; then
  echo "== reference server on 127.0.0.1:$launcher_port"
  # An offered update would make the real command replace e2e-bridge's own executable.
  [ -e "$root/server/data/launcher/launcher.bin" ] &&
    fail "server/data offers a launcher update; these cases expect none (and must not replace e2e-bridge)"
  start_servers "the reference server"
  run_cases server_up/*.test.mjs || status=1
  stop_server
fi

if [[ $phases == *" hostile "* ]]; then
  echo "== reference server on 127.0.0.1:$launcher_port, skipping a file of every download"
  # Its files and its catalogue disagree: the play flow must stop, not download for ever.
  start_servers "the hostile reference server" --misbehave skip-file
  run_cases server_hostile/*.test.mjs || status=1
  stop_server
fi

[ "$status" = 0 ] && echo "e2e: all cases passed" || echo "e2e: some cases failed" >&2
exit "$status"
