#!/usr/bin/env bash
# The launcher server's throughput and the cost of a large player base, on SQLite and on a
# PostgreSQL of its own (tests/support/with_postgres.sh): bench_launcher_server's figures.
#   bench/launcher_server.sh [BUILD_DIR]   (default build/dev)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}
cmake --build "$build" -j 2 --target bench_launcher_server launcher-server >/dev/null
exec "$root/tests/support/with_postgres.sh" bash -c \
  '"$0" "postgresql://postgres@/postgres?host=$QUILL_TEST_POSTGRES_HOST"' "$build/bench/bench_launcher_server"
