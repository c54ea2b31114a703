#!/usr/bin/env bash
# Installs what the Windows cross build and its test run under Wine need on Debian 12, skipping
# what is already there, and fetches the Brotli sources that the Windows build compiles its
# decoder from (Debian ships no MinGW build of the library). Safe to run again at any time.
#
#   scripts/install-windows-deps.sh [FOLDER]
#
# FOLDER receives the Brotli sources (default: build/windows-deps in the repository); the
# windows preset looks there (cache variable QUILL_WINDOWS_DEPS_DIR). Never committed.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps_dir="${1:-$repo/build/windows-deps}"

packages=(
  # the posix-thread MinGW-w64 compilers (the win32 variant has no std::thread) and windres
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  # lld links the Windows programs in a fraction of GNU ld's time (cmake/toolchains/)
  lld
  # the tests run under Wine; Wine's bcrypt needs gnutls, which Wine only recommends
  wine wine64 libgnutls30
  # GoogleTest's sources, cross-built with the tests
  googletest
  # host side of the build: the same tools as the Linux build (seal-config, embed-ui, ...)
  g++ cmake ninja-build pkg-config libssl-dev openssl nlohmann-json3-dev libbrotli-dev
  # unpacks the Brotli source package
  dpkg-dev
  # the installer and its Authenticode signatures
  nsis osslsigncode
)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
  # With the recommended packages: Wine's own libraries need some of them (gnutls for CNG among
  # others), and this is the set the Windows tests were run with.
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing[@]}" >/dev/null
fi

# Brotli's decoder: Debian's own source package, fetched through a private apt configuration (a
# deb-src line for the same archive as the machine's own sources, with its own lists folder) so
# that the system's apt setup stays as it is.
brotli_dir="$deps_dir/brotli"
if [ -f "$brotli_dir/c/include/brotli/decode.h" ]; then
  exit 0
fi
mkdir -p "$deps_dir"
work="$(mktemp -d "$deps_dir/.fetch.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The archive and suite of the machine's own Debian sources (deb822 or one-line form).
uri="" suite=""
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  uri="$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)"
  suite="$(awk '/^Suites:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)"
fi
if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
  read -r uri suite < <(awk '$1 == "deb" && $0 !~ /security/ {print $2, $3; exit}' /etc/apt/sources.list)
fi
if [ -z "$uri" ] || [ -z "$suite" ]; then
  echo "install-windows-deps: no Debian archive found in the apt sources" >&2
  exit 1
fi

mkdir -p "$work/lists/partial" "$work/etc/sources.list.d" "$work/etc/preferences.d" "$work/get"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite main" > "$work/etc/sources.list"
apt_options=(
  -o "Dir::Etc::SourceList=$work/etc/sources.list"
  -o "Dir::Etc::SourceParts=$work/etc/sources.list.d"
  -o "Dir::State::Lists=$work/lists"
  -o "APT::Sandbox::User=root"
)
apt-get "${apt_options[@]}" update -qq
(cd "$work/get" && apt-get "${apt_options[@]}" source -qq brotli >/dev/null)
src="$(find "$work/get" -maxdepth 1 -mindepth 1 -type d -name 'brotli-*' | head -n 1)"
if [ -z "$src" ] || [ ! -f "$src/c/include/brotli/decode.h" ]; then
  echo "install-windows-deps: the Brotli source package did not unpack as expected" >&2
  exit 1
fi
rm -rf "$brotli_dir"
mv "$src" "$brotli_dir"
echo "Brotli sources in $brotli_dir"
