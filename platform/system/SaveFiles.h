#pragma once
// The new files that safe saves write beside the file they replace,
// ".<name>.XXXXXX", and the clean-up of those that killed saves left behind.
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
