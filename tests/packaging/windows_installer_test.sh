#!/usr/bin/env bash
# The Windows installer under Wine, as a player's machine meets it: every program signed (the
# installer, the launcher, the invoker, the uninstaller; osslsigncode verify against the build's
# certificate) and carrying the project's version, an install into another folder than Program
# Files refused, a silent install that does not stop at the WebView2 runtime's absence (Wine has
# none), the files, the Start-menu shortcut and the entry in the list of installed programs, the
# installed invoker's version and its connection check against the reference server, then the
# silent uninstall as the system runs it (QuietUninstallString), which leaves nothing of the
# program and keeps the player's store.
#
#   windows_installer_test.sh WINE_RUN PREFIX SETUP_EXE VERSION PUBLISHER CERTIFICATE HOST_BUILD SERVER_KEY
#
# CERTIFICATE is the throw-away test certificate the build signed with (empty when the build was
# given an operator's certificate: the signatures are then checked against the system's roots).
# HOST_BUILD is a Linux build with launcher-server; it listens on the development port, which the
# installed invoker sealed.
set -u
wine_run=$1
prefix=$2
setup=$3
version=$4
publisher=$5
certificate=$6
host=$7
server_key=$8
fail() { echo "FAIL: $*" >&2; exit 1; }
export LC_ALL=C.UTF-8
server=$host/server/launcher-server
[ -x "$server" ] || fail "$server is missing: build the Linux programs first (cmake --preset dev && cmake --build --preset dev)"
[ -f "$setup" ] || fail "no installer at $setup"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
wine() { "$wine_run" "$prefix" "$@"; }
program_files="$prefix/drive_c/Program Files/Quillstone Launcher"
shortcut="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quillstone Launcher.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\QuillstoneLauncher'

verify() {
  local ca=()
  [ -z "$certificate" ] || ca=(-CAfile "$certificate")
  osslsigncode verify "${ca[@]}" -in "$1" >"$work/verify.log" 2>&1 || fail "the signature of $(basename "$1"): $(cat "$work/verify.log")"
  grep -q '^Signature verification: ok' "$work/verify.log" || fail "$(basename "$1") verified without an ok: $(cat "$work/verify.log")"
}
verify "$setup"

# A leftover of an earlier, failed run goes first.
[ -e "$program_files/uninstall.exe" ] && wine "C:\\Program Files\\Quillstone Launcher\\uninstall.exe" /S >/dev/null 2>&1
rm -rf "$program_files"

# Only Program Files: another folder named on the command line is refused before anything is
# written, there or anywhere (a folder the player's programs can write would let them replace the
# elevated launcher).
elsewhere="$prefix/drive_c/Games/Quillstone"
rm -rf "$elsewhere"
timeout 120 "$wine_run" "$prefix" "$setup" /S '/D=C:\Games\Quillstone' >"$work/elsewhere.log" 2>&1 &&
  fail "an install into C:\Games\Quillstone was not refused"
[ ! -e "$elsewhere" ] && [ ! -e "$program_files" ] && ! wine reg query "$key" >/dev/null 2>&1 ||
  fail "the refused install left something: $(ls -la "$elsewhere" "$program_files" 2>&1)"

# Silent: no page, no question, also not the one about the missing WebView2 runtime.
timeout 120 "$wine_run" "$prefix" "$setup" /S >"$work/setup.log" 2>&1 || fail "the silent install failed: $(cat "$work/setup.log")"
for file in QuillstoneLauncher.exe launcher-invoke.exe uninstall.exe; do
  [ -f "$program_files/$file" ] || fail "$file was not installed: $(ls -la "$program_files" 2>&1)"
  verify "$program_files/$file"
done
# The programs' version resource names the project's version (UTF-16 strings of the resource).
for file in QuillstoneLauncher.exe launcher-invoke.exe; do
  for name in FileVersion ProductVersion; do
    [ "$(strings -el "$program_files/$file" | grep -A1 -x "$name" | sed -n 2p)" = "$version" ] ||
      fail "$file: $name is not $version"
  done
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut for all users"

