# Starting a server in the background and waiting until it listens. Source it.

# start_listening LOG LINES COMMAND...: starts COMMAND with its output (both streams) in LOG and
# waits, at most 10 s, until LOG holds LINES lines beginning "listening on"; sets listening_pid.
# Returns 1, the server stopped, when it does not get there.
#
# The servers of the development setup listen on fixed ports (the launcher's development port, the
# development builds' game servers). Such a port can be taken for about a minute without anything
# listening on it: a connection that had it as its own, kernel-chosen end (a browser's, a test's)
# keeps it in TIME_WAIT after it closes, and the listener's SO_REUSEADDR does not help when that
# socket did not set it. A start refused with "Address already in use" is therefore tried again,
# once a second, for up to 75 s.
start_listening() {
  local log=$1 lines=$2
  shift 2
  local give_up=$((SECONDS + 75)) told=""
  while :; do
    # Emptied before the start, not by the child's redirection, which may come after the wait
    # below has read the last start's lines.
    : >"$log"
    "$@" >"$log" 2>&1 &
    listening_pid=$!
    for _ in $(seq 100); do
      [ "$(grep -c '^listening on ' "$log")" -ge "$lines" ] && return 0
      kill -0 "$listening_pid" 2>/dev/null || break
      sleep 0.1
    done
    [ "$(grep -c '^listening on ' "$log")" -ge "$lines" ] && return 0
    kill "$listening_pid" 2>/dev/null
    wait "$listening_pid" 2>/dev/null
    if ! grep -q 'Address already in use' "$log" || [ "$SECONDS" -ge "$give_up" ]; then
      return 1
    fi
    [ -n "$told" ] || echo "a port is still held ($(grep -m1 'Address already in use' "$log")); trying again for up to a minute" >&2
    told=yes
    sleep 1
  done
}
