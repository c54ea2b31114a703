#!/usr/bin/env bash
# Figures of the catalogue decoder on one build document with 1,000, 10,000 and 200,000 more
# distinct members (a hostile server's catalogue bomb): time per member (which must stay flat as
# the document grows) and the peak resident memory it adds, each against nlohmann's own parse of
# the same text measured in the same run. Builds with the release preset first (build folder:
# $QUILL_BENCH_BUILD, default build/release).
#   bench/catalogue_decoder.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${QUILL_BENCH_BUILD:-build/release}
[ -f "$build/CMakeCache.txt" ] || cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target bench_catalogue_decoder >/dev/null
bench=$build/bench/bench_catalogue_decoder

field() { sed -n "s/^$1 //p" <<<"$2"; }
printf '%-9s %14s %14s %9s %18s %18s\n' members "ns/member" "plain ns/mem" ratio "peak KiB (ours)" "peak KiB (plain)"
for members in 1000 10000 200000; do
  ours=$(QUILL_BENCH_RUNS=$runs "$bench" "$members")
  plain=$(QUILL_BENCH_RUNS=$runs "$bench" "$members" plain)
  printf '%-9s %14.1f %14.1f %9.2f %18s %18s\n' "$members" "$(field ns_per_member "$ours")" "$(field ns_per_member "$plain")" \
    "$(awk -v a="$(field ns_per_member "$ours")" -v b="$(field ns_per_member "$plain")" 'BEGIN { printf "%.2f", a / b }')" \
    "$(field peak_rss_kb_above_start "$ours")" "$(field peak_rss_kb_above_start "$plain")"
done
