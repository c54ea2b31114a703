# Builds side by side, for scripts/test.sh (sourced, after step_table.sh). Each build configures
# and builds its preset in the background with its output in a log of its own and its own log of
# the compiler cache's results (CCACHE_STATSLOG: ccache's counters are one per machine, so they
# cannot tell side-by-side builds apart). The logs follow in order once all have ended, each
# build's time and cache hits become rows of the step table.
#
#   start_build NAME NICENESS PRESET [TARGET...]   starts one
#   wait_build NAME                                waits for it; fails when it failed
#   finish_builds NAME...                          waits for all, shows their logs, adds the rows

quill_builds_dir=$(mktemp -d)
declare -A quill_build_pids=()

start_build() {
  local name=$1 niceness=$2 preset=$3
  shift 3
  local log="$quill_builds_dir/$name" targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  (
    started=$SECONDS
    status=0
    renice -n "$niceness" -p "$BASHPID" >/dev/null
    {
      cmake --preset "$preset" >/dev/null &&
        CCACHE_STATSLOG="$log.cache" cmake --build --preset "$preset" -j "$jobs" "${targets[@]}"
    } >"$log.log" 2>&1 || status=$?
    echo "$((SECONDS - started))" >"$log.seconds"
    exit "$status"
  ) &
  quill_build_pids[$name]=$!
}

wait_build() {
  local pid=${quill_build_pids[$1]:-}  # none: never started
  [ -n "$pid" ] || return 0
  quill_build_pids[$1]=""
  wait "$pid" || { echo "$1 failed" >"$quill_builds_dir/$1.failed"; return 1; }
}

finish_builds() {
  local name status=0 hits misses seconds
  for name in "$@"; do wait_build "$name" || true; done
  for name in "$@"; do
    seconds=$(cat "$quill_builds_dir/$name.seconds" 2>/dev/null) || seconds=""
    printf '\n--- %s (%s) ---\n' "$name" "$([ -n "$seconds" ] && echo "$seconds s" || echo "not started")"
    cat "$quill_builds_dir/$name.log" 2>/dev/null || true
    hits=$(grep -cE '^(direct|preprocessed)_cache_hit$' "$quill_builds_dir/$name.cache" 2>/dev/null) || true
    misses=$(grep -cx 'cache_miss' "$quill_builds_dir/$name.cache" 2>/dev/null) || true
    step_detail "$name" "${seconds:-0}" "$((${hits:-0} + ${misses:-0}))" "${hits:-0}"
    if [ -e "$quill_builds_dir/$name.failed" ] || [ -z "$seconds" ]; then
      printf '%s: FAILED\n' "$name"
      status=1
    fi
  done
  rm -rf "$quill_builds_dir"
  return "$status"
}
