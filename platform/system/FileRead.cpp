// Reading whole files, and telling one state of a file from another.
#include "FileAccess.h"

#include "FileHelpers.h"
#include "FolderFiles.h"
#include "ResolvedPath.h"

#include <QFile>

#include <ctime>
#include <fcntl.h>
#include <new>

namespace {

long long nanoseconds(const struct timespec &t)
{
    return (long long)t.tv_sec * 1000000000ll + t.tv_nsec;
}

FileStamp stampOf(const struct stat &info)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    FileStamp stamp;
    stamp.device = (unsigned long long)info.st_dev;
    stamp.inode = (unsigned long long)info.st_ino;
    stamp.size = (long long)info.st_size;
    stamp.modifiedNs = nanoseconds(info.st_mtim);
    stamp.changedNs = nanoseconds(info.st_ctim);
    stamp.takenNs = nanoseconds(now);
    return stamp;
}

} // namespace

bool SameFileState(const FileStamp &a, const FileStamp &b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modifiedNs == b.modifiedNs
        && a.changedNs == b.changedNs;
}

bool StampOfFile(const String &path, FileStamp &stamp)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    stamp = stampOf(info);
    return true;
}

namespace {

// Reads the open file `fd` as ReadWholeFile describes.
ReadStatus readOpened(int fd, RawBytes &bytes, String *reason, size_t limit, long long *size, FileStamp *stamp)
{
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        setReason(reason, errno);
        return ReadStatus::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        setReason(reason, errorForNonRegular(info.st_mode));
        return ReadStatus::Failed;
    }
    if (stamp)
        *stamp = stampOf(info);
    // Refused without a byte read: a file far larger than the memory left
    // would otherwise be read until the memory runs out.
    if (info.st_size > 0 && (unsigned long long)info.st_size > limit) {
        if (size)
            *size = (long long)info.st_size;
        return ReadStatus::TooLarge;
    }

    RawBytes content;
    // The size is a hint only: the file may change while it is read, so the
    // loop reads until the end whatever the size said. One byte more than
    // the size lets the end show without growing the buffer.
    constexpr size_t Chunk = 64 * 1024;
    size_t used = 0;
    try {
        content.resize(size_t(info.st_size) + 1 > Chunk ? size_t(info.st_size) + 1 : Chunk);
        for (;;) {
            if (used == content.size())
                content.resize(content.size() * 2);
            const ssize_t got = ::read(fd, &content[used], content.size() - used);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                setReason(reason, errno);
                return ReadStatus::Failed;
            }
            if (got == 0)
                break;
            used += size_t(got);
            // The file grew while it was read.
            if (used > limit) {
                if (size)
                    *size = (long long)used;
                return ReadStatus::TooLarge;
            }
        }
    } catch (const std::bad_alloc &) {
        // A file larger than the memory left is a file that cannot be read.
        setReason(reason, ENOMEM);
        return ReadStatus::Failed;
    }
    content.resize(used);
    bytes.swap(content);
    return ReadStatus::Ok;
}

// Opens `name` in `folder` for reading, never through a link. Non-blocking,
// so that opening a FIFO with no writer returns at once instead of waiting
// for one; it is refused in any case.
int openForReading(int folder, const QByteArray &name)
{
    return ::openat(folder, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
}

// How often a read looks for the file anew when a link took its place
// between the look and the opening.
constexpr int ReadAttempts = 8;

} // namespace

ReadStatus ReadWholeFile(const String &path, RawBytes &bytes, String *reason, size_t limit, long long *size,
                         FileStamp *stamp)
{
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 1;; ++attempt) {
        ResolvedPath at;
        const int error = ResolvePath(name, at);
        if (error != 0 || !at.exists) {
            setReason(reason, error != 0 ? error : ENOENT);
            return error == 0 || error == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
        }
        if (!S_ISREG(at.info.st_mode)) {
            setReason(reason, errorForNonRegular(at.info.st_mode));
            return ReadStatus::Failed;
        }
        FileDescriptor fd(openForReading(at.folder.get(), at.name));
        if (fd.get() >= 0)
            return readOpened(fd.get(), bytes, reason, limit, size, stamp);
        if (errno == ELOOP && attempt < ReadAttempts)
            continue;
        const int openError = errno;
        setReason(reason, openError);
        return openError == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
    }
}

ReadStatus ReadFileInFolder(int folder, const QByteArray &name, RawBytes &bytes, String *reason, size_t limit)
{
    FileDescriptor fd(openForReading(folder, name));
    if (fd.get() < 0) {
        const int error = errno;
        setReason(reason, error);
        return error == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
    }
    return readOpened(fd.get(), bytes, reason, limit, nullptr, nullptr);
}

bool IsExistingNonDirectory(const String &path)
{
    // A link refused on the way counts as there: reading it then says why.
    ResolvedPath at;
    const int error = ResolvePath(QFile::encodeName(path), at);
    if (error != 0)
        return at.refusedLink;
    return at.exists && !S_ISDIR(at.info.st_mode);
}
