#!/usr/bin/env bash
# The update image of one launcher program, as a release ships it (scripts/release.sh, and the
# test that updates a launcher from such an image, tests/cli/release_update_test.sh):
#
#   scripts/make-update-image.sh [--strip] SIGN_TOOL PRIVATE_KEY.pem VERSION SYSTEM PROGRAM OUT
#
# --strip first strips the program as the Debian package ships it (a Linux program from the build
# tree; the Windows build strips and Authenticode-signs its programs itself). SIGN_TOOL is the
# build's sign-launcher-image: it appends VERSION (MAJOR.MINOR.PATCH, the version PROGRAM was built
# with), SYSTEM (linux-x86_64 or windows-x86_64: what PROGRAM runs on) and the signature made with
# PRIVATE_KEY.pem, the private half of the update-signing key the launchers out there carry. A
# launcher takes the image only when it is for its own system and VERSION is above its own.
set -euo pipefail
strip_first=false
if [ "${1:-}" = --strip ]; then
  strip_first=true
  shift
fi
if [ $# -ne 6 ]; then
  echo "usage: make-update-image.sh [--strip] SIGN_TOOL PRIVATE_KEY.pem VERSION SYSTEM PROGRAM OUT" >&2
  exit 2
fi
sign_tool=$1 key=$2 version=$3 system=$4 program=$5 out=$6

if $strip_first; then
  stripped=$(mktemp)
  trap 'rm -f "$stripped"' EXIT
  strip --remove-section=.comment --remove-section=.note -o "$stripped" "$program"
  program=$stripped
fi
"$sign_tool" "$key" "$version" "$system" "$program" "$out"
