// A file's content replaced by a new file written beside it and put in its
// place in one step.
#include "FileWrites.h"

#include "FileHelpers.h"
#include "SaveFiles.h"

#include <fcntl.h>

namespace {

// Gives the new file `fd` what makes the file `name` in `folder` what it is,
// when that is still the file of status `old`.
bool keepWhatTheFileIs(int folder, const QByteArray &name, const struct stat &old, int fd, int &error)
{
    const FileDescriptor from(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened;
    if (from.get() < 0 || ::fstat(from.get(), &opened) != 0) {
        error = errno;
        return false;
    }
    if (!sameFile(opened, old)) {
        error = EAGAIN;
        return false;
    }
    return GiveWhatTheFileIs(from.get(), opened, fd, error);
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
    if (!WriteAllAt(fd.get(), bytes.data(), bytes.size(), 0, error))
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

bool WriteAllAt(int fd, const char *data, size_t size, off_t offset, int &error)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, offset);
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
        offset += written;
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
                        bool flush, int &error, bool *notKept)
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
    if (old && !keepWhatTheFileIs(folder, name, *old, fd.get(), error)) {
        if (notKept)
            *notKept = true;
    } else {
        status = writeAndRename(fd, unnamed, folder, tempName, name, bytes, flush, error);
    }
    if (status != WriteStatus::Ok) {
        if (!tempName.isEmpty())
            ::unlinkat(folder, tempName.constData(), 0);
        return status;
    }
    if (flush)
        FlushFolder(folder);
    return WriteStatus::Ok;
}
