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
  "$server" "$@" >"$work/server.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q '^listening on ' "$work/server.log" && return 0; sleep 0.1; done
  echo "the reference server did not start: $(cat "$work/server.log")" >&2
  return 1
}
