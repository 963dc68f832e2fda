#!/usr/bin/env bash
# The sample built as one signed file, as an author ships it: a throwaway
# certificate authority signs for "Sunrise Software"; osslsigncode verifies
# the file with that authority, and fails it with one byte changed; the file
# installs silently under Wine as the folder package does; the uninstaller
# it installed verifies as signed and removes the installation.
#
# usage: signed_one_file_test.sh ZPKBUILD SAMPLE_SCRIPT WORK_FOLDER
# ZPKBUILD is the native builder (it finds the Windows tree's setup.exe);
# Wine runs with the test environment's prefix and display.
set -u
zpkbuild=$(realpath -m "$1") script=$(realpath -m "$2") work=$(realpath -m "$3")
fail() { echo "FAILED: $*"; exit 1; }
[ -x "$zpkbuild" ] || fail "no native zpkbuild at $zpkbuild (build the native tree first)"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || fail "cannot use $work"

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=Zpk Test Root" \
  >/dev/null 2>&1 || fail "openssl: no authority"
openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=Sunrise Software" \
  >/dev/null 2>&1 || fail "openssl: no request"
printf 'extendedKeyUsage=codeSigning\nkeyUsage=digitalSignature\nbasicConstraints=CA:FALSE\n' >signer.ext
openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out signer.pem -days 2 \
  -extfile signer.ext >/dev/null 2>&1 || fail "openssl: no certificate"

# The guide's line: osslsigncode writes a new file, which then takes the
# place of the one to sign.
sign="osslsigncode sign -certs '$work/signer.pem' -key '$work/signer.key' -n 'Sunrise Notes' -h sha256"
sign+=" -in {file} -out {file}.signed && mv {file}.signed {file}"
"$zpkbuild" build "$script" -o "$work/out" --single-file --sign-command "$sign" || fail "the build"
exe=$(ls "$work"/out/Setup-*.exe 2>/dev/null)
[ "$(echo "$exe" | wc -l)" = 1 ] && [ -f "$exe" ] || fail "not one file in out/: $(ls "$work/out")"
[ "$(ls "$work/out" | wc -l)" = 1 ] || fail "more than the one file in out/: $(ls "$work/out")"

verify() { osslsigncode verify -CAfile "$work/ca.pem" -in "$1" >"$work/verify.log" 2>&1; }
verify "$exe" || { cat "$work/verify.log"; fail "the signed file does not verify"; }
# One byte changed anywhere (here in the package it carries): no longer.
cp "$exe" changed.exe
pos=$(( $(stat -c %s changed.exe) / 2 ))
byte=$(od -An -tu1 -j "$pos" -N1 changed.exe | tr -d ' ')
printf "\\$(printf %03o $((byte ^ 1)))" | dd of=changed.exe bs=1 seek="$pos" conv=notrunc status=none
verify changed.exe && fail "a file with one byte changed still verifies"

# Installed under Wine as the folder package is, silently.
dest_win=$(winepath -w "$work/dest" 2>/dev/null)
log_win=$(winepath -w "$work/setup.log" 2>/dev/null)
wine "$exe" /VERYSILENT /PASSWORD=demo /NAME=Ann "/DIR=$dest_win" "/LOG=$log_win" >/dev/null 2>&1
code=$?
[ "$code" = 0 ] || { cat "$work/setup.log" 2>/dev/null; fail "the install ended with $code"; }
for f in notes.txt readme.txt uninstall.uni; do [ -f "$work/dest/$f" ] || fail "not installed: $f"; done

# The uninstaller it installed is the signed one, and removes everything.
uninstaller=$(winepath -u 'C:\windows\unplenvast.exe' 2>/dev/null)
verify "$uninstaller" || { cat "$work/verify.log"; fail "the installed uninstaller does not verify"; }
wine 'C:\windows\unplenvast.exe' /S "$dest_win\\uninstall.uni" >/dev/null 2>&1
code=$?
[ "$code" = 0 ] || fail "the uninstall ended with $code"
[ -e "$work/dest/notes.txt" ] && fail "the uninstall left notes.txt"
echo "PASSED: signed one file $(basename "$exe") verified, installed and removed"
