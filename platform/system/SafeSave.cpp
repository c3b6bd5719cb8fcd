// Replacing a file's content safely, wherever its path leads.
#include "FileAccess.h"

#include "FileHelpers.h"
#include "FileWrites.h"
#include "FolderFiles.h"
#include "ResolvedPath.h"

#include <QFile>

#include <fcntl.h>

WriteStatus WriteWholeFileSafely(const String &path, const RawBytes &bytes, String *reason, Flush flush, Access access)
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
    const int folder = at.folder.get();
    const bool toDisk = flush == Flush::ToDisk;
    WriteStatus status = WriteStatus::CreateFailed;
    if (!at.exists || access == Access::OwnerOnly) {
        // A file of the user's alone is made anew as such, whatever the old
        // one let others do.
        status = ReplaceFile(folder, at.name, bytes, nullptr, access == Access::OwnerOnly ? 0600 : 0666, toDisk, error);
    } else {
        // A new file in the old one's place would not be the same file for
        // its other names (hard links), nor the same file at all where the
        // folder refuses a new one or the new one cannot get the old one's
        // owner, group, ACLs and attributes: such a file is written in place.
        bool notKept = at.info.st_nlink != 1 || ::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0;
        if (!notKept)
            status = ReplaceFile(folder, at.name, bytes, &at.info, 0, toDisk, error, &notKept);
        if (notKept)
            status = WriteInPlace(folder, at.name, bytes, toDisk, error);
    }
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
