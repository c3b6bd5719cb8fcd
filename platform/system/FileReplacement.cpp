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

// Writes everything to the new file `fd`, named `tempName` in `folder`, and
// puts it in the place of `name`. The caller removes the new file when this
// fails.
WriteStatus writeAndRename(FileDescriptor &fd, int folder, const QByteArray &tempName, const QByteArray &name,
                           const RawBytes &bytes, bool flush, int &error)
{
    // The lock goes with the last descriptor of the file, so this one keeps
    // the new file locked until it has taken the old one's place, after the
    // other has been closed.
    const FileDescriptor lock(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
    if (!WriteAll(fd.get(), bytes.data(), bytes.size(), error))
        return WriteStatus::WriteFailed;
    if ((flush && !FlushToDisk(fd.get())) || fd.close() != 0) {
        error = errno;
        return WriteStatus::WriteFailed;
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
    RemoveAbandonedSaveFiles(folder, name);
    QByteArray tempName;
    // An existing file's mode is set on the new file before any byte is
    // written; until then nobody else may read it.
    FileDescriptor fd(CreateSaveFile(folder, name, old ? 0600 : mode, tempName));
    if (fd.get() < 0) {
        error = errno;
        return WriteStatus::CreateFailed;
    }
    WriteStatus status = WriteStatus::CreateFailed;
    if (!old || takeOwnerAndMode(fd.get(), *old, error))
        status = writeAndRename(fd, folder, tempName, name, bytes, flush, error);
    if (status != WriteStatus::Ok) {
        ::unlinkat(folder, tempName.constData(), 0);
        return status;
    }
    if (flush)
        FlushFolder(folder);
    return WriteStatus::Ok;
}
