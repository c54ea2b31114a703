#!/usr/bin/env bash
# Runs a Windows program under Wine in a given prefix: the Windows build's test emulator.
#
#   scripts/wine-run.sh PREFIX PROGRAM [ARGS...]
#
# The first call creates the prefix. Every call makes sure a persistent wineserver runs for it and
# that Wine's own service processes were started once by a detached run: started by a test they
# would inherit its output pipes, and ctest would wait on them forever. The server ends by itself
# a while after its last program.
set -euo pipefail

prefix="$(realpath -m "$1")"
shift
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko prompts when the prefix is created: nothing here needs them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine="$(command -v wine || command -v wine64)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver64)"

mkdir -p "$prefix"
(
  flock 9
  # wineserver -k0 only probes: it succeeds when a server for this prefix answers.
  if ! "$wineserver" -k0 2>/dev/null; then
    # (9>&-: the lock must not live on in the server and the service processes.)
    "$wineserver" -p120 </dev/null >/dev/null 2>&1 9>&-
    setsid "$wine" cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$prefix.lock"

exec "$wine" "$@"
