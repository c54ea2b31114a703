#!/usr/bin/env bash
# The Debian packages installed the way a player's and an operator's machines meet them: into a
# clean Debian 12 root made from Debian's mirror with mmdebstrap, with apt. From the installed files
# the invoker's connection check answers true against the reference server, and the window starts
# on a virtual display and paints the start screen. The server package's unit passes
# `systemd-analyze verify` there (no systemd runs in the root), and its ExecStart, run as its
# User=, answers the installed invoker's `server_is_alive` and signs in a player added with the
# operator's command. Removing the packages leaves none of their files.
#
#   clean_root_install_test.sh BUILD_DIR SERVER [CACHE_DIR]
#
# SERVER is the reference server of the same build (its development key is the one the package
# sealed, and the one the installed server is given). The root, with both packages' dependencies
# (and systemd, for systemd-analyze) already in it, is kept in CACHE_DIR (default
# ${XDG_CACHE_HOME:-~/.cache}/quillstone-launcher/debian-roots) under a digest of the packages'
# Depends fields and the mirror lines, so only the first run (or one after the dependencies
# changed) downloads; each run works in an overlay on top of it and leaves it untouched. Needs
# root (or sudo) for the chroot.
set -u
build=$1
server=$2
cache=${3:-${XDG_CACHE_HOME:-$HOME/.cache}/quillstone-launcher/debian-roots}
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

sudo=""
if [ "$(id -u)" != 0 ]; then
  sudo -n true 2>/dev/null || fail "the clean-root install needs root or password-less sudo (chroot, mounts)"
  sudo="sudo -n"
fi

work=$(mktemp -d)
root=$work/root
pids=()
cleanup() {
  # Whatever still runs inside the root (the window's helper processes) goes first.
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && $sudo kill -9 "${proc#/proc/}" 2>/dev/null
  done
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  for mount in "$root/sys" "$root/dev" "$root/proc" "$root"; do
    mountpoint -q "$mount" && $sudo umount -R -l "$mount"
  done
  $sudo rm -rf "$work"
}
trap cleanup EXIT
in_root() { $sudo chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }

source "$here/lib.sh"
make_deb "$build" "$work/server-out" CPackServerConfig.cmake || fail "no server package"
server_deb=$deb
make_deb "$build" "$work/out" || fail "no package"

