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
  # lld links the Windows programs in a fraction of GNU ld's time, llvm-ar archives them in a
  # fraction of GNU ar's (cmake/toolchains/)
  lld llvm
  # the tests run under Wine; Wine's bcrypt needs gnutls, which Wine only recommends
  wine wine64 libgnutls30
  # GoogleTest's sources, cross-built with the tests
  googletest
  # host side of the build: the same tools as the Linux build (seal-config, embed-ui, ...)
  g++ cmake ninja-build pkg-config libssl-dev openssl nlohmann-json3-dev libbrotli-dev
  # unpacks the Brotli source package
  dpkg-dev
  # the launcher's icon, made from the logo at build time (cmake/AppIcons.cmake)
  librsvg2-bin icoutils
  # the stand-in runtime's window test runs on a virtual display
  xvfb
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
  if [ -n "$sudo" ] && ! command -v sudo >/dev/null; then
    echo "install-windows-deps: missing ${missing[*]}; run as root, or install sudo" >&2
    exit 1
  fi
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

# The Debian archive and suite of the machine's own sources, in either form: deb822 stanzas
# (*.sources: Types, URIs, Suites, Signed-By, Enabled) and one-line entries ("deb [options] URI
# SUITE COMPONENTS..." in sources.list and *.list). Disc entries (cdrom:) and the security and
# update suites are passed over: the source package comes from the release suite.
# Prints "URI SUITE KEYRING" (KEYRING empty when the entry names none).
debian_archive() {
  local files=()
  [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do [ -f "$f" ] && files+=("$f"); done
  [ ${#files[@]} -gt 0 ] || return 0
  awk '
    function usable(uri, suite) { return uri !~ /^cdrom:/ && suite !~ /-(security|updates|backports|proposed-updates)$/ && suite !~ /\// }
    function emit(uri, suite, key) { if (!done && usable(uri, suite)) { print uri, suite, key; done = 1 } }
    function end_stanza() {
      if (deb822 && types ~ /(^|[ \t])deb(-src)?([ \t]|$)/ && enabled != "no") emit(uris, suites, signed)
      types = ""; uris = ""; suites = ""; signed = ""; enabled = ""
    }
    FNR == 1 { if (deb822) end_stanza(); deb822 = (FILENAME ~ /\.sources$/) }
    deb822 {
      if ($0 ~ /^[ \t]*$/) { end_stanza(); next }
      if ($0 ~ /^[ \t]*#/) next
      key = tolower($1)
      if (key == "types:") { $1 = ""; types = $0 }
      else if (key == "uris:") uris = $2
      else if (key == "suites:") suites = $2
      else if (key == "signed-by:" && $2 ~ /^\//) signed = $2
      else if (key == "enabled:") enabled = tolower($2)
      next
    }
    $1 == "deb" || $1 == "deb-src" {
      line = $0; key = ""
      sub(/^[ \t]*deb(-src)?[ \t]+/, "", line)
      if (line ~ /^\[/) {
        options = substr(line, 2, index(line, "]") - 2)
        line = substr(line, index(line, "]") + 1)
        n = split(options, parts, /[ \t]+/)
        for (i = 1; i <= n; i++) if (parts[i] ~ /^signed-by=/) { key = parts[i]; sub(/^signed-by=/, "", key) }
      }
      split(line, fields, /[ \t]+/)
      if (fields[1] == "") { fields[1] = fields[2]; fields[2] = fields[3] }
      emit(fields[1], fields[2], key)
    }
    END { if (deb822) end_stanza() }
  ' "${files[@]}"
}

read -r uri suite keyring < <(debian_archive) || true
if [ -z "${uri:-}" ] || [ -z "${suite:-}" ]; then
  echo "install-windows-deps: no Debian archive found in the apt sources" >&2
  exit 1
fi
[ -n "${keyring:-}" ] && [ -r "$keyring" ] || keyring=/usr/share/keyrings/debian-archive-keyring.gpg

mkdir -p "$work/lists/partial" "$work/etc/sources.list.d" "$work/etc/preferences.d" "$work/get"
echo "deb-src [signed-by=$keyring] $uri $suite main" > "$work/etc/sources.list"
# Everything apt writes goes to the private folder, so this part also runs as a user without root.
mkdir -p "$work/cache/archives/partial"
apt_options=(
  -o "Dir::Etc::SourceList=$work/etc/sources.list"
  -o "Dir::Etc::SourceParts=$work/etc/sources.list.d"
  -o "Dir::State::Lists=$work/lists"
  -o "Dir::Cache=$work/cache"
  -o "APT::Sandbox::User=$(id -un)"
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