wine reg query "$key" >"$work/key" 2>&1 || fail "no entry in the list of installed programs: $(cat "$work/key")"
tr -d '\r' <"$work/key" >"$work/key.txt"
value() { sed -n "s/^ *$1 *\(REG_[A-Z_]*\) *\(.*\)\$/\1 \2/p" "$work/key.txt"; }
expect_value() {  # NAME TYPE DATA
  [ "$(value "$1")" = "$2 $3" ] || fail "$1 is '$(value "$1")', not '$2 $3': $(cat "$work/key.txt")"
}
install_dir='C:\Program Files\Quillstone Launcher'
expect_value DisplayName REG_SZ "Quillstone Launcher"
expect_value DisplayVersion REG_SZ "$version"
expect_value Publisher REG_SZ "$publisher"
expect_value DisplayIcon REG_SZ "$install_dir\\QuillstoneLauncher.exe,0"
expect_value InstallLocation REG_SZ "$install_dir"
expect_value UninstallString REG_SZ "\"$install_dir\\uninstall.exe\""
expect_value QuietUninstallString REG_SZ "\"$install_dir\\uninstall.exe\" /S"
expect_value NoModify REG_DWORD 0x1
expect_value NoRepair REG_DWORD 0x1
size=$(value EstimatedSize | sed -n 's/^REG_DWORD 0x\([0-9a-f]*\)$/\1/p')
[ -n "$size" ] || fail "no EstimatedSize: $(cat "$work/key.txt")"
installed_kib=$(du -sk --apparent-size "$program_files" | cut -f1)
# What the installer counted in KiB, against the folder (within a few KiB of rounding per file).
[ $((16#$size)) -ge $((installed_kib - 16)) ] && [ $((16#$size)) -le $((installed_kib + 16)) ] ||
  fail "EstimatedSize $((16#$size)) KiB for a folder of $installed_kib KiB"

# The installed invoker: its version, then the connection check against the reference server.
invoke() { "$wine_run" "$prefix" "C:\\Program Files\\Quillstone Launcher\\launcher-invoke.exe" "$@"; }
[ "$(invoke --version | tr -d '\r')" = "launcher-invoke $version" ] || fail "the installed invoker's version: $(invoke --version)"
"$server" --key "$server_key" >"$work/server.out" 2>"$work/server.err" &
pids+=($!)
for _ in $(seq 200); do grep -q '^listening on ' "$work/server.out" && break; sleep 0.05; done
grep -q '^listening on ' "$work/server.out" || fail "the reference server did not start: $(cat "$work/server.err")"
[ "$(invoke server_is_alive)" = true ] || fail "the installed invoker's server_is_alive: $(invoke server_is_alive 2>&1)"

# The player's store, made by the installed invoker in the Wine user's roaming application data.
[ "$(invoke set_manager_value '{"name":"accounts","value":[]}')" = null ] || fail "set_manager_value"
store=$(find "$prefix/drive_c/users" -path '*/AppData/Roaming/QuillstoneLauncher/source.json' | head -1)
[ -n "$store" ] || fail "the store was not made"

# The quiet uninstall the system would run: the uninstaller copies itself away and works from there,
# so the folder goes only after this returns.
quiet=$(value QuietUninstallString | sed 's/^REG_SZ //')
[ "$quiet" = "\"$install_dir\\uninstall.exe\" /S" ] || fail "QuietUninstallString $quiet"
timeout 120 "$wine_run" "$prefix" "$install_dir\\uninstall.exe" /S >"$work/uninstall.log" 2>&1 ||
  fail "the silent uninstall failed: $(cat "$work/uninstall.log")"
gone() { [ ! -e "$program_files" ] && [ ! -e "$shortcut" ] && ! wine reg query "$key" >/dev/null 2>&1; }
for _ in $(seq 600); do gone && break; sleep 0.1; done
gone || fail "left after the uninstall: $(ls -la "$program_files" 2>&1; ls "$shortcut" 2>&1; wine reg query "$key" 2>&1 | head -3)"
[ -f "$store" ] || fail "the silent uninstall removed the player's store"
rm -rf "$(dirname "$store")"
echo "installer $(basename "$setup"): $(stat -c %s "$setup") bytes; installed, checked and removed"
