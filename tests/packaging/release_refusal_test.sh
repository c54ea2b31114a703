#!/usr/bin/env bash
# scripts/release.sh refuses, before it builds anything, every release that would ship
# development keys or settings unless it is told that this is a test release, and every test
# release handed real signing keys; a folder with an operator's own keys gets past that check but
# not with an update key that is not its pair.
#
#   release_refusal_test.sh REPO
set -u
repo=$1
release=$repo/scripts/release.sh
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# expect_refusal TEXT ARGS...: exit 1, TEXT on stderr, nothing written to the output folder.
expect_refusal() {
  local text=$1
  shift
  "$release" --out "$work/out" "$@" >"$work/stdout" 2>"$work/stderr"
  local status=$?
  [ "$status" = 1 ] || fail "release.sh $* exited $status: $(cat "$work/stderr")"
  grep -qF -- "$text" "$work/stderr" || fail "release.sh $*: no '$text' in: $(cat "$work/stderr")"
  [ -z "$(ls -A "$work/out" 2>/dev/null)" ] || fail "release.sh $* wrote $(ls "$work/out")"
}

openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$work/update.pem" 2>/dev/null
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$work/other.pem" 2>/dev/null
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$work/server.pem" 2>/dev/null
printf 'not a certificate' >"$work/cert.p12"
printf 'password\n' >"$work/cert.password"
signing=(--code-signing "$work/cert.p12" --code-signing-password "$work/cert.password")

expect_refusal "--settings DIR is required"
# A test release never signs with real keys, whatever else it is given.
expect_refusal "a test release signs with throw-away keys only" --test-release --update-key "$work/update.pem"
expect_refusal "a test release signs with throw-away keys only" --test-release "${signing[@]}"
expect_refusal "the settings folder is the development one" --settings "$repo/config" --update-key "$work/update.pem" "${signing[@]}"

# An operator's folder: a copy of the development one with its own store constant and keys.
operator=$work/operator
cp -r "$repo/config" "$operator"
rm -f "$operator"/*.der
expect_refusal "build.json holds the development store constant" --settings "$operator" --update-key "$work/update.pem" "${signing[@]}"
sed -i 's/"store_constant": *"[^"]*"/"store_constant": "operator-store-constant-0123456789"/' "$operator/build.json"
expect_refusal "has no server_public_key.der" --settings "$operator" --update-key "$work/update.pem" "${signing[@]}"
openssl pkey -in "$work/server.pem" -pubout -outform DER -out "$operator/server_public_key.der"
expect_refusal "has no update_signing_key.der" --settings "$operator" --update-key "$work/update.pem" "${signing[@]}"
openssl pkey -in "$work/update.pem" -pubout -outform DER -out "$operator/update_signing_key.der"
expect_refusal "no --code-signing certificate" --settings "$operator" --update-key "$work/update.pem"
expect_refusal "no --update-key" --settings "$operator" "${signing[@]}"
expect_refusal "is not the private half of" --settings "$operator" --update-key "$work/other.pem" "${signing[@]}"
expect_refusal "--code-signing needs --code-signing-password" --settings "$operator" --update-key "$work/update.pem" --code-signing "$work/cert.p12"
echo "every release with development keys or settings refused"
