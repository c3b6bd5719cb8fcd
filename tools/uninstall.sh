#!/bin/sh
# Removes what `cmake --install` installed, as the install manifest it wrote
# lists it, file by file; a folder of memobar's own (share/doc/memobar) goes
# too once it is empty. Files that are gone already are skipped. The
# manifest ends without a line break.
#
#   tools/uninstall.sh BUILD/install_manifest.txt
set -eu
if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD/install_manifest.txt" >&2
    exit 2
fi
manifest="$1"
if [ ! -f "$manifest" ]; then
    echo "$0: $manifest is missing: nothing was installed from this build (cmake --install writes it)" >&2
    exit 1
fi
status=0
while IFS= read -r path || [ -n "$path" ]; do
    case "$path" in
    /*) ;;
    *) echo "$0: skipping '$path', not an absolute path" >&2; status=1; continue ;;
    esac
    if [ -f "$path" ] || [ -L "$path" ]; then
        rm -f -- "$path" && echo "removed $path" || status=1
        folder="$(dirname -- "$path")"
        if [ "$(basename -- "$folder")" = memobar ]; then
            rmdir -- "$folder" 2>/dev/null || true
        fi
    fi
done < "$manifest"
exit "$status"
