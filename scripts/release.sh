#!/usr/bin/env bash
# The operator's release: both systems built in the release configuration from the operator's
# settings folder, written to one output folder:
#
#   quillstone-launcher_VERSION_amd64.deb            the Debian package
#   quillstone-launcher-server_VERSION_amd64.deb     the launcher server's Debian package
#   QuillstoneLauncher-VERSION-setup.exe             the Windows installer (Authenticode-signed)
#   quillstone-launcher-VERSION-linux.update         the signed update image for Linux launchers
#   QuillstoneLauncher-VERSION-windows.update        the signed update image for Windows launchers
#   SHA256SUMS                                       the SHA-256 of every file above
#
# Usage:
#   scripts/release.sh --settings DIR --update-key PRIVATE.pem
#                      [--code-signing CERT.p12 --code-signing-password FILE] [--out DIR]
#   scripts/release.sh --test-release [--settings DIR] [--out DIR]
#
# DIR is the settings folder the build seals (laid out like config/, with the server's public key
# server_public_key.der and the update-signing public key update_signing_key.der). PRIVATE.pem is
# the private half of update_signing_key.der. CERT.p12 and the file holding its password sign the
# Windows programs; QUILL_TIMESTAMP_URL adds a time stamp.
#
# Development keys never ship: without --test-release the script refuses the development settings
# (config/ or its store constant), a settings folder without its own keys, and a release without a
# code-signing certificate. --test-release (for trying the command, and for the tests) takes the
# development settings, generates throw-away keys and a throw-away certificate (their private
# halves in OUT/test-release-keys/, never in a settings folder) and says so. It refuses real signing
# keys (--update-key, --code-signing): a test release must never carry an operator's signature. Its
# files are named with TEST-RELEASE- in front (TEST-RELEASE-quillstone-launcher_VERSION_amd64.deb,
# ..., TEST-RELEASE-SHA256SUMS), so that none passes for a release.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

settings="" update_key="" p12="" p12_password="" out="$repo/release" test_release=false
while [ $# -gt 0 ]; do
  case "$1" in
    --settings) settings=$2; shift 2 ;;
    --update-key) update_key=$2; shift 2 ;;
    --code-signing) p12=$2; shift 2 ;;
    --code-signing-password) p12_password=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --test-release) test_release=true; shift ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "release: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
refuse() { echo "release: $*" >&2; exit 1; }
absolute() { realpath -m -- "$1"; }
# Paths as the caller gave them, relative to the caller's folder.
for name in settings update_key p12 p12_password out; do
  [ -z "${!name}" ] || printf -v "$name" '%s' "$(absolute "${!name}")"
done
cd "$repo"

$test_release || [ -n "$settings" ] || refuse "--settings DIR is required (or --test-release for a test with the development settings)"
[ -n "$settings" ] || settings="$repo/config"
settings=$(absolute "$settings")
[ -d "$settings" ] || refuse "no settings folder $settings"
for file in app.json protocol.json build.json hidden.json; do
  [ -f "$settings/$file" ] || refuse "$settings has no $file"
done
[ -z "$p12" ] || [ -n "$p12_password" ] || refuse "--code-signing needs --code-signing-password FILE"
if $test_release && [ -n "$update_key$p12$p12_password" ]; then
  refuse "a test release signs with throw-away keys only: drop --update-key and --code-signing (or drop --test-release)"
fi

