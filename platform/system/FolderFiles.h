#pragma once
// Reading and writing a file by its name in a folder that the caller has
// already opened and checked, as the user's own cache folder is: no link is
// followed, neither the file's nor the folder's, whatever is put there later.
#include "FileAccess.h"

#include <QByteArray>

#include <sys/types.h>

// Reads the regular file `name` in `folder` as ReadWholeFile does; a
// symbolic link there is not followed (Failed, ELOOP).
[[nodiscard]] ReadStatus ReadFileInFolder(int folder, const QByteArray &name, RawBytes &bytes, String *reason,
                                          size_t limit = SIZE_MAX);

// Puts a new file with `bytes` and `mode` (less the umask) in place of
// whatever `name` in `folder` is, a symbolic link included, in one step, as
// WriteWholeFileSafely replaces a file; nothing of the old entry is kept.
[[nodiscard]] WriteStatus ReplaceFileInFolder(int folder, const QByteArray &name, const RawBytes &bytes, mode_t mode,
                                              Flush flush, String *reason);
