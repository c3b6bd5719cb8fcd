#!/bin/sh
# Started without any display, the program says so in one line on standard
# error and exits with a failure, instead of aborting inside the toolkit.
set -u
program="$1"
err="$(mktemp)"
trap 'rm -f "$err"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" > /dev/null 2> "$err" < /dev/null
status=$?
[ "$status" -eq 1 ] || { echo "no-display-check: exit status $status, expected 1" >&2; cat "$err" >&2; exit 1; }
[ "$(wc -l < "$err")" -eq 1 ] || { echo "no-display-check: expected one line:" >&2; cat "$err" >&2; exit 1; }
grep -q 'no display' "$err" || { echo "no-display-check: unclear message:" >&2; cat "$err" >&2; exit 1; }
echo "no-display-check: ok"
