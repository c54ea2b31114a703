#!/usr/bin/env bash
# A throw-away code-signing certificate for builds that are not releases (and for the tests that
# check the signatures): a self-signed RSA 3072 certificate valid for 30 days.
#
#   make-test-certificate.sh FOLDER
#
# Writes FOLDER/certificate.pem (what `osslsigncode verify -CAfile` trusts), FOLDER/signing.p12
# and FOLDER/password (a random one). Everything stays in FOLDER, in the build tree, owner-only;
# nothing of it is ever committed or shipped.
set -euo pipefail
folder=$1
mkdir -p "$folder"
chmod 700 "$folder"
umask 077
openssl rand -hex 24 >"$folder/password"
openssl req -x509 -newkey rsa:3072 -nodes -days 30 -subj "/CN=Quillstone Launcher test signing (not trusted)" \
  -addext extendedKeyUsage=codeSigning -addext keyUsage=digitalSignature \
  -keyout "$folder/key.pem" -out "$folder/certificate.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$folder/key.pem" -in "$folder/certificate.pem" -out "$folder/signing.p12.tmp" \
  -passout "file:$folder/password"
rm -f "$folder/key.pem"
mv -f "$folder/signing.p12.tmp" "$folder/signing.p12"
