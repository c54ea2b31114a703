#!/usr/bin/env bash
# Builds the interface into OUT_DIR, installing its npm packages first when the lock file is newer
# than what is installed.
#   scripts/build-ui.sh OUT_DIR
set -euo pipefail
out=$(realpath -m "$1")
cd "$(dirname "$0")/../ui"
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
npx tsc --noEmit
npx vite build --outDir "$out" --emptyOutDir --logLevel warn
