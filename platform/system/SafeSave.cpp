// Replacing a file's content safely: a new file beside it, flushed, then put
// in its place in one step.
#include "FileAccess.h"

#include "FileHelpers.h"
#include "SaveFiles.h"

#include <QFile>

#include <climits>
#include <fcntl.h>

namespace {

// The limit on links followed in a row, as the kernel itself applies it.
constexpr int MaxSymbolicLinks = 40;

// Follows `path` through symbolic links to the entry that gets the content.
// `exists` tells whether that entry exists; when it does, `info` is its
// status. A dangling link resolves to its (missing) target, which the write
// then creates.
bool resolveTarget(const QByteArray &path, QByteArray &target, bool &exists, struct stat &info, int &error)
{
    target = path;
    for (int links = 0;; ++links) {
        if (::lstat(target.constData(), &info) != 0) {
            if (errno != ENOENT) {
                error = errno;
                return false;
            }
            exists = false;
            return true;
        }
        if (!S_ISLNK(info.st_mode)) {
            exists = true;
            return true;
        }
        if (links == MaxSymbolicLinks) {
            error = ELOOP;
            return false;
        }
        QByteArray link(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(target.constData(), link.data(), size_t(link.size()));
        if (length < 0) {
            error = errno;
            return false;
        }
        if (length >= link.size()) {
            error = ENAMETOOLONG;
            return false;
        }
        link.truncate(int(length));
        // A relative link is relative to the folder that holds the link.
        if (!link.startsWith('/') && target.contains('/'))
            link = inFolder(folderOf(target), link);
        target = link;
    }
}

bool writeAll(int fd, const RawBytes &bytes, int &error)
{
    const char *data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (written == 0) {
            // A write that takes nothing would loop for ever; the device is
            // as good as full.
            error = ENOSPC;
            return false;
        }
        data += written;
        left -= size_t(written);
    }
    return true;
}

// Flushes the folder so that the rename itself survives a crash. The new
// content is in place by then, so a folder that cannot be flushed (some file
// systems refuse it) does not turn the save into a failure.
void syncFolder(const QByteArray &folder)
{
    FileDescriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

// Writes everything to the new file at `tempPath` and puts it in `target`'s
// place. The caller removes the new file when this fails.
WriteStatus writeAndReplace(int rawFd, const QByteArray &tempPath, const QByteArray &target, bool exists,
                            const struct stat &old, const RawBytes &bytes, bool flush, bool ownerOnly, int &error)
{
    FileDescriptor fd(rawFd);
    // The lock goes with the last descriptor of the file, so this one keeps
    // the new file locked until it has taken the old one's place, after the
    // other has been closed.
    const FileDescriptor lock(::fcntl(rawFd, F_DUPFD_CLOEXEC, 0));
    if (ownerOnly) {
        // Made before the first byte is written, also for a file that was
        // there with wider permissions.
        if (::fchmod(fd.get(), 0600) != 0) {
            error = errno;
            return WriteStatus::CreateFailed;
        }
    } else if (exists) {
        // The owner first: changing it may clear set-user-ID bits that the
        // mode then puts back. Only the file's owner or root may give a
        // file away, so failing here is normal and harmless.
        if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
            // Keeping the group alone may still be allowed.
            [[maybe_unused]] const int ignored = ::fchown(fd.get(), uid_t(-1), old.st_gid);
        }
        if (::fchmod(fd.get(), old.st_mode & 07777) != 0) {
            error = errno;
            return WriteStatus::CreateFailed;
        }
    }
    if (!writeAll(fd.get(), bytes, error))
        return WriteStatus::WriteFailed;
    // A file system that cannot flush at all (EINVAL) holds the content as
    // safely as it can; only a failed flush of one that can is a failure.
    if ((flush && ::fsync(fd.get()) != 0 && errno != EINVAL) || fd.close() != 0) {
        error = errno;
        return WriteStatus::WriteFailed;
    }
    if (::rename(tempPath.constData(), target.constData()) != 0) {
        error = errno;
        return WriteStatus::CreateFailed;
    }
    return WriteStatus::Ok;
}

} // namespace

WriteStatus WriteWholeFileSafely(const String &path, const RawBytes &bytes, String *reason, Flush flush, Access access)
{
    const QByteArray name = QFile::encodeName(path);
    QByteArray target;
    bool exists = false;
    struct stat old;
    int error = 0;
    if (name.isEmpty()) {
        setReason(reason, ENOENT);
        return WriteStatus::CreateFailed;
    }
    if (!resolveTarget(name, target, exists, old, error)) {
        setReason(reason, error);
        return WriteStatus::CreateFailed;
    }
    if (exists && !S_ISREG(old.st_mode)) {
        setReason(reason, errorForNonRegular(old.st_mode));
        return WriteStatus::CreateFailed;
    }
    if (!exists && target.endsWith('/')) {
        setReason(reason, EISDIR);
        return WriteStatus::CreateFailed;
    }
    // Replacing the file needs only the folder's permission; asking for the
    // file's own keeps a read-only file read-only, as opening it for writing
    // would. The effective IDs are the ones that opening would check.
    if (exists && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0) {
        setReason(reason, errno);
        return WriteStatus::CreateFailed;
    }

    const QByteArray folder = folderOf(target);
    RemoveAbandonedSaveFiles(folder, nameOf(target));
    QByteArray tempPath;
    // An existing file's mode is set on the new file before any byte is
    // written; until then nobody else may read it.
    const bool ownerOnly = access == Access::OwnerOnly;
    const int fd = CreateSaveFile(folder, nameOf(target), exists || ownerOnly ? 0600 : 0666, tempPath);
    if (fd < 0) {
        setReason(reason, errno);
        return WriteStatus::CreateFailed;
    }
    const WriteStatus status =
        writeAndReplace(fd, tempPath, target, exists, old, bytes, flush == Flush::ToDisk, ownerOnly, error);
    if (status != WriteStatus::Ok) {
        ::unlink(tempPath.constData());
        setReason(reason, error);
        return status;
    }
    if (flush == Flush::ToDisk)
        syncFolder(folder);
    return WriteStatus::Ok;
}
