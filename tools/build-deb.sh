#!/bin/sh
# Builds the unsigned Debian package of the tree it lives in:
#
#   tools/build-deb.sh OUTPUT [JOBS]
#
# dpkg-buildpackage writes its results into the parent folder of the tree it
# builds, and its working files (debian/.debhelper, obj-*/ ...) into the tree
# itself. So the tree is copied into OUTPUT/src and built there: the .deb,
# .buildinfo and .changes land in OUTPUT, the source tree stays as it was and
# the clone's parent folder, which may not be writable, is never touched.
# dpkg-buildpackage's output goes to OUTPUT/dpkg-buildpackage.log; its end is
# shown when the build fails.
set -eu
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 OUTPUT [JOBS]" >&2
    exit 2
fi
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$1"
output="$(cd "$1" && pwd)"
jobs="${2:-$(nproc 2>/dev/null || echo 2)}"
case "$output/" in
"$source_dir/") echo "$0: OUTPUT must not be the source tree" >&2; exit 2 ;;
esac

rm -rf "$output/src"
rm -f "$output"/memobar_* "$output"/memobar-dbgsym_*
mkdir "$output/src"
# Everything but what .gitignore keeps out of the tree and what an earlier
# build left in it.
tar -C "$source_dir" --anchored --exclude-vcs \
    --exclude='./build*' --exclude='./Memo[1-5].txt' --exclude=./memobar.ini --exclude='__pycache__' \
    --exclude='./obj-*' --exclude=./debian/.debhelper --exclude=./debian/memobar \
    --exclude=./debian/files --exclude='./debian/*.substvars' --exclude=./debian/debhelper-build-stamp \
    -cf - . | tar -C "$output/src" -xf -

log="$output/dpkg-buildpackage.log"
if ! (cd "$output/src" && dpkg-buildpackage -us -uc -b -j"$jobs") > "$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "$0: dpkg-buildpackage failed; its whole output is in $log" >&2
    exit 1
fi
ls "$output"/memobar_*.deb
