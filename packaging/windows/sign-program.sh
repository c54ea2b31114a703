#!/usr/bin/env bash
# Authenticode-signs a Windows program in place with osslsigncode (SHA-256).
#
#   sign-program.sh PKCS12 PASSWORD_FILE FILE
#
# The password is read from PASSWORD_FILE (never a command-line argument, which other users could
# see). QUILL_TIMESTAMP_URL, when set, adds an RFC 3161 time stamp from that server, so that the
# signature stays valid after the certificate expires (it needs the network; tests sign without).
set -euo pipefail
p12=$1
password_file=$2
file=$3
timestamp=()
[ -z "${QUILL_TIMESTAMP_URL:-}" ] || timestamp=(-ts "$QUILL_TIMESTAMP_URL")
signed="$file.signing"
rm -f "$signed"
if ! osslsigncode sign -pkcs12 "$p12" -readpass "$password_file" -h sha256 -n "Quillstone Launcher" \
     "${timestamp[@]}" -in "$file" -out "$signed" >"$signed.log" 2>&1; then
  cat "$signed.log" >&2
  rm -f "$signed" "$signed.log"
  exit 1
fi
rm -f "$signed.log"
mv -f "$signed" "$file"
