#!/usr/bin/env bash
# A launcher of version N updates itself to N+1 from an update image made the way the release
# command makes them (scripts/make-update-image.sh: stripped, then signed with the update-signing
# key the launcher carries), offered by the reference server with --launcher-image on the
# development setup's port. The launchers are headless-launcher and headless-launcher-next
# (tests/cli/headless_launcher.cpp): the same program, the second built with N+1 as its version.
#
# An image made with another key is refused and leaves the program alone; the image of N+1 replaces
# the program at its old path, which then names N+1; after that the check offers nothing, so a
# launcher that took the update does not take it again.
#
#   release_update_test.sh MAKE_IMAGE SIGN_TOOL UPDATE_KEY LAUNCHER_SERVER SERVER_KEY LAUNCHER LAUNCHER_NEXT N N+1
#                          [WINE_RUN PREFIX]
#
# With WINE_RUN and PREFIX the launchers are the Windows build's, run under Wine (the server and
# the signing tool are the build machine's); SERVER_KEY and UPDATE_KEY are then that build's keys.
set -u
make_image=$1 sign=$2 key=$3 server=$4 server_key=$5 launcher=$6 launcher_next=$7 version=$8 next=$9
wine_run=${10:-} prefix=${11:-}
work=$(mktemp -d)
server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ -n "$wine_run" ]; then
  export LC_ALL=C.UTF-8
  run() { "$wine_run" "$prefix" "$@"; }
  # A Linux path as the Windows program sees it (Wine's Z: drive).
  native_path() { printf 'Z:%s' "${1//\//\\}"; }
  name=QuillstoneLauncher.exe
  system=windows-x86_64
else
  run() { "$@"; }
  native_path() { printf '%s' "$1"; }
  name=QuillstoneLauncher
  system=linux-x86_64
fi

start_server() {
  # Emptied before the start, not by the child's redirection, which may come after the wait
  # below has read the last start's line.
  : >"$work/server.out"
  "$server" "$@" >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  for _ in $(seq 100); do grep -q '^listening on ' "$work/server.out" && break; sleep 0.1; done
  grep -q '^listening on ' "$work/server.out" || fail "server did not start: $(cat "$work/server.err")"
}
stop_server() { kill "$server_pid"; wait "$server_pid" 2>/dev/null; server_pid=""; }

# The player's copy: the launcher's own file name in a folder of its own.
app=$work/app
program=$app/$name
mkdir "$app"
cp "$launcher" "$program"
QUILL_LAUNCHER_LOG=$(native_path "$work/log")
export QUILL_LAUNCHER_LOG
only_the_launcher() { [ "$(ls -A "$app")" = "$name" ]; }

[ "$(run "$program" --version)" = "QuillstoneLauncher $version" ] || fail "the installed launcher says $(run "$program" --version)"
[ "$(run "$launcher_next" --version)" = "QuillstoneLauncher $next" ] || fail "the next launcher says $(run "$launcher_next" --version)"

"$make_image" --strip "$sign" "$key" "$next" "$system" "$launcher_next" "$work/next.update" || fail "making the update image failed"
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$work/other.pem" 2>/dev/null || fail "no key"
"$make_image" --strip "$sign" "$work/other.pem" "$next" "$system" "$launcher_next" "$work/other-key.update" \
  || fail "making the image with another key failed"

# With no server the check fails at the connection: "no update" below means the server answered.
run "$program" --check-update >"$work/out" 2>"$work/err" && fail "--check-update with no server: $(cat "$work/out")"
grep -q '^server_is_alive: ' "$work/err" || fail "--check-update with no server said: $(cat "$work/err")"

# Signed, newer, but not with the key the launcher carries: refused, nothing saved or replaced.
start_server --key "$server_key" --launcher-image "$work/other-key.update"
run "$program" --check-update >"$work/out" 2>"$work/err" || fail "--check-update failed: $(cat "$work/err")"
[ "$(cat "$work/out")" = "no update" ] || fail "an image made with another key: $(cat "$work/out")"
grep -qx "Refused launcher update: the image's signature does not verify" "$work/err" \
  || fail "no refusal on stderr: $(cat "$work/err")"
cmp -s "$program" "$launcher" && only_the_launcher || fail "the refused image changed the folder: $(ls -A "$app")"
stop_server

# The release's image of N+1: the old launcher saves and starts it and ends; the new one takes
# over the old path and starts from there.
start_server --key "$server_key" --launcher-image "$work/next.update"
: >"$work/log"
run "$program" --check-update >"$work/out" 2>"$work/err" || fail "--check-update failed: $(cat "$work/err")"
[ "$(cat "$work/out")" = updating ] || fail "the update was not taken: $(cat "$work/out") $(cat "$work/err")"
# The new launcher runs from the old path (Linux follows the rename; Windows keeps a program's
# first name, so the launcher starts itself again from there), exactly once.
started="started $next $(native_path "$program")"
for _ in $(seq 300); do grep -qF "$started" "$work/log" && break; sleep 0.1; done
tr -d '\r' <"$work/log" | grep -qxF "$started" || fail "the new launcher does not run from the old path: $(cat "$work/log")"
[ "$(grep -c "^started $next " "$work/log")" = 1 ] || fail "more than one new launcher started: $(cat "$work/log")"
only_the_launcher || fail "the folder holds $(ls -A "$app")"
cmp -s "$program" "$work/next.update" || fail "the program at the old path is not the offered image"
[ "$(run "$program" --version)" = "QuillstoneLauncher $next" ] || fail "after the update the launcher says $(run "$program" --version)"

# The same server asked again by the updated launcher: nothing to take.
run "$program" --check-update >"$work/out" 2>"$work/err" || fail "the second --check-update failed: $(cat "$work/err")"
[ "$(cat "$work/out")" = "no update" ] || fail "the updated launcher was offered the update again: $(cat "$work/out")"
[ -s "$work/err" ] && fail "the second check complained: $(cat "$work/err")"
cmp -s "$program" "$work/next.update" && only_the_launcher || fail "the second check changed the folder: $(ls -A "$app")"
stop_server
echo ok
