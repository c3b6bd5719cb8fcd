// Replacing a file's content safely, wherever its path leads.
#include "FileAccess.h"

#include "FileHelpers.h"
#include "FileWrites.h"
#include "FolderFiles.h"
#include "ResolvedPath.h"

#include <QFile>

#include <fcntl.h>

WriteStatus WriteWholeFileSafely(const String &path, const RawBytes &bytes, String *reason, Flush flush)
{
    ResolvedPath at;
    if (const int error = ResolvePath(QFile::encodeName(path), at)) {
        setReason(reason, error);
        return WriteStatus::CreateFailed;
    }
    if (at.exists && !S_ISREG(at.info.st_mode)) {
        setReason(reason, errorForNonRegular(at.info.st_mode));
        return WriteStatus::CreateFailed;
    }
    // Replacing the file needs only the folder's permission; asking for the
    // file's own keeps a read-only file read-only, as opening it for writing
    // would. The effective IDs are the ones that opening would check.
    if (at.exists && ::faccessat(at.folder.get(), at.name.constData(), W_OK, AT_EACCESS) != 0) {
        setReason(reason, errno);
        return WriteStatus::CreateFailed;
    }
    int error = 0;
    const WriteStatus status = ReplaceFile(at.folder.get(), at.name, bytes, at.exists ? &at.info : nullptr, 0666,
                                           flush == Flush::ToDisk, error);
    if (status != WriteStatus::Ok)
        setReason(reason, error);
    return status;
}

WriteStatus ReplaceFileInFolder(int folder, const QByteArray &name, const RawBytes &bytes, mode_t mode, Flush flush,
                                String *reason)
{
    int error = 0;
    const WriteStatus status = ReplaceFile(folder, name, bytes, nullptr, mode, flush == Flush::ToDisk, error);
    if (status != WriteStatus::Ok)
        setReason(reason, error);
    return status;
}