# The machine's own Debian mirror lines (the release, its updates and security), so that the root
# gets the same or newer libraries than the ones the package was linked against.
mirrors=()
for sources in /etc/apt/sources.list.d/*.sources; do
  [ -f "$sources" ] || continue
  while read -r uri suites; do
    for suite in $suites; do mirrors+=("deb $uri $suite main"); done
  done < <(awk '/^URIs:/ {u=$2} /^Suites:/ {$1=""; s=$0} /^$/ {if (u ~ /debian/) print u, s; u=""; s=""} END {if (u ~ /debian/) print u, s}' "$sources")
done
[ ${#mirrors[@]} -gt 0 ] || mirrors=("deb http://deb.debian.org/debian bookworm main")
# The dependencies of both packages as apt names them (the first of each group of alternatives),
# and systemd for systemd-analyze.
dependencies=$( { dpkg-deb -f "$deb" Depends; echo ,; dpkg-deb -f "$server_deb" Depends; echo ,systemd; } |
  tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/ //g' | grep . | sort -u | paste -sd,)
digest=$( { echo "$dependencies"; printf '%s\n' "${mirrors[@]}"; } | sha256sum | cut -c1-16)
base=$cache/bookworm-$digest
mkdir -p "$cache"
(
  flock 9
  if [ ! -d "$base/usr" ]; then
    echo "making the clean root $base (once): $dependencies"
    started=$SECONDS
    # A second try when the first fails: a download from the mirror can break off.
    made=false
    for _ in 1 2; do
      $sudo rm -rf "$base.tmp"
      if $sudo mmdebstrap --quiet --variant=apt --include="$dependencies" bookworm "$base.tmp" "${mirrors[@]}"; then
        made=true
        break
      fi
    done
    $made || { $sudo rm -rf "$base.tmp"; exit 1; }
    $sudo mv "$base.tmp" "$base"
    echo "clean root made in $((SECONDS - started)) s"
  fi
) 9>"$cache/.lock" || fail "mmdebstrap could not make the clean root"

mkdir -p "$root" "$work/upper" "$work/overlay-work"
if ! $sudo mount -t overlay overlay -o "lowerdir=$base,upperdir=$work/upper,workdir=$work/overlay-work" "$root" 2>/dev/null; then
  $sudo cp -a "$base/." "$root/"  # no overlay file system here: a copy
fi
$sudo mount -t proc proc "$root/proc"
$sudo mount --rbind /dev "$root/dev"
$sudo mount --rbind /sys "$root/sys"
$sudo cp "$deb" "$root/tmp/package.deb"
$sudo cp "$server_deb" "$root/tmp/server-package.deb"

# apt installs it. Every dependency is in the root already, and the root has no package lists
# (mmdebstrap clears them) and no sources here: a dependency missing from it fails the install
# instead of being downloaded.
in_root env DEBIAN_FRONTEND=noninteractive apt-get -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=/nonexistent \
  install -y /tmp/package.deb /tmp/server-package.deb >"$work/apt.log" 2>&1 ||
  fail "apt could not install the packages: $(cat "$work/apt.log")"
in_root dpkg-query -W -f='${Status} ${Version}\n' quillstone-launcher | grep -q '^install ok installed ' ||
  fail "the package is not installed"
in_root dpkg -L quillstone-launcher >"$work/files" || fail "dpkg -L"
in_root dpkg -L quillstone-launcher-server >"$work/server-files" || fail "dpkg -L quillstone-launcher-server"
for path in /usr/bin/quillstone-launcher /usr/bin/launcher-invoke; do
  grep -qxF "$path" "$work/files" || fail "$path is not the package's"
  [ -x "$root$path" ] || fail "$path was not installed"
done

# The invoker from the installed files against the reference server on the host's loopback (a
# chroot shares the network).
source "$here/../../scripts/lib/desktop_env.sh"
source "$here/../../scripts/lib/launcher_window.sh"
screen_probe=$build/tests/window/screen-probe
start_reference_server "$server" "$work" || fail "no reference server"
out=$(in_root /usr/bin/launcher-invoke server_is_alive 2>"$work/invoke.err") ||
  fail "installed launcher-invoke server_is_alive: $(cat "$work/invoke.err")"
[ "$out" = true ] || fail "installed launcher-invoke server_is_alive printed $out"

# The installed window on a virtual display of the host (Xvfb's abstract socket is reachable from
# the chroot, which shares the network namespace).
start_virtual_display "$work" || fail "no virtual display"
in_root mkdir -m 700 -p /tmp/runtime
in_root env DISPLAY="$DISPLAY" XDG_RUNTIME_DIR=/tmp/runtime /usr/bin/quillstone-launcher >"$work/window.log" 2>&1 &
pids+=($!)
wid=$(find_window '^Quillstone Launcher$' 30) || fail "the installed launcher opened no window: $(cat "$work/window.log")"
# The start screen's logo, or the sign-in form it moves on to once the server answered: either
# is the interface painted by the installed program.
painted() { start_logo_shown || signin_form_shown; }
wait_for 30 painted || fail "the installed window painted no start screen: $(cat "$work/window.log")"
echo "the installed window painted its start screen"
kill "${pids[-1]}" 2>/dev/null

# The server package: its unit verifies, and its ExecStart run as its User= serves the installed
# invoker on the launchers' port, once the reference server has left it.
unit=/lib/systemd/system/quillstone-launcher-server.service
in_root systemd-analyze verify --man=no "$unit" >"$work/verify.log" 2>&1 || fail "systemd-analyze verify: $(cat "$work/verify.log")"
[ -s "$work/verify.log" ] && fail "systemd-analyze verify warned: $(cat "$work/verify.log")"
exec_start=$(sed -n 's/^ExecStart=//p' "$root$unit")
user=$(sed -n 's/^User=//p' "$root$unit")
[ -n "$exec_start" ] && [ -n "$user" ] || fail "the unit names no ExecStart or User"
in_root getent passwd "$user" >/dev/null || fail "the package made no user $user"
for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
pids=()
$sudo install -m 0640 -g "$(in_root getent group "$user" | cut -d: -f3)" "$build/generated/dev_server_private.pem" \
  "$root/etc/quillstone-launcher-server/server_private.pem" || fail "no development key for the installed server"
# shellcheck disable=SC2086  # ExecStart is a command line, split as systemd splits this one
in_root runuser -u "$user" -- $exec_start >"$work/service.out" 2>"$work/service.err" &
pids+=($!)
for _ in $(seq 100); do grep -q '^listening on ' "$work/service.out" && break; sleep 0.1; done
grep -q '^listening on ' "$work/service.out" || fail "the installed server did not start: $(cat "$work/service.err")"
out=$(in_root /usr/bin/launcher-invoke server_is_alive 2>"$work/invoke.err") ||
  fail "installed launcher-invoke against the installed server: $(cat "$work/invoke.err")"
[ "$out" = true ] || fail "installed launcher-invoke server_is_alive against the installed server printed $out"
printf 'operator-pass\n' | in_root runuser -u "$user" -- /usr/bin/launcher-server players add --lib-access yes operator >/dev/null ||
  fail "players add as $user"
in_root /usr/bin/launcher-invoke try_authorize '{"username":"operator","password":"operator-pass"}' | grep -q '"lib_access":true' ||
  fail "the added player cannot sign in"
[ "$(in_root stat -c '%U %a' /var/lib/quillstone-launcher-server/launcher.sqlite)" = "$user 600" ] ||
  fail "the database is not the service user's alone: $(in_root stat -c '%U %a' /var/lib/quillstone-launcher-server/launcher.sqlite)"
# SIGTERM to the server itself (runuser between it and us would end first): it stops cleanly.
for proc in /proc/[0-9]*; do
  [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && [ "$(cat "$proc/comm" 2>/dev/null)" = launcher-server ] &&
    $sudo kill -TERM "${proc#/proc/}"
done
wait "${pids[-1]}"
grep -q '^launcher-server: stopped$' "$work/service.err" || fail "the installed server did not stop cleanly on SIGTERM: $(cat "$work/service.err")"
echo "the installed server ran as $user and answered the installed invoker"

# Removing the packages leaves none of their files (directories shared with others stay).
for proc in /proc/[0-9]*; do
  [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && $sudo kill -9 "${proc#/proc/}" 2>/dev/null
done
in_root env DEBIAN_FRONTEND=noninteractive apt-get -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=/nonexistent \
  remove -y quillstone-launcher quillstone-launcher-server >"$work/remove.log" 2>&1 ||
  fail "apt could not remove the packages: $(cat "$work/remove.log")"
left=()
while read -r path; do
  # Directories stay, also those the system links elsewhere (/lib → usr/lib).
  [ -d "$root$path" ] && continue
  [ -e "$root$path" ] || [ -L "$root$path" ] && left+=("$path")
done < <(cat "$work/files"; grep -v '^/etc/' "$work/server-files")
[ ${#left[@]} = 0 ] || fail "left after removal: ${left[*]}"
[ -e "$root/usr/share/doc/quillstone-launcher" ] && fail "its documentation folder stayed"
in_root dpkg-query -W -f='${Status}\n' quillstone-launcher 2>/dev/null | grep -q 'installed$' && fail "still installed"
echo "installed, checked and removed in a clean Debian root in $SECONDS s"
