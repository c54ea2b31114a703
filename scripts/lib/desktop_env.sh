# Shell functions for scripts that run the launcher window: a virtual display with a small window
# manager, and the reference launcher server. Source it; the caller keeps an array "pids" of the
# processes to stop when it ends.

# start_virtual_display WORK_DIR: Xvfb at 1920x1080 and openbox; exports DISPLAY.
start_virtual_display() {
  local work=$1
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  if [ ! -s "$work/display" ]; then echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; return 1; fi
  export DISPLAY=:$(cat "$work/display")
  openbox >"$work/wm.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "the window manager did not start" >&2
  return 1
}

# start_reference_server SERVER WORK_DIR [OPTIONS...]: starts it and waits until it listens.
start_reference_server() {
  local server=$1 work=$2
  shift 2
  # Emptied before the start, not by the child's redirection, which may come after the wait
  # below has read the last start's line.
  : >"$work/server.log"
  "$server" "$@" >"$work/server.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q '^listening on ' "$work/server.log" && return 0; sleep 0.1; done
  echo "the reference server did not start: $(cat "$work/server.log")" >&2
  return 1
}

# find_window NAME_REGEX SECONDS: prints the id of the first visible window whose name matches,
# polling until it appears. Each look is a fresh xdotool call whose errors are ignored: while the
# window manager reparents a new window, a window can vanish between being listed and being
# looked at, and xdotool then dies with an X "BadWindow" error (its --sync mode does not survive
# that either).
find_window() {
  local name=$1 seconds=$2 wid
  local end=$((SECONDS + seconds))
  while [ $SECONDS -lt "$end" ]; do
    wid=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -1)
    if [ -n "$wid" ] && xdotool getwindowgeometry "$wid" >/dev/null 2>&1; then
      echo "$wid"
      return 0
    fi
    sleep 0.2
  done
  return 1
}
