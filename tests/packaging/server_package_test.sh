#!/usr/bin/env bash
# The launcher server's Debian package as the build makes it (cmake/ServerPackaging.cmake): its
# metadata, the files it installs with their modes (the program stripped, the unit, the sample
# configuration as a conffile, the guide, copyright, changelog, manual page), its maintainer script,
# and lintian without an error (its warnings and notes printed).
#
#   server_package_test.sh BUILD_DIR VERSION
set -u
build=$1
version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/lib.sh"

make_deb "$build" "$work/out" CPackServerConfig.cmake || fail "no package"
[ "$(basename "$deb")" = "quillstone-launcher-server_${version}_amd64.deb" ] || fail "package file named $(basename "$deb")"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillstone-launcher-server ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
depends=$(field Depends)
for library in adduser procps libc6 libstdc++6 libssl3 libsqlite3-0 libpq5 libtomlplusplus3; do
  echo "$depends" | grep -Eq "(^|, )${library//+/\\+}( |,|$)" || fail "Depends lacks $library: $depends"
done

dpkg-deb -c "$deb" | awk '{print $1, $6}' >"$work/contents"
expect_entry() { grep -qxF -- "$1 ./$2" "$work/contents" || fail "no $1 ./$2 in the package: $(cat "$work/contents")"; }
expect_entry -rwxr-xr-x usr/bin/launcher-server
expect_entry -rw-r--r-- lib/systemd/system/quillstone-launcher-server.service
expect_entry -rw-r--r-- etc/quillstone-launcher-server/server.toml
expect_entry -rw-r--r-- usr/share/doc/quillstone-launcher-server/copyright
expect_entry -rw-r--r-- usr/share/doc/quillstone-launcher-server/changelog.gz
expect_entry -rw-r--r-- usr/share/doc/quillstone-launcher-server/operating-the-server.md
expect_entry -rw-r--r-- usr/share/man/man8/launcher-server.8.gz
grep -v '^d' "$work/contents" | grep -Ev ' \./(usr/bin/launcher-server|lib/systemd/system/|etc/quillstone-launcher-server/|usr/share/(doc/quillstone-launcher-server|man/man8)/)' &&
  fail "unexpected files in the package"
grep '^d' "$work/contents" | grep -v '^drwxr-xr-x ' && fail "a directory that is not 0755"
dpkg-deb --ctrl-tarfile "$deb" | tar -x -O ./conffiles | grep -qx /etc/quillstone-launcher-server/server.toml ||
  fail "the configuration is not a conffile"

dpkg-deb -x "$deb" "$work/root"
file "$work/root/usr/bin/launcher-server" | grep -q ', stripped' || fail "launcher-server is not stripped"
zcat "$work/root/usr/share/doc/quillstone-launcher-server/changelog.gz" | head -1 |
  grep -q "^quillstone-launcher-server ($version) " || fail "the changelog does not start with version $version"
# The sample configuration is one the packaged server reads (with the data it names left aside).
"$work/root/usr/bin/launcher-server" players list --config "$work/root/etc/quillstone-launcher-server/server.toml" \
  --state "$work/state" >"$work/list" 2>&1 || fail "the sample configuration does not read: $(cat "$work/list")"

lintian --fail-on error --display-info "$deb" >"$work/lintian" 2>&1
status=$?
cat "$work/lintian"
[ "$status" = 0 ] || fail "lintian found errors"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
