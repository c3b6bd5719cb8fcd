#!/bin/sh
# Installs the build into a temporary prefix and checks what lands there:
# the program, a valid desktop entry and the icon under the hicolor theme.
#
# `cmake --install` would write install_manifest.txt into the build folder.
# The build's install script is run from a copy that writes it into the
# temporary folder instead, so that the check leaves the build as it was.
set -eu
build_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "install-check: $*" >&2; exit 1; }
prefix="$work/prefix"
script="$work/cmake_install.cmake"
manifest_write="file(WRITE \"$build_dir/\${CMAKE_INSTALL_MANIFEST}\""
grep -qF "$manifest_write" "$build_dir/cmake_install.cmake" \
    || fail "cannot find where $build_dir/cmake_install.cmake writes its manifest"
sed "s|file(WRITE \"$build_dir/|file(WRITE \"$work/|" "$build_dir/cmake_install.cmake" > "$script"
cmake -DCMAKE_INSTALL_PREFIX="$prefix" -P "$script" > /dev/null
[ -x "$prefix/bin/memobar" ] || fail "bin/memobar missing"
desktop="$prefix/share/applications/memobar.desktop"
[ -f "$desktop" ] || fail "desktop entry missing"
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
grep -q '^Icon=memobar$' "$desktop" || fail "desktop entry names another icon"
icon="$prefix/share/icons/hicolor/32x32/apps/memobar.png"
[ -f "$icon" ] || fail "icon missing"
cmp -s "$icon" "$(dirname "$0")/../../resources/MAINICON.png" || fail "installed icon differs from MAINICON"
echo "install-check: ok"
