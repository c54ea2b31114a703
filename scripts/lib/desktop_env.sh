# Shell functions for scripts that run the launcher window: a virtual display with a small window
# manager, the reference launcher server and the game server stand-ins. Source it; the caller keeps an array "pids" of the
# processes to stop when it ends.

source "$(dirname "${BASH_SOURCE[0]}")/listening_servers.sh"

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
  if ! start_listening "$work/server.log" 1 "$server" "$@"; then
    echo "the reference server did not start: $(cat "$work/server.log")" >&2
    return 1
  fi
  pids+=("$listening_pid")
}

# start_game_servers GAME_STATUS_SERVER WORK_DIR: the development builds' game servers
# (127.0.0.1:47821-47825, the status stand-in), waiting until all five listen.
start_game_servers() {
  local status_server=$1 work=$2
  if ! start_listening "$work/status.log" 5 "$status_server" --online 12 --max 100; then
    echo "the game server stand-ins did not start: $(cat "$work/status.log")" >&2
    return 1
  fi
  pids+=("$listening_pid")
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
