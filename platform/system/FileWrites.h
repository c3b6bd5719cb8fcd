#pragma once
// The ways the safe save writes a file, shared by its units: a new file put
// in the old one's place, and the pieces around it.
#include "FileAccess.h"

#include <QByteArray>

#include <sys/stat.h>

// Writes all of `bytes` to `fd` from its current offset; false with the
// system's reason in `error` when that fails (a write that takes nothing,
// as on a full device, gives ENOSPC).
[[nodiscard]] bool WriteAll(int fd, const char *data, size_t size, int &error);

// Flushes `fd` to disk; a file system that cannot flush at all (EINVAL)
// holds the content as safely as it can, so only a failed flush of one that
// can is a failure.
[[nodiscard]] bool FlushToDisk(int fd);

// Flushes the open folder `folder` so that a rename in it survives a crash.
// The new content is in place by then, so a folder that cannot be flushed
// (some file systems refuse it) does not turn the save into a failure.
void FlushFolder(int folder);

// Writes `bytes` to a new file in the open folder `folder` and puts it in the
// place of its entry `name` in one step. With `old`, the status of the
// regular file there now, the new file gets its owner, group and mode before
// a byte is written; without, it is made with `mode` (less the umask, or as a
// default ACL of the folder says). The new file is removed when this fails.
[[nodiscard]] WriteStatus ReplaceFile(int folder, const QByteArray &name, const RawBytes &bytes, const struct stat *old,
                                      mode_t mode, bool flush, int &error);
