#!/usr/bin/env bash
# Runs the autostart suite under Wine with the trace of Wine's task scheduler interface and checks
# what each registration handed the scheduler: the interactive token's logon type (3) and the
# task's security descriptor, administrators and the system with all rights, the owner and the
# user reading only. Wine ignores the descriptor (and keeps none to read back), so its trace is
# where it shows; what a Windows machine makes of it: docs/windows-shell.md.
#
#   autostart_registration_test.sh WINE_RUN PREFIX PROGRAM
set -u
wine_run=$1
prefix=$2
program=$3
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT

WINEDEBUG=trace+taskschd "$wine_run" "$prefix" "$program" 2>"$trace"
status=$?
grep -v ':\(trace\|fixme\):taskschd:' "$trace" >&2
[ "$status" = 0 ] || { echo "FAIL: the autostart suite failed ($status)" >&2; exit 1; }

sent=$(grep -c ':trace:taskschd:TaskFolder_RegisterTask ' "$trace")
expected=',3,[0-9A-F]+ \{VT_BSTR: L"D:P\(A;;FA;;;BA\)\(A;;FA;;;SY\)\(A;;FR;;;OW\)\(A;;FR;;;S-1-5-[0-9-]+\)"\},'
with_descriptor=$(grep ':trace:taskschd:TaskFolder_RegisterTask ' "$trace" | grep -cE "$expected")
if [ "$sent" = 0 ] || [ "$with_descriptor" != "$sent" ]; then
  echo "FAIL: $with_descriptor of $sent registrations carried the task's security descriptor:" >&2
  grep ':trace:taskschd:TaskFolder_RegisterTask ' "$trace" | sed 's/L"<?xml.*\.\.\.,/XML,/' >&2
  exit 1
fi
echo "$sent registrations, each with the security descriptor"
