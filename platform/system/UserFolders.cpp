/*
 * Finds, makes and opens folders that belong to the user alone. MakeUserFolder reports no failure,
 * while OpenOwnFolder checks type, owner and mode and returns a descriptor that the caller must
 * close. Work done relative to that descriptor stays in the checked folder even if its name is
 * later given to another.
 */
#include "UserFolders.h"

#include "FileHelpers.h"
#include "ResolvedPath.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

QByteArray UserBaseFolder(const char *variable, const char *fallback)
{
    const QByteArray value = qgetenv(variable);
    if (value.startsWith('/'))
        return value;
    const QByteArray home = qgetenv("HOME");
    return home.isEmpty() ? QByteArray() : home + '/' + fallback;
}

void MakeUserFolder(const QByteArray &folder)
{
    // `folder` must not end in a slash: "/a/b/" would have mkpath make "/a/b" itself, with the
    // usual mode instead of 0700.
    QDir().mkpath(QFile::decodeName(folder.left(folder.lastIndexOf('/'))));
    ::mkdir(folder.constData(), 0700);
}

int OpenOwnFolder(const QByteArray &folder, bool make, QByteArray &problem)
{
    problem.clear();
    const QByteArray parent = folderOf(folder);
    const QByteArray name = nameOf(folder);
    if (make)
        QDir().mkpath(QFile::decodeName(parent));
    // The folders above are walked as any path is, with the links that may
    // be followed; the folder itself is taken as it is.
    ResolvedPath above;
    // With the slash the walk ends inside the parent, even when that is a link; without it,
    // `above.folder` would be the folder holding the parent.
    int error = ResolvePath(parent + '/', above);
    if (error == 0 && make && ::mkdirat(above.folder.get(), name.constData(), 0700) != 0 && errno != EEXIST)
        error = errno;
    struct stat info;
    if (error == 0 && ::fstatat(above.folder.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        error = errno;
    if (error != 0) {
        if (error != ENOENT || make)
            problem = SystemErrorText(error).toLocal8Bit();
        return -1;
    }
    // The mode test masks group and others: 0700 passes, while 0750 leaves 050 and is refused.
    if (S_ISLNK(info.st_mode))
        problem = "a symbolic link";
    else if (!S_ISDIR(info.st_mode))
        problem = "not a folder";
    else if (info.st_uid != ::geteuid())
        problem = "owned by user " + QByteArray::number(info.st_uid);
    else if ((info.st_mode & 077) != 0)
        problem = "open to others (mode " + QByteArray::number(info.st_mode & 07777, 8).rightJustified(4, '0') + ')';
    if (!problem.isEmpty())
        return -1;
    FileDescriptor fd(::openat(above.folder.get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened;
    // The checks used the status taken by name, so the opened folder must be that same one.
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !sameFile(opened, info)) {
        problem = "changed while it was looked at";
        return -1;
    }
    return fd.release();
}
