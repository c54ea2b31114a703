#!/usr/bin/env bash
# The Debian package as the build makes it (cmake/Packaging.cmake): its metadata (name, the
# project's version, dependencies worked out from the linked libraries), the files it installs
# (stripped programs, desktop entry, hicolor icons, AppStream metainfo, copyright, changelog, manual
# pages), lintian without an error (warnings are printed; the ones left are justified in
# docs/packaging.md), desktop-file-validate and appstreamcli validate --no-net.
#
#   debian_package_test.sh BUILD_DIR VERSION APP_ID
set -u
build=$1
version=$2
app_id=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/lib.sh"

make_deb "$build" "$work/out" || fail "no package"
[ "$(basename "$deb")" = "quillstone-launcher_${version}_amd64.deb" ] || fail "package file named $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillstone-launcher ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not the project's $version"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
# From dpkg-shlibdeps: the libraries the programs link, each with its minimum version.
for library in libc6 libstdc++6 libssl3 libbrotli1 libgtk-3-0 libwebkit2gtk-4.1-0; do
  echo "$depends" | grep -Eq "(^|, )${library//+/\\+} \(>= [^)]+\)" || fail "Depends lacks $library: $depends"
done

dpkg-deb -c "$deb" | awk '{print $1, $6}' >"$work/contents"
expect_entry() {  # MODE PATH
  grep -qxF -- "$1 ./$2" "$work/contents" || fail "no $1 ./$2 in the package: $(cat "$work/contents")"
}
expect_entry -rwxr-xr-x usr/bin/quillstone-launcher
expect_entry -rwxr-xr-x usr/bin/launcher-invoke
expect_entry -rw-r--r-- "usr/share/applications/$app_id.desktop"
expect_entry -rw-r--r-- "usr/share/metainfo/$app_id.metainfo.xml"
for size in 48 128 256 512; do
  expect_entry -rw-r--r-- "usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
done
expect_entry -rw-r--r-- "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
expect_entry -rw-r--r-- usr/share/doc/quillstone-launcher/copyright
expect_entry -rw-r--r-- usr/share/doc/quillstone-launcher/changelog.gz
expect_entry -rw-r--r-- usr/share/man/man1/quillstone-launcher.1.gz
expect_entry -rw-r--r-- usr/share/man/man1/launcher-invoke.1.gz
grep -v '^d' "$work/contents" | grep -Ev ' \./usr/(bin|share/(applications|metainfo|icons/hicolor|doc/quillstone-launcher|man/man1))/' &&
  fail "unexpected files in the package"
grep '^d' "$work/contents" | grep -v '^drwxr-xr-x ' && fail "a directory that is not 0755"

dpkg-deb -x "$deb" "$work/root"
for program in quillstone-launcher launcher-invoke; do
  file "$work/root/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped: $(file "$work/root/usr/bin/$program")"
done
"$work/root/usr/bin/launcher-invoke" --version | grep -qxF "launcher-invoke $version" || fail "the packaged invoker's version"
for size in 48 128 256 512; do
  identify -format '%w %h %m\n' "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png" | grep -qx "$size $size PNG" ||
    fail "the ${size}x${size} icon is $(identify "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")"
done
zcat "$work/root/usr/share/doc/quillstone-launcher/changelog.gz" | head -1 | grep -q "^quillstone-launcher ($version) " ||
  fail "the changelog does not start with version $version"

desktop-file-validate "$work/root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$work/root/usr/share/metainfo/$app_id.metainfo.xml" >"$work/appstream" 2>&1 ||
  fail "appstreamcli validate: $(cat "$work/appstream")"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$work/root/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "the metainfo's launchable is not the desktop entry"

# lintian: no error. Its warnings and notes are printed for the reader.
lintian --fail-on error --display-info "$deb" >"$work/lintian" 2>&1
status=$?
cat "$work/lintian"
[ "$status" = 0 ] || fail "lintian found errors"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
