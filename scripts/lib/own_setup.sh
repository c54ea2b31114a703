#!/usr/bin/env bash
# Runs a command with a loopback network and a /tmp of its own (Linux namespaces, no root needed
# where unprivileged user namespaces are allowed, as on Debian 12), so that a second development
# setup can run beside the first: the development port, the game server stand-ins' ports, the
# hand-off channel and the port's lock file are all per network or per /tmp.
#
#   scripts/lib/own_setup.sh COMMAND [ARG...]
#   scripts/lib/own_setup.sh --check      exits 0 when this machine allows it
#
# Inside, the command runs as root of its own user namespace (the caller's user outside); files
# it writes outside /tmp belong to the caller.
set -euo pipefail
ip_command=$(PATH="$PATH:/usr/sbin:/sbin" command -v ip || true)
[ -n "$ip_command" ] || { echo "own_setup: no ip command (Debian's iproute2)" >&2; exit 125; }
if [ "${1:-}" = "--check" ]; then
  set -- true
fi
exec unshare --user --map-root-user --net --mount -- bash -c '
  set -e
  "$0" link set lo up
  mount -t tmpfs -o mode=1777 own-tmp /tmp
  exec "$@"' "$ip_command" "$@"
