#pragma once
// The new files that safe saves write beside the file they replace: unnamed
// until they are complete where the file system allows it, named
// ".<name>.XXXXXX" from then on or from the start where it does not; and the
// clean-up of named ones that killed saves left behind.
#include <QByteArray>

#include <sys/types.h>

// Removes the new files that earlier saves of `name` in the open folder
// `folder` left behind
// when the process was killed before it could put them in place or remove
// them. A save holds a lock on its new file until it is done, so a file that
// can be locked belongs to no running save; only the user's own files are
// looked at. Done before each save, so that at most one such file per name
// is ever left, and so that its space is free again for the save.
void RemoveAbandonedSaveFiles(int folder, const QByteArray &name);

// Creates a new file named ".<name>.XXXXXX" in `folder`, as mkstemp does, but
// with `mode` given to open so that the umask and a default ACL of the
// folder apply to it as they would to the file itself; `tempName` receives
// its name. The file is locked for as long as the descriptor (or a duplicate
// of it) stays open, which tells RemoveAbandonedSaveFiles that it is in use.
int CreateSaveFile(int folder, const QByteArray &name, mode_t mode, QByteArray &tempName);

// Creates a new file in `folder` that has no name yet (O_TMPFILE), so that a
// process killed while it writes leaves nothing behind, with `mode` given as
// CreateSaveFile gives it, and locked as CreateSaveFile locks. Returns -1,
// with errno, when that fails; with EOPNOTSUPP when the file system (or the
// system) cannot make such files or name them afterwards, for which
// CreateSaveFile is the way.
int CreateUnnamedSaveFile(int folder, mode_t mode);

// Gives the unnamed file `fd` (of CreateUnnamedSaveFile) a name of the kind
// CreateSaveFile gives for `name` in `folder`, `tempName`; false, with
// errno, when that fails.
[[nodiscard]] bool NameSaveFile(int fd, int folder, const QByteArray &name, QByteArray &tempName);
