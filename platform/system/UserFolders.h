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
