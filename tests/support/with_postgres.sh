#!/usr/bin/env bash
# with_postgres.sh COMMAND...: runs COMMAND beside a PostgreSQL 15 of its own (Debian's), made for
# it in a temporary folder and removed afterwards: no TCP port, a Unix socket only, whose folder
# is in QUILL_TEST_POSTGRES_HOST (connect as user postgres, trusted). PostgreSQL refuses to run as
# root, so under root it runs as `nobody`. It runs outside any namespace the command makes (a
# private loopback): the socket is a file, reachable from there.
#
# The command may stop and start the database: it writes "stop" or "start" (one line) into the
# FIFO $QUILL_TEST_POSTGRES_CONTROL/request and reads "done" or "failed" from .../answer.
set -u
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bin/pg_ctl" ] || { echo "with_postgres: no PostgreSQL server (scripts/install-deps.sh installs postgresql-15)" >&2; exit 1; }

work=$(mktemp -d /tmp/quill-postgres-XXXXXX)
chmod 755 "$work"
as_owner=()
if [ "$(id -u)" = 0 ]; then
  chown nobody "$work"
  as_owner=(runuser -u nobody --)
fi
pg() { "${as_owner[@]}" "$@"; }
data=$work/data
socket=$work
log=$work/server.log

start_database() {
  pg "$bin/pg_ctl" -D "$data" -l "$log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$socket' -c fsync=off -c max_connections=200" start >/dev/null
}
stop_database() { pg "$bin/pg_ctl" -D "$data" -w -t 60 -m fast stop >/dev/null; }

control=$work/control
cleanup() {
  [ -n "${controller:-}" ] && kill "$controller" 2>/dev/null
  stop_database 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

(cd / && pg "$bin/initdb" -D "$data" -U postgres -A trust --no-sync -E UTF8 --locale C.UTF-8 >"$work/initdb.log" 2>&1) ||
  { echo "with_postgres: initdb failed: $(cat "$work/initdb.log")" >&2; exit 1; }
(cd / && start_database) || { echo "with_postgres: PostgreSQL did not start: $(cat "$log")" >&2; exit 1; }

mkdir -m 777 "$control"
mkfifo -m 666 "$control/request" "$control/answer"
(
  cd /
  while read -r command <"$control/request"; do
    case "$command" in
      stop) stop_database && echo done || echo failed ;;
      start) start_database && echo done || echo failed ;;
      *) echo failed ;;
    esac >"$control/answer"
  done
) &
controller=$!

QUILL_TEST_POSTGRES_HOST=$socket QUILL_TEST_POSTGRES_CONTROL=$control "$@"
