#!/bin/sh
# Checks the Debian package that `make deb` built:
#   - lintian finds no error and no warning in it;
#   - its control fields: name, section, the Japanese fonts among its
#     dependencies, the libraries found for it, a long description;
#   - the files it holds (dpkg-deb -c): where each belongs, nothing else, and
#     owned by root with the modes of a package;
#   - unpacked (dpkg-deb -x), the same checks as an install with cmake, the
#     copyright file with the licence, and one version everywhere;
#   - the unpacked program run as the unprivileged user nobody on Xvfb with
#     openbox (installed_run.py).
#
#   deb-check.sh PACKAGE.deb
set -eu
deb="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
id=io.github.memobar.Memobar
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "deb-check: $*" >&2; exit 1; }

echo "deb-check: lintian $(basename "$deb")"
lintian --fail-on error,warning "$deb" || fail "lintian reports errors or warnings"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = memobar ] || fail "package name $(field Package)"
[ "$(field Section)" = utils ] || fail "section $(field Section)"
depends="$(field Depends)"
for needed in fonts-ipafont-gothic libqt6widgets6 libc6; do
    printf '%s\n' "$depends" | tr ',' '\n' | grep -q "^ *$needed\b" || fail "Depends lacks $needed: $depends"
done
[ "$(field Description | wc -l)" -gt 5 ] || fail "no long description"

# Every file of the package, owner and mode beside it.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort > "$work/contents"
sort > "$work/expected" <<FILES
-rwxr-xr-x root/root ./usr/bin/memobar
-rw-r--r-- root/root ./usr/share/applications/$id.desktop
-rw-r--r-- root/root ./usr/share/metainfo/$id.metainfo.xml
-rw-r--r-- root/root ./usr/share/icons/hicolor/32x32/apps/memobar.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/64x64/apps/memobar.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/128x128/apps/memobar.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/256x256/apps/memobar.png
-rw-r--r-- root/root ./usr/share/man/man1/memobar.1.gz
-rw-r--r-- root/root ./usr/share/doc/memobar/copyright
-rw-r--r-- root/root ./usr/share/doc/memobar/changelog.gz
FILES
diff -u "$work/expected" "$work/contents" > "$work/diff" \
    || { cat "$work/diff" >&2; fail "files of the package differ from those expected"; }

root="$work/root"
dpkg-deb -x "$deb" "$root"
chmod 0755 "$work"
"$source_dir/tests/process/installed-files-check.sh" "$root/usr" "$source_dir"
copyright="$root/usr/share/doc/memobar/copyright"
head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    || fail "copyright file is not machine-readable"
# The licence of LICENSE, indented as a copyright file holds it.
sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE" | sed 's/^$/./; s/^/ /' > "$work/licence"
sed -n '/^License: MIT$/,$p' "$copyright" | sed -n '/^ Permission is hereby granted/,$p' > "$work/held"
cmp -s "$work/licence" "$work/held" || fail "copyright file does not end with the licence of LICENSE"

# One version: the package's, the program's, the metainfo's newest release
# and the manual page's.
version="$(field Version)"
said="$(setpriv --reuid=nobody --regid=nogroup --clear-groups -- env -u DISPLAY "$root/usr/bin/memobar" --version)"
[ "$said" = "memobar $version" ] || fail "the installed program says '$said', the package is $version"
release="$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$root/usr/share/metainfo/$id.metainfo.xml" | head -n 1)"
[ "$release" = "$version" ] || fail "the metainfo's newest release is $release, the package is $version"
page="$(zcat "$root/usr/share/man/man1/memobar.1.gz" | sed -n 's/^\.TH MEMOBAR 1 [^ ]* "memobar \([^"]*\)".*/\1/p')"
[ "$page" = "$version" ] || fail "the manual page is of version '$page', the package is $version"

python3 "$here/installed_run.py" "$root" nobody || fail "the installed program does not run as nobody"
echo "deb-check: ok"
