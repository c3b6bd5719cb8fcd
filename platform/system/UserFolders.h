#pragma once
// The folders a user keeps the program's own files in, after the XDG base
// directory rules: settings in $XDG_CONFIG_HOME, caches in $XDG_CACHE_HOME.
#include <QByteArray>

// The base folder that the environment variable `variable` names when it
// holds an absolute path (a relative one does not count), else `fallback`
// (".config", ".cache" …) in the home folder; empty without a home folder.
QByteArray UserBaseFolder(const char *variable, const char *fallback);

// Makes `folder` for this user alone (mode 0700), and the folders above it
// that are missing (with the usual mode). A folder that cannot be made shows
// when a file is written into it.
void MakeUserFolder(const QByteArray &folder);

// Opens `folder` (with O_PATH) when it is the user's own: a folder, not a
// symbolic link, owned by the user, that nobody else may read, write or
// enter. With `make`, a missing one is made so (mode 0700), and the folders
// above it with the usual mode. Returns the descriptor, or -1 with what is
// wrong in `problem` (empty when the folder is only missing).
[[nodiscard]] int OpenOwnFolder(const QByteArray &folder, bool make, QByteArray &problem);
