#!/usr/bin/env bash
# The launcher's main job on the built-in development setup: build everything, start the reference
# launcher server on loopback and check the connection to it the way the launcher does.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev

server_log=$(mktemp)
build/dev/server/launcher-server >"$server_log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; rm -f "$server_log"' EXIT
for _ in $(seq 100); do grep -q '^listening on ' "$server_log" && break; sleep 0.1; done
cat "$server_log"

echo "launcher-invoke server_is_alive:"
build/dev/tools/launcher-invoke server_is_alive
