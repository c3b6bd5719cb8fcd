#!/bin/sh
# The icon files in resources/ are what tools/make-icon.py draws from its one
# pixel table: redrawn into a temporary folder, every file comes out the same.
set -eu
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$source_dir/tools/make-icon.py" "$work"
status=0
for made in $(cd "$work" && find . -type f | sort); do
    if ! cmp -s "$work/$made" "$source_dir/resources/$made"; then
        echo "icon-files-check: resources/${made#./} differs from what tools/make-icon.py draws" >&2
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "icon-files-check: ok"
exit "$status"
