# Steps of a long command with their wall times and what the compiler cache did in each, for
# scripts/test.sh (sourced). `step NAME` ends the step before (printing its time) and starts
# the next; `finish_steps` ends the last. `step_detail NAME SECONDS COMPILES HITS` adds a row
# under the current step (a part of it that ran beside others, with its own counts). On any exit,
# success or not, the table of every step so far is printed, so that a slow or failed run
# explains itself.

quill_step_names=()
quill_step_seconds=()
quill_step_compiles=()
quill_step_hits=()
quill_step_details=()   # per step: its detail rows, "name<TAB>seconds<TAB>compiles<TAB>hits" lines
quill_pending_details=""
quill_step_name=""
quill_step_started=$SECONDS
quill_steps_started=$SECONDS

# "HITS MISSES" of the compiler cache so far (0 0 without ccache).
quill_cache_counts() {
  if command -v ccache >/dev/null 2>&1; then
    ccache --print-stats 2>/dev/null |
      awk '$1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hits += $2 }
           $1 == "cache_miss" { misses += $2 }
           END { print hits + 0, misses + 0 }'
  else
    echo 0 0
  fi
}
read -r quill_step_cache_hits quill_step_cache_misses < <(quill_cache_counts)

quill_end_step() {
  [ -n "$quill_step_name" ] || return 0
  local seconds=$((SECONDS - quill_step_started)) hits misses
  read -r hits misses < <(quill_cache_counts)
  quill_step_names+=("$quill_step_name")
  quill_step_seconds+=("$seconds")
  quill_step_hits+=($((hits - quill_step_cache_hits)))
  quill_step_compiles+=($((hits - quill_step_cache_hits + misses - quill_step_cache_misses)))
  quill_step_cache_hits=$hits
  quill_step_cache_misses=$misses
  quill_step_details+=("$quill_pending_details")
  quill_pending_details=""
  printf '=== %s: %d s ===\n' "$quill_step_name" "$seconds"
  quill_step_name=""
}

step() {
  quill_end_step
  quill_step_name="$*"
  quill_step_started=$SECONDS
  printf '\n=== %s ===\n' "$*"
}

step_detail() {
  quill_pending_details+="$1"$'\t'"$2"$'\t'"$3"$'\t'"$4"$'\n'
}

quill_print_steps() {
  local i compiles=0 hits=0 rate name seconds step_compiles step_hits
  printf '\n%-52s %7s %9s %11s\n' "step" "wall" "compiles" "cache hits"
  for i in "${!quill_step_names[@]}"; do
    rate=""
    if [ "${quill_step_compiles[$i]}" -gt 0 ]; then
      rate="$((100 * quill_step_hits[i] / quill_step_compiles[i])) %"
    fi
    printf '%-52s %5d s %9d %11s\n' "${quill_step_names[$i]}" "${quill_step_seconds[$i]}" \
      "${quill_step_compiles[$i]}" "$rate"
    while IFS=$'\t' read -r name seconds step_compiles step_hits; do
      [ -n "$name" ] || continue
      rate=""
      [ "$step_compiles" -eq 0 ] || rate="$((100 * step_hits / step_compiles)) %"
      printf '  %-50s %5d s %9d %11s\n' "$name" "$seconds" "$step_compiles" "$rate"
    done <<<"${quill_step_details[$i]}"
    compiles=$((compiles + quill_step_compiles[i]))
    hits=$((hits + quill_step_hits[i]))
  done
  rate="no compiles"
  [ "$compiles" -eq 0 ] || rate="$hits of $compiles compiles from the cache ($((100 * hits / compiles)) %)"
  command -v ccache >/dev/null 2>&1 || rate="no compiler cache (ccache is not installed)"
  printf '%-52s %5d s   %s\n' "total" "$((SECONDS - quill_steps_started))" "$rate"
}

quill_on_exit() {
  local status=$? failed=$quill_step_name
  quill_end_step
  quill_print_steps
  [ "$status" = 0 ] || printf '\nfailed (exit status %d) in the step "%s"\n' "$status" "$failed"
}
trap quill_on_exit EXIT

finish_steps() {
  quill_end_step
  printf '\n=== all tests passed ===\n'
}
