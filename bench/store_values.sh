#!/usr/bin/env bash
# Per-call figures of the persistent store's two commands against a direct OpenSSL + nlohmann
# reference measured in the same run (bench/store_values.cpp). Builds the release preset first.
#   bench/store_values.sh [ITERATIONS]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target bench_store_values >/dev/null
build/release/bench/bench_store_values "$@"
