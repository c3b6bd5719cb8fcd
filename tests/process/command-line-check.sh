#!/bin/sh
# The command line: --help and --version answer on standard output and exit 0
# without a display, reading and writing nothing; any other argument is
# ignored, so without a display the program goes on to say it has none.
#
#   command-line-check.sh PROGRAM VERSION
set -u
program="$(realpath "$1")"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "command-line-check: $*" >&2; failed=1; }

# Runs the program in an empty folder without a display; sets status, out, err.
run() {
    mkdir "$work/cwd"
    (cd "$work/cwd" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" \
        > "$work/out" 2> "$work/err" < /dev/null)
    status=$?
    out="$(cat "$work/out")"
    err="$(cat "$work/err")"
    left="$(ls -A "$work/cwd")"
    rm -rf "$work/cwd"
    [ -z "$left" ] || fail "$*: left files in the working folder: $left"
}

# arguments | expected status | what standard output holds (a grep pattern, or
# "empty") | what standard error holds (likewise)
while IFS='|' read -r arguments expected stdout stderr; do
    # shellcheck disable=SC2086
    run $arguments
    what="'$arguments'"
    [ "$status" -eq "$expected" ] || fail "$what: exit status $status, expected $expected"
    for stream in out err; do
        eval "text=\$$stream"
        eval "want=\$std$stream"
        if [ "$want" = empty ]; then
            [ -z "$text" ] || fail "$what: unexpected standard $stream: $text"
        else
            printf '%s\n' "$text" | grep -q -- "$want" || fail "$what: standard $stream lacks '$want': $text"
        fi
    done
done <<CASES
--version|0|^memobar $version\$|empty
--help|0|^Usage: memobar|empty
-h|0|^Usage: memobar|empty
-x --help|0|^Usage: memobar|empty
--version --help|0|^memobar $version\$|empty
--help --version|0|^Usage: memobar|empty
-- --help|1|empty|no display
--helpme|1|empty|no display
CASES

# --version is one line; --help fits one screen and names the files.
[ "$(env -u DISPLAY "$program" --version | wc -l)" -eq 1 ] || fail "--version is not one line"
help="$(env -u DISPLAY "$program" --help)"
lines="$(printf '%s\n' "$help" | wc -l)"
[ "$lines" -lt 24 ] || fail "--help takes $lines lines, more than a screen"
widest="$(printf '%s\n' "$help" | while IFS= read -r line; do printf '%s\n' "$line" | wc -m; done | sort -n | tail -1)"
[ "$widest" -le 80 ] || fail "--help has a line of $widest characters"
for name in Memo1.txt Memo5.txt memobar.ini text-measures; do
    printf '%s\n' "$help" | grep -qF "$name" || fail "--help does not name $name"
done

# A standard output that cannot take the text is an error, not a silent 0.
if [ -w /dev/full ]; then
    env -u DISPLAY "$program" --help > /dev/full 2> "$work/err"
    status=$?
    [ "$status" -eq 1 ] || fail "--help into a full output: exit status $status, expected 1"
    grep -q 'standard output' "$work/err" || fail "--help into a full output: no message: $(cat "$work/err")"
fi

[ "$failed" -eq 0 ] && echo "command-line-check: ok"
exit "$failed"
