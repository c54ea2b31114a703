#!/usr/bin/env bash
# Figures of the crypto primitives: the Linux build (OpenSSL) and the Windows build (CNG, under
# Wine) on the same data in the same run, side by side with their ratio (bench/crypto_primitives.cpp).
# Wine adds its own overhead to each call into CNG; the figures are there to show that nothing is
# pathologically slow. The Linux side builds with the release preset (build folder:
# $QUILL_BENCH_BUILD, default build/release); the Windows side is taken from
# $QUILL_WINDOWS_BUILD (default build/windows) when it holds bench/bench_crypto_primitives.exe.
#   bench/crypto_primitives.sh [SECONDS_PER_FIGURE]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-0.5}
build=${QUILL_BENCH_BUILD:-build/release}
windows=${QUILL_WINDOWS_BUILD:-build/windows}
cmake --preset "${QUILL_BENCH_PRESET:-release}" -B "$build" >/dev/null
cmake --build "$build" --target bench_crypto_primitives >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/quill-bench-crypto.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_crypto_primitives" "$seconds" >"$work/linux"

exe=$windows/bench/bench_crypto_primitives.exe
if [[ -x $exe ]] && command -v wine >/dev/null; then
  # In the Windows build's own Wine prefix, as its tests run.
  scripts/wine-run.sh "$windows/wine-prefix" "$exe" "$seconds" </dev/null >"$work/windows"
  tr -d '\r' <"$work/windows" >"$work/windows.lf"
else
  echo "no Windows figures: build $exe first (cmake --build --preset windows --target bench_crypto_primitives)" >&2
  : >"$work/windows.lf"
fi

# Higher is better for MB/s, lower for us/call; the ratio is always Windows over Linux.
awk 'NR == FNR { win[$1] = $2; next }
     BEGIN { printf "%-24s %14s %14s %8s\n", "figure", "linux", "windows", "ratio" }
     { w = ($1 in win) ? win[$1] : ""; r = (w != "" && $2 > 0) ? sprintf("%.2f", w / $2) : "-"
       printf "%-24s %9s %-4s %9s %-4s %8s\n", $1, $2, $3, (w == "" ? "-" : w), $3, r }' \
  "$work/windows.lf" "$work/linux"
