#!/usr/bin/env bash
# private-loopback.sh LOCK_FILE COMMAND...: runs COMMAND with a loopback network of its own (a user
# and a network namespace, made by unshare), so the servers it starts on the development port meet
# no other test's. Where this system does not allow such namespaces (or has no `ip` to bring the
# loopback up), COMMAND runs on the machine's loopback instead, under LOCK_FILE (the development
# port's lock, as every test on that port takes).
#
# For tests that need the port but not the hand-off channel, most of them waiting (a deadline run
# out on purpose, a server trickling bytes): out of the turns on the shared port, they wait beside
# the busy tests instead of before or after them. Not for tests that use the hand-off channel, a
# file in /tmp that a network namespace does not separate.
set -u
lock=$1
shift
ip_command=$(command -v ip || echo /usr/sbin/ip)
# Inside, the project's fixed ports (47800-47899: the development port, the development builds'
# game servers) are kept from the ports the kernel picks for a connection's own end or a port-0
# listener: a closed connection that had one as its end would hold it for a minute (TIME_WAIT).
# Where the kernel refuses that setting, the scripts' starts wait such a minute out instead.
if [ -x "$ip_command" ] && unshare --user --map-root-user --net true 2>/dev/null; then
  exec unshare --user --map-root-user --net bash -c '"$0" link set lo up &&
    { echo 47800-47899 2>/dev/null >/proc/sys/net/ipv4/ip_local_reserved_ports || true; } &&
    exec "${@}"' "$ip_command" "$@"
fi
echo "private-loopback: no network namespace here; running on the shared loopback under $lock" >&2
exec flock -o "$lock" "$@"