# What marks development keys and settings.
development_store_constant=$(sed -n 's/.*"store_constant": *"\([^"]*\)".*/\1/p' "$repo/config/build.json")
store_constant=$(sed -n 's/.*"store_constant": *"\([^"]*\)".*/\1/p' "$settings/build.json")
problems=()
[ "$settings" = "$(absolute "$repo/config")" ] && problems+=("the settings folder is the development one (config/)")
[ "$store_constant" = "$development_store_constant" ] && problems+=("build.json holds the development store constant")
[ -f "$settings/server_public_key.der" ] || problems+=("the settings folder has no server_public_key.der (the build would make a development key)")
[ -f "$settings/update_signing_key.der" ] || problems+=("the settings folder has no update_signing_key.der (the build would make a development key)")
[ -n "$update_key" ] || problems+=("no --update-key")
[ -n "$p12" ] || problems+=("no --code-signing certificate (a throw-away one would sign)")
if ! $test_release && [ ${#problems[@]} -gt 0 ]; then
  printf 'release: refused, this would ship development keys or settings:\n' >&2
  printf '  - %s\n' "${problems[@]}" >&2
  printf 'Pass your own settings and keys, or --test-release for a release that is only a test.\n' >&2
  exit 1
fi
# The launchers accept only images signed with the key whose public half they carry.
check_update_key() {
  local public
  public=$(mktemp)
  if ! openssl pkey -in "$update_key" -pubout -outform DER -out "$public" 2>/dev/null; then
    rm -f "$public"
    refuse "$update_key is not a private key"
  fi
  cmp -s "$public" "$settings/update_signing_key.der" || {
    rm -f "$public"
    refuse "the update-signing key is not the private half of $settings/update_signing_key.der"
  }
  rm -f "$public"
}
$test_release || check_update_key

mkdir -p "$out"
out=$(absolute "$out")
rm -f "$out"/*.deb "$out"/*-setup.exe "$out"/*.update "$out"/*SHA256SUMS
# What marks a test release's files.
mark=""
$test_release && mark="TEST-RELEASE-"
work="$repo/build/release-work"
rm -rf "$work"
mkdir -p "$work"

if $test_release; then
  echo "release: A TEST RELEASE. Not for players: ${problems[*]:-nothing missing}" >&2
  # The settings with throw-away keys for whatever the folder lacks; the private halves go to
  # OUT/test-release-keys (the reference server's --key takes server_private.pem).
  keys="$out/test-release-keys"
  rm -rf "$keys"
  mkdir -m 700 -p "$keys"
  cp -r "$settings" "$work/settings"
  settings="$work/settings"
  if [ ! -f "$settings/server_public_key.der" ]; then
    openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$keys/server_private.pem" 2>/dev/null
    openssl pkey -in "$keys/server_private.pem" -pubout -outform DER -out "$settings/server_public_key.der"
  fi
  if [ -z "$update_key" ]; then
    openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$keys/update_signing_private.pem" 2>/dev/null
    openssl pkey -in "$keys/update_signing_private.pem" -pubout -outform DER -out "$settings/update_signing_key.der"
    update_key="$keys/update_signing_private.pem"
  fi
fi
update_key=$(absolute "$update_key")
check_update_key

scripts/install-deps.sh
scripts/install-windows-deps.sh

# The dates inside the packages (changelog, AppStream release) are the last commit's.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$repo" log -1 --format=%ct 2>/dev/null || date +%s)}"

# Linux, release configuration with Debian's hardening flags.
linux="$repo/build/release-linux"
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS) -Wl,-z,now" \
  cmake --preset release -B "$linux" -DQUILL_SETTINGS_DIR="$settings" -DQUILL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$linux" -j "$(nproc)"
(umask 022 && cpack --config "$linux/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log") || { cat "$work/cpack.log" >&2; exit 1; }
version=$(dpkg-deb -f "$work"/deb/*.deb Version)
for deb in "$work"/deb/*.deb; do cp "$deb" "$out/$mark$(basename "$deb")"; done
(umask 022 && cpack --config "$linux/CPackServerConfig.cmake" -B "$work/server-deb" >"$work/cpack-server.log") ||
  { cat "$work/cpack-server.log" >&2; exit 1; }
for deb in "$work"/server-deb/*.deb; do cp "$deb" "$out/$mark$(basename "$deb")"; done

# Windows, release configuration; the build-time tools from the Linux release build.
windows="$repo/build/release-windows"
signing=()
[ -z "$p12" ] || signing=(-DQUILL_CODE_SIGNING_PKCS12="$(absolute "$p12")" -DQUILL_CODE_SIGNING_PASSWORD_FILE="$(absolute "$p12_password")")
cmake --preset windows -B "$windows" -DCMAKE_BUILD_TYPE=Release -DQUILL_BUILD_TESTS=OFF -DQUILL_BUILD_BENCHMARKS=OFF \
  -DQUILL_SETTINGS_DIR="$settings" -DQUILL_HOST_TOOLS_BUILD="$linux" \
  -DQUILL_CODE_SIGNING_PKCS12= -DQUILL_CODE_SIGNING_PASSWORD_FILE= "${signing[@]}" >/dev/null
cmake --build "$windows" -j "$(nproc)" --target quill_windows_installer
cp "$windows/installer/QuillstoneLauncher-$version-setup.exe" "$out/${mark}QuillstoneLauncher-$version-setup.exe"

# The update images: the programs as shipped (stripped; on Windows also Authenticode-signed),
# with the version and the signature the launchers check (a launcher takes only a newer one).
# (scripts/make-update-image.sh, which the update test uses too.)
scripts/make-update-image.sh --strip "$linux/tools/sign-launcher-image" "$update_key" "$version" linux-x86_64 \
  "$linux/QuillstoneLauncher" "$out/${mark}quillstone-launcher-$version-linux.update"
scripts/make-update-image.sh "$linux/tools/sign-launcher-image" "$update_key" "$version" windows-x86_64 \
  "$windows/installer/files/QuillstoneLauncher.exe" "$out/${mark}QuillstoneLauncher-$version-windows.update"

(cd "$out" && sha256sum -- *.deb *-setup.exe *.update >"${mark}SHA256SUMS")
echo "release $version in $out:"
(cd "$out" && ls -l -- *.deb *-setup.exe *.update "${mark}SHA256SUMS")
$test_release && echo "(a test release: throw-away keys in $out/test-release-keys; never give it to players)"
exit 0
