// A file's content replaced by a new file written beside it and put in its
// place in one step.
#include "FileWrites.h"

#include "FileHelpers.h"
#include "SaveFiles.h"

#include <fcntl.h>

namespace {

// Gives the new file `fd` the owner, group and mode of the old one. The
// owner first: changing it may clear set-user-ID bits that the mode then
// puts back. Only the file's owner or root may give a file away, so failing
// there is normal and harmless.
bool takeOwnerAndMode(int fd, const struct stat &old, int &error)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Keeping the group alone may still be allowed.
        [[maybe_unused]] const int ignored = ::fchown(fd, uid_t(-1), old.st_gid);
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
        error = errno;
        return false;
    }
    return true;
}

// Writes everything to the new file `fd` and puts it in the place of `name`
// in `folder`. An unnamed file gets its name `tempName` only once it is
// complete and flushed; a named one has it already. The caller removes the
// named file when this fails.
WriteStatus writeAndRename(FileDescriptor &fd, bool unnamed, int folder, QByteArray &tempName, const QByteArray &name,
                           const RawBytes &bytes, bool flush, int &error)
{
    // The lock goes with the last descriptor of the file, so this one keeps
    // the new file locked, and an unnamed one alive, until it has taken the
    // old one's place, after the other has been closed.
    const FileDescriptor lock(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
    if (!WriteAll(fd.get(), bytes.data(), bytes.size(), error))
        return WriteStatus::WriteFailed;
    // Closing can be the first sign of a failed write on some file systems.
    if ((flush && !FlushToDisk(fd.get())) || fd.close() != 0) {
        error = errno;
        return WriteStatus::WriteFailed;
    }
    // The old file is let go of after the rename: the last reference to it
    // frees its blocks, which would otherwise take the rename milliseconds
    // for a large file. Between the naming and the rename, a process killed
    // leaves the new file behind, so that moment is kept short.
    const FileDescriptor old(::openat(folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (unnamed && !NameSaveFile(lock.get(), folder, name, tempName)) {
        error = errno;
        return WriteStatus::CreateFailed;
    }
    if (::renameat(folder, tempName.constData(), folder, name.constData()) != 0) {
        error = errno;
        return WriteStatus::CreateFailed;
    }
    return WriteStatus::Ok;
}

} // namespace

bool WriteAll(int fd, const char *data, size_t size, int &error)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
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
        size -= size_t(written);
    }
    return true;
}

bool FlushToDisk(int fd)
{
    return ::fsync(fd) == 0 || errno == EINVAL;
}

void FlushFolder(int folder)
{
    const FileDescriptor fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

WriteStatus ReplaceFile(int folder, const QByteArray &name, const RawBytes &bytes, const struct stat *old, mode_t mode,
                        bool flush, int &error)
{
    // Named files of killed saves are only left where the file system has
    // no unnamed ones, or in the moment between the naming and the rename.
    RemoveAbandonedSaveFiles(folder, name);
    // An existing file's mode is set on the new file before any byte is
    // written; until then nobody else may read it.
    const mode_t createMode = old ? 0600 : mode;
    QByteArray tempName;
    FileDescriptor fd(CreateUnnamedSaveFile(folder, createMode));
    const bool unnamed = fd.get() >= 0;
    if (!unnamed && errno == EOPNOTSUPP)
        fd = FileDescriptor(CreateSaveFile(folder, name, createMode, tempName));
    if (fd.get() < 0) {
        error = errno;
        return WriteStatus::CreateFailed;
    }
    WriteStatus status = WriteStatus::CreateFailed;
    if (!old || takeOwnerAndMode(fd.get(), *old, error))
        status = writeAndRename(fd, unnamed, folder, tempName, name, bytes, flush, error);
    if (status != WriteStatus::Ok) {
        if (!tempName.isEmpty())
            ::unlinkat(folder, tempName.constData(), 0);
        return status;
    }
    if (flush)
        FlushFolder(folder);
    return WriteStatus::Ok;
}
