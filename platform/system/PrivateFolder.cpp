// Folders open to their owner alone.
#include "FileAccess.h"

#include "FileHelpers.h"

#include <QFile>

bool MakePrivateFolder(const String &path, String *reason)
{
    const QByteArray name = QFile::encodeName(path);
    if (!name.startsWith('/')) {
        setReason(reason, ENOENT);
        return false;
    }
    // Each folder from the top down: one that is there is left as it is,
    // one that is missing is made.
    for (qsizetype end = name.indexOf('/', 1);; end = name.indexOf('/', end + 1)) {
        const QByteArray folder = end < 0 ? name : name.left(end);
        if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
            setReason(reason, errno);
            return false;
        }
        if (end < 0)
            break;
    }
    struct stat info;
    if (::stat(name.constData(), &info) != 0) {
        setReason(reason, errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        setReason(reason, ENOTDIR);
        return false;
    }
    if (info.st_uid == ::geteuid() && (info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0) {
        setReason(reason, errno);
        return false;
    }
    return true;
}
