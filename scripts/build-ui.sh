#!/usr/bin/env bash
# Builds the interface into OUT_DIR, installing its npm packages first when the lock file is newer
# than what is installed.
#   scripts/build-ui.sh OUT_DIR
#
# The build depends on nothing but ui/'s own files and packages, and Vite builds the same bytes from
# the same inputs: a finished build is kept in the user's cache folder under a digest of those inputs
# ($XDG_CACHE_HOME/quillstone-ui, at most a few), and a build with the same digest (another preset, a
# fresh clone) copies it from there. QUILL_UI_CACHE=0 always builds.
set -euo pipefail
out=$(realpath -m "$1")
cd "$(dirname "$0")/../ui"

cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/quillstone-ui
digest=$( { find src scripts index.html package.json package-lock.json vite.config.ts tsconfig.json -type f -print0 |
            sort -z | xargs -0 sha256sum; node --version; } | sha256sum | cut -c1-32)
cached="$cache_root/$digest"
# One build of this checkout's interface at a time (the test command builds several presets side
# by side): they share generated/ and the cache, and the second then takes the first one's build.
mkdir -p generated
exec 8>generated/.build.lock
flock 8
if [ "${QUILL_UI_CACHE:-1}" != 0 ] && [ -f "$cached/index.html" ]; then
  rm -rf "$out"
  mkdir -p "$(dirname "$out")"
  cp -R "$cached" "$out"
  echo "interface: the build of these sources from $cached"
  exit 0
fi

if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
npx tsc --noEmit
# Debian's Python, which has the font tools (a Python of the user's own may not).
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" scripts/subset_fonts.py generated/fonts
npx vite build --outDir "$out" --emptyOutDir --logLevel warn

if [ "${QUILL_UI_CACHE:-1}" != 0 ]; then
  mkdir -p "$cache_root"
  staging=$(mktemp -d "$cache_root/.staging-XXXXXX")
  cp -R "$out/." "$staging/"
  mv -T "$staging" "$cached" 2>/dev/null || rm -rf "$staging"  # another build got there first
  # Keeps the five newest builds.
  ls -1t "$cache_root" | tail -n +6 | while read -r old; do rm -rf "${cache_root:?}/$old"; done
fi
