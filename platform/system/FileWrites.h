#pragma once
// The ways the safe save writes a file, shared by its units: a new file put
// in the old one's place, the old file written in place, and the pieces
// around them.
#include "FileAccess.h"

#include <QByteArray>

#include <sys/stat.h>
#include <sys/types.h>

// Writes all `size` bytes at `data` to `fd` at `offset`; false with the
// system's reason in `error` when that fails (a write that takes nothing,
// as on a full device, gives ENOSPC).
[[nodiscard]] bool WriteAllAt(int fd, const char *data, size_t size, off_t offset, int &error);

// Flushes `fd` to disk; a file system that cannot flush at all (EINVAL)
// holds the content as safely as it can, so only a failed flush of one that
// can is a failure.
[[nodiscard]] bool FlushToDisk(int fd);

// Flushes the open folder `folder` so that a rename in it survives a crash.
// The new content is in place by then, so a folder that cannot be flushed
// (some file systems refuse it) does not turn the save into a failure.
void FlushFolder(int folder);

// Gives the new file `to` what makes the old file `from` (open, with the
// status `old`) what it is besides its content: owner and group, mode, ACLs
// and other extended attributes. False, with the reason in `error`, when any
// of it cannot be given, as another user's file cannot by anyone but root.
[[nodiscard]] bool GiveWhatTheFileIs(int from, const struct stat &old, int to, int &error);

// Writes `bytes` to a new file in the open folder `folder` and puts it in the
// place of its entry `name` in one step. With `old`, the status of the
// regular file there now, the new file gets what GiveWhatTheFileIs gives
// before a byte is written; when it cannot, nothing is written, CreateFailed
// comes back and `notKept` is set. Without `old`, the new file is made with
// `mode` (less the umask, or as a default ACL of the folder says). The new
// file is removed when this fails.
[[nodiscard]] WriteStatus ReplaceFile(int folder, const QByteArray &name, const RawBytes &bytes, const struct stat *old,
                                      mode_t mode, bool flush, int &error, bool *notKept = nullptr);

// Writes `bytes` over the content of the regular file `name` in `folder`,
// which stays the same file: its links, owner, ACLs and attributes are kept.
// The space for the new content is reserved first, so that a full disk
// fails (WriteFailed) before any byte of the old content changes; then the
// content is written, cut to its new length and flushed. A failure after
// the reservation, or a crash, can leave the old content partly overwritten.
[[nodiscard]] WriteStatus WriteInPlace(int folder, const QByteArray &name, const RawBytes &bytes, bool flush,
                                       int &error);
