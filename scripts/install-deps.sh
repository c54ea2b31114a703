#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, skipping what is already there.
# Safe to run again at any time.
set -euo pipefail

packages=(
  # build; the compiler cache and the faster linker (a build without them works, only slower)
  g++ cmake ninja-build pkg-config git ccache mold
  # libraries of the native side
  libssl-dev openssl nlohmann-json3-dev libbrotli-dev
  # the desktop shell; the interface's fonts cut to its characters and packed as WOFF2 at build time
  libgtk-3-dev libwebkit2gtk-4.1-dev python3-fonttools python3-brotli
  # tests, benchmarks, fuzzing; the sanitizer build and the fuzz targets compile with clang 16, whose
  # sanitizer runtime names the lines of a report through llvm-16's symbolizer
  libgtest-dev libgmock-dev libbenchmark-dev clang-16 libclang-rt-16-dev llvm-16
  # the interface end to end (tests/e2e drives Debian's browser, never a downloaded one)
  chromium
  # the real window under a virtual display, looked at and driven
  xvfb openbox xdotool x11-utils imagemagick
  # the Debian package: the icon rendered from the logo, the package's checks, a clean Debian root
  # to install it into (made from Debian's mirror)
  librsvg2-bin lintian desktop-file-utils appstream mmdebstrap dpkg-dev file
  # the launcher server: its databases (SQLite embedded, PostgreSQL's client library), its
  # configuration file's parser; the tests' own PostgreSQL and HAProxy; systemd-analyze checks its unit
  libsqlite3-dev libpq-dev libtomlplusplus-dev postgresql-15 postgresql-common haproxy systemd
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ! command -v node >/dev/null 2>&1; then missing+=(nodejs npm); fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# Another install may hold dpkg's lock (two test commands starting together): wait for it.
$sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
