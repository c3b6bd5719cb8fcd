#!/bin/sh
# Runs a command with a small, fresh tmpfs mounted for it, so that it can
# fill a disk without touching any real one.
#
#   run-on-tmpfs.sh COMMAND [ARGUMENTS...]
#
# The tmpfs (MEMOBAR_TMPFS_SIZE, 512 KiB unless set) is mounted on a new
# folder whose path is exported in MEMOBAR_TMPFS, and is unmounted and its
# folder removed afterwards, also when the command fails. The mount is made
# in a mount namespace of its own where possible, so that it goes away with
# the command even when this script is killed. An ordinary user gets one
# through a user namespace; where that is not allowed, the script fails
# rather than skip the command. The command's exit status is passed on.
set -eu

if [ $# -lt 1 ]; then
    echo "usage: $0 COMMAND [ARGUMENTS...]" >&2
    exit 2
fi
size=${MEMOBAR_TMPFS_SIZE:-512k}

if [ -z "${MEMOBAR_TMPFS_NAMESPACE:-}" ]; then
    if [ "$(id -u)" = 0 ]; then
        namespace="unshare --mount --propagation private"
    else
        namespace="unshare --mount --propagation private --map-root-user"
    fi
    if $namespace true 2>/dev/null; then
        MEMOBAR_TMPFS_NAMESPACE=1 exec $namespace -- "$0" "$@"
    fi
    if [ "$(id -u)" != 0 ]; then
        echo "$0: cannot mount a tmpfs for $1: not root, and this system does not allow" \
            "an ordinary user a user namespace (unshare --mount --map-root-user failed)." \
            "Run the test as root." >&2
        exit 1
    fi
    # Root without namespaces mounts in the current one; the trap below
    # unmounts it.
fi
unset MEMOBAR_TMPFS_NAMESPACE

dir=$(mktemp -d /tmp/memobar-tmpfs.XXXXXX)
mounted=
cleanup() {
    if [ -n "$mounted" ]; then
        umount "$dir" || umount -l "$dir" || true
    fi
    rmdir "$dir" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

if ! mount -t tmpfs -o "size=$size,mode=1777" memobar-test "$dir"; then
    echo "$0: cannot mount a tmpfs of $size on $dir for $1" >&2
    exit 1
fi
mounted=1

MEMOBAR_TMPFS=$dir
export MEMOBAR_TMPFS
status=0
"$@" || status=$?
exit "$status"
