# The test runs of every build in lanes side by side, for scripts/test.sh (sourced, after the
# builds). One lane runs the tests on the development setup (label development_setup: the
# reference server on the development port and the hand-off channel, one user at a time across all
# builds), another the rest, a third the tests that mostly wait on a loopback of their own (label
# private_loopback). A lane whose list holds "@fuzz" takes fuzz targets from a shared queue there
# until none is left. Every run writes its own log; the logs follow in order when all lanes are
# done, then a table of the runs. A failed run does not stop its lane: the table shows them all.
#
# Needs fuzz_targets (fuzz/targets.sh) and fuzz_one.

quill_lanes_dir=""

# lane_run NAME COMMAND...: runs COMMAND with its output in NAME's log and notes its time and status.
lane_run() {
  local name=$1 started=$SECONDS status=0
  shift
  "$@" >"$quill_lanes_dir/$name.log" 2>&1 || status=$?
  printf '%s\t%d\t%d\n' "$name" $((SECONDS - started)) "$status" >>"$quill_lanes_dir/runs"
}

# Takes the fuzz targets no lane has taken yet, one after the other.
lane_fuzz_from_queue() {
  local target
  for target in "${fuzz_targets[@]}"; do
    mkdir "$quill_lanes_dir/taken-$target" 2>/dev/null || continue
    lane_run "fuzz $target" fuzz_one "$target"
  done
}

# run_test_lanes LANE [-- LANE]...: each LANE a list of runs, each run a name and a command line
# separated by "|", or "@fuzz", or "@nice N" (the lane's runs from there on at that niceness).
run_test_lanes() {
  local lane=() pids=() spec name command status=0 seconds run_status pid
  quill_lanes_dir=$(mktemp -d)
  : >"$quill_lanes_dir/runs"

  run_lane() {
    for spec in "$@"; do
      if [ "$spec" = "@fuzz" ]; then
        lane_fuzz_from_queue
        continue
      fi
      if [[ $spec == "@nice "* ]]; then
        renice -n "${spec#@nice }" -p "$BASHPID" >/dev/null
        continue
      fi
      name=${spec%%|*}
      command=${spec#*|}
      lane_run "$name" bash -c "$command"
    done
  }
  while [ $# -gt 0 ]; do
    lane=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do lane+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    run_lane "${lane[@]}" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=$?; done

  while IFS=$'\t' read -r name seconds run_status; do
    printf '\n--- %s (%d s) ---\n' "$name" "$seconds"
    cat "$quill_lanes_dir/$name.log"
  done <"$quill_lanes_dir/runs"
  printf '\n%-52s %7s  %s\n' "run" "wall" "result"
  while IFS=$'\t' read -r name seconds run_status; do
    printf '%-52s %5d s  %s\n' "$name" "$seconds" "$([ "$run_status" = 0 ] && echo passed || echo "FAILED ($run_status)")"
    [ "$run_status" = 0 ] || status=1
  done <"$quill_lanes_dir/runs"
  rm -rf "$quill_lanes_dir"
  return "$status"
}
