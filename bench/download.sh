#!/usr/bin/env bash
# Figures of `client_update` against the reference launcher server on loopback (a free port):
#  1. a build of 1 GiB (64 files of 16 MiB, random bytes) without a limit, against a plain
#     loopback copy of the same files (bench/loopback_copy.py: one TCP connection into files);
#  2. the downloading process's peak resident memory against its idle figure (before the download);
#  3. the throttle's accuracy at 1,000 and 10,000 KB/s over a 24 MiB build.
# The game folder lies on the same file system as the build. Builds with the release preset first
# (build folder: $QUILL_BENCH_BUILD, default build/release; another preset with $QUILL_BENCH_PRESET).
#   bench/download.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUILL_BENCH_BUILD:-build/release}
cmake --preset "${QUILL_BENCH_PRESET:-release}" -B "$build" >/dev/null
cmake --build "$build" --target bench_download launcher-server >/dev/null
driver=$build/bench/bench_download
server_bin=$build/server/launcher-server

work=$(mktemp -d "${TMPDIR:-/tmp}/quill-bench-download.XXXXXX")
server_pid=
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

data=$work/data
make_build() { # ID FILES MIB_EACH
  mkdir -p "$data/builds" "$data/output/$1/client"
  sed "s/\"id\": \"classic\"/\"id\": \"$1\"/" server/data/builds/classic.json >"$data/builds/$1.json"
  for ((i = 0; i < $2; i++)); do head -c $(($3 * 1024 * 1024)) /dev/urandom >"$data/output/$1/client/f$i.bin"; done
}
echo "making the builds (1 GiB and 24 MiB)..."
make_build big 64 16
make_build small 6 4
printf '%s\n' bench-pass | "$server_bin" add-user --data "$data" bench >/dev/null

"$server_bin" --port 0 --data "$data" >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 1 600); do grep -q listening "$work/server.out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.out")
[[ -n $port ]] || { cat "$work/server.err"; exit 1; }

field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$2"; }

sync
cat "$data"/output/big/client/* >/dev/null  # both sides read from the page cache
reference=$(python3 bench/loopback_copy.py "$data/output/big" "$work/copy")
rm -rf "$work/copy"
line=$("$driver" "$port" big "$work/game" 0 bench bench-pass)
rm -rf "$work/game"
seconds=$(field seconds "$line")
idle=$(field rss_idle_kib "$line")
peak=$(field rss_peak_kib "$line")
awk -v s="$seconds" -v r="$reference" 'BEGIN {
  mib = 1024
  printf "1 GiB, no limit:    client_update %.2f s (%.0f MiB/s)   loopback copy %.2f s (%.0f MiB/s)   ratio %.2f (goal >= 0.5)\n",
         s, mib / s, r, mib / r, r / s }'
awk -v i="$idle" -v p="$peak" 'BEGIN {
  printf "resident memory:    idle %.1f MiB   peak %.1f MiB   above idle %.1f MiB (goal <= 64)\n", i / 1024, p / 1024, (p - i) / 1024 }'

for limit in 1000 10000; do
  line=$("$driver" "$port" small "$work/game" "$limit" bench bench-pass)
  rm -rf "$work/game"
  rate=$(field kib_per_s "$line")
  awk -v l="$limit" -v r="$rate" 'BEGIN {
    printf "throttle %5d KB/s: measured %.1f KB/s over 24 MiB, off by %+.2f %% (goal within 5 %%)\n", l, r, (r - l) * 100 / l }'
done
