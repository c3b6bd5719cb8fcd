#pragma once
// Where a path leads, found one entry at a time, following only the symbolic
// links that another user cannot have planted to point the program at the
// user's own files. The file is then opened relative to the folder found, and
// without following a link, so that a link put in its place after the check
// is not followed either.
#include "FileHelpers.h"

#include <QByteArray>

#include <sys/stat.h>

// The entry a path names, with every symbolic link on the way followed.
struct ResolvedPath {
    // The folder that holds the entry, opened with O_PATH: every later step
    // names the entry relative to it.
    FileDescriptor folder;
    // The entry's name in that folder; "." when the path names a folder.
    QByteArray name;
    bool exists = false;
    // The entry's status, not following it (it is no symbolic link), when it
    // exists.
    struct stat info {};
    // The path was refused because of a link that may not be followed (the
    // error is then EACCES): the entry is there, but not for this program.
    bool refusedLink = false;
};

// True when this process may follow the symbolic link `link` that is in
// `folder`. The kernel's rule for protected symlinks decides in a sticky
// folder that everyone may write: only links of the user's own or of the
// folder's owner are followed there. Anywhere else, links of the user and of
// root are followed, and no others: a link owned by another user is that
// user's say about where the user's notes go.
[[nodiscard]] bool MayFollowLink(const struct stat &link, const struct stat &folder);

// Walks `path` entry by entry from the working directory (or from "/"),
// following symbolic links as the kernel would, but only those that
// MayFollowLink allows. Returns 0, or the error that ends the walk: EACCES
// with `refusedLink` set for a link refused, ELOOP after too many links, and
// what the system says otherwise. A missing last entry is no error: the
// folder that would hold it is found, with `exists` false.
[[nodiscard]] int ResolvePath(const QByteArray &path, ResolvedPath &resolved);
