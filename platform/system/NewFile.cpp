// Writing a file that must not be there yet.
#include "FileAccess.h"

#include "FileHelpers.h"

#include <QFile>

#include <fcntl.h>

WriteStatus WriteNewFile(const String &path, const RawBytes &bytes, String *reason)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL refuses what is there, a link included, so the name is never
    // taken from another file.
    FileDescriptor fd(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        setReason(reason, errno);
        return WriteStatus::CreateFailed;
    }
    const char *data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd.get(), data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            setReason(reason, written == 0 ? ENOSPC : errno);
            ::unlink(name.constData());
            return WriteStatus::WriteFailed;
        }
        data += written;
        left -= size_t(written);
    }
    if ((::fsync(fd.get()) != 0 && errno != EINVAL) || fd.close() != 0) {
        setReason(reason, errno);
        ::unlink(name.constData());
        return WriteStatus::WriteFailed;
    }
    return WriteStatus::Ok;
}
