// A file's content written over in place, for a file that a new file could
// not replace without changing what it is.
#include "FileWrites.h"

#include "FileHelpers.h"

#include <fcntl.h>

namespace {

// Makes sure the file system has room for `size` bytes of `fd` before its
// content is touched. Where the file system cannot reserve space, the part
// of the new content beyond the old end is written first, which changes no
// byte of the old content either.
bool reserve(int fd, off_t oldSize, const RawBytes &bytes, int &error)
{
    const off_t size = off_t(bytes.size());
    if (size == 0)
        return true;
    int reserved;
    while ((reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size)) != 0 && errno == EINTR) {
    }
    if (reserved == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS) {
        error = errno;
        return false;
    }
    return size <= oldSize || WriteAllAt(fd, bytes.data() + oldSize, size_t(size - oldSize), oldSize, error);
}

} // namespace

WriteStatus WriteInPlace(int folder, const QByteArray &name, const RawBytes &bytes, bool flush, int &error)
{
    // Never through a link, and never waiting for the reader of a FIFO put
    // in the file's place.
    FileDescriptor fd(::openat(folder, name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) {
        error = errno;
        return WriteStatus::CreateFailed;
    }
    if (!S_ISREG(info.st_mode)) {
        error = errorForNonRegular(info.st_mode);
        return WriteStatus::CreateFailed;
    }
    if (!reserve(fd.get(), info.st_size, bytes, error)) {
        // What was reserved or written beyond the old end is given back.
        [[maybe_unused]] const int ignored = ::ftruncate(fd.get(), info.st_size);
        return WriteStatus::WriteFailed;
    }
    if (!WriteAllAt(fd.get(), bytes.data(), bytes.size(), 0, error))
        return WriteStatus::WriteFailed;
    if (::ftruncate(fd.get(), off_t(bytes.size())) != 0 || (flush && !FlushToDisk(fd.get())) || fd.close() != 0) {
        error = errno;
        return WriteStatus::WriteFailed;
    }
    return WriteStatus::Ok;
}
