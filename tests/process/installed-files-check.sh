#!/bin/sh
# Checks an installed tree under PREFIX (a cmake install, or /usr of an
# unpacked package) against the source tree: the program, the desktop entry
# and AppStream metainfo named by the application's id and valid, the icon in
# the hicolor theme at every size, the manual page, rendering without a
# warning.
#
#   installed-files-check.sh PREFIX SOURCE_DIR
set -eu
prefix="$1"
source_dir="$2"
id=io.github.memobar.Memobar
fail() { echo "installed-files-check: $*" >&2; exit 1; }

[ -x "$prefix/bin/memobar" ] || fail "bin/memobar missing"

desktop="$prefix/share/applications/$id.desktop"
[ -f "$desktop" ] || fail "desktop entry $id.desktop missing"
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
grep -q '^Icon=memobar$' "$desktop" || fail "desktop entry names another icon"
grep -q '^Exec=memobar$' "$desktop" || fail "desktop entry starts another program"
grep -q '^Keywords=.' "$desktop" && grep -q '^Keywords\[ja\]=.' "$desktop" \
    || fail "desktop entry lacks English or Japanese keywords"

metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[ -f "$metainfo" ] || fail "metainfo $id.metainfo.xml missing"
appstreamcli validate --no-net "$metainfo" > /dev/null \
    || { appstreamcli validate --no-net "$metainfo" >&2; fail "metainfo does not validate"; }
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo has another id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
    || fail "metainfo does not launch $id.desktop"

for size in 32 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/memobar.png"
    [ -f "$icon" ] || fail "icon at $size pixels missing"
    if [ "$size" = 32 ]; then made="$source_dir/resources/MAINICON.png"; else made="$source_dir/resources/icons/memobar-$size.png"; fi
    cmp -s "$icon" "$made" || fail "installed icon at $size pixels differs from ${made#"$source_dir"/}"
done

man="$prefix/share/man/man1/memobar.1"
[ -f "$man" ] || man="$man.gz"
[ -f "$man" ] || fail "manual page missing"
warnings="$( (zcat -f "$man" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww > /dev/null) 2>&1)"
[ -z "$warnings" ] || fail "manual page renders with warnings: $warnings"
echo "installed-files-check: ok"
