#!/bin/sh
# Installs the build into a temporary prefix and checks what lands there:
# the program, a valid desktop entry and AppStream metainfo under the
# application's id, the icon under the hicolor theme at each size, a manual
# page that renders without a warning, and the licence. Then uninstalls it
# as `make uninstall` does and checks that every file is gone.
#
# `cmake --install` would write install_manifest.txt into the build folder.
# The build's install script is run from a copy that writes it into the
# temporary folder instead, so that the check leaves the build as it was.
set -eu
build_dir="$1"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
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
"$source_dir/tests/process/installed-files-check.sh" "$prefix" "$source_dir"
cmp -s "$prefix/share/doc/memobar/LICENSE" "$source_dir/LICENSE" || fail "licence missing or not LICENSE"

# Something of another program's beside memobar's files stays.
touch "$prefix/share/applications/other.desktop"
"$source_dir/tools/uninstall.sh" "$work/install_manifest.txt" > /dev/null
left="$(cd "$prefix" && find . ! -type d | sort)"
[ "$left" = ./share/applications/other.desktop ] || fail "uninstalling left or removed: $left"
[ ! -e "$prefix/share/doc/memobar" ] || fail "uninstalling left share/doc/memobar"
echo "install-check: ok"
