#!/bin/sh
# Runs a test program so that file permissions are enforced for it.
#
#   run-unprivileged.sh PROGRAM [ARGUMENTS...]
#
# Root passes every permission check, so as root the program is copied into a
# fresh folder that everyone may read and run as the user nobody, with a home
# and a temporary folder that nobody may write. Inside a user namespace where
# the caller is root but no other user exists (run-on-tmpfs.sh as an ordinary
# user), it runs with every capability dropped instead. Otherwise it runs as
# it is. The program's exit status is passed on.
set -eu

if [ $# -lt 1 ]; then
    echo "usage: $0 PROGRAM [ARGUMENTS...]" >&2
    exit 2
fi

# Root of the whole system, rather than of a user namespace.
is_real_root() {
    [ "$(id -u)" = 0 ] || return 1
    read -r inside outside count < /proc/self/uid_map || return 1
    [ "$inside" = 0 ] && [ "$outside" = 0 ] && [ "$count" = 4294967295 ]
}

if [ "$(id -u)" != 0 ]; then
    exec "$@"
fi

if ! is_real_root; then
    # Root of a user namespace passes permission checks on the files it owns
    # through its capabilities; without them it is held to the mode bits.
    exec setpriv --inh-caps=-all --ambient-caps=-all --bounding-set=-all \
        --securebits=+noroot,+noroot_locked,+no_setuid_fixup,+no_setuid_fixup_locked -- "$@"
fi

program=$1
shift
if [ ! -x "$program" ]; then
    echo "$0: $program is not an executable file" >&2
    exit 2
fi

work=$(mktemp -d /tmp/memobar-unprivileged.XXXXXX)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

chmod 0755 "$work"
cp "$program" "$work/"
copy="$work/$(basename "$program")"
chmod 0755 "$copy"
mkdir "$work/tmp" "$work/runtime"
chown nobody:nogroup "$work/tmp" "$work/runtime"
chmod 0700 "$work/tmp" "$work/runtime"

status=0
(
    # The caller's folder may be closed to nobody.
    cd "$work"
    env HOME=/tmp TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" \
        setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$copy" "$@"
) || status=$?
exit "$status"
