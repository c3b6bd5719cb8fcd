#!/bin/sh
# Installs the build into a temporary prefix and checks what lands there:
# the program, a valid desktop entry and the icon under the hicolor theme.
set -eu
build_dir="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" > /dev/null
fail() { echo "install-check: $*" >&2; exit 1; }
[ -x "$prefix/bin/memobar" ] || fail "bin/memobar missing"
desktop="$prefix/share/applications/memobar.desktop"
[ -f "$desktop" ] || fail "desktop entry missing"
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
grep -q '^Icon=memobar$' "$desktop" || fail "desktop entry names another icon"
icon="$prefix/share/icons/hicolor/32x32/apps/memobar.png"
[ -f "$icon" ] || fail "icon missing"
cmp -s "$icon" "$(dirname "$0")/../../resources/MAINICON.png" || fail "installed icon differs from MAINICON"
echo "install-check: ok"
