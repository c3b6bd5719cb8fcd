#include "FileAccess.h"

#include "Exceptions.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

#include <cstring>

#include <cerrno>
#include <new>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>

namespace {

// The limit on links followed in a row, as the kernel itself applies it.
constexpr int MaxSymbolicLinks = 40;

void setReason(String *reason, int errorNumber)
{
    if (reason)
        *reason = SystemErrorText(errorNumber);
}

// Closes a descriptor on scope exit.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return fd_; }
    // Closes now and reports close's own error, which can be the first sign
    // of a failed write on some file systems.
    int close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// The reason given for an entry that is neither a regular file nor a
// directory (a FIFO, a device, a socket): the program reads and writes only
// ordinary files.
constexpr int NotRegularFileError = ENOTSUP;

int errorForNonRegular(mode_t mode)
{
    return S_ISDIR(mode) ? EISDIR : NotRegularFileError;
}

QByteArray folderOf(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray inFolder(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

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

constexpr char TemporaryLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int TemporarySuffixLength = 6;

// True when `entry` is a name that createTemporaryFile gives for `name`.
bool isTemporaryNameFor(const char *entry, const QByteArray &name)
{
    const size_t length = std::strlen(entry);
    const size_t prefix = size_t(name.size()) + 2;
    if (length != prefix + TemporarySuffixLength || entry[0] != '.' || entry[prefix - 1] != '.'
        || std::memcmp(entry + 1, name.constData(), size_t(name.size())) != 0)
        return false;
    for (size_t i = prefix; i < length; ++i) {
        if (!std::strchr(TemporaryLetters, entry[i]))
            return false;
    }
    return true;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the new files that earlier saves of `name` in `folder` left behind
// when the process was killed before it could put them in place or remove
// them. A save holds a lock on its new file until it is done, so a file that
// can be locked belongs to no running save; only the user's own files are
// looked at. Done before each save, so that at most one such file per name
// is ever left, and so that its space is free again for the save.
void removeAbandonedTemporaryFiles(const QByteArray &folder, const QByteArray &name)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const struct dirent *entry = ::readdir(dir)) {
        if (!isTemporaryNameFor(entry->d_name, name))
            continue;
        const QByteArray path = inFolder(folder, entry->d_name);
        FileDescriptor fd(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened;
        struct stat named;
        if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)
            || opened.st_uid != ::geteuid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Removed only while it is still the file that was locked.
        if (::lstat(path.constData(), &named) == 0 && sameFile(opened, named))
            ::unlink(path.constData());
    }
    ::closedir(dir);
}

// Creates a new file named ".<name>.XXXXXX" in `folder`, as mkstemp does, but
// with `mode` given to open so that the umask and a default ACL of the
// folder apply to it as they would to the file itself. The file is locked
// for as long as the descriptor (or a duplicate of it) stays open, which
// tells removeAbandonedTemporaryFiles that it is in use.
int createTemporaryFile(const QByteArray &folder, const QByteArray &name, mode_t mode, QByteArray &tempPath)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray suffix(TemporarySuffixLength, Qt::Uninitialized);
        for (char &c : suffix)
            c = TemporaryLetters[QRandomGenerator::global()->bounded(int(sizeof TemporaryLetters - 1))];
        tempPath = inFolder(folder, '.' + name + '.' + suffix);
        const int fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        int locked;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        // Where the file system has no locks, no clean-up can lock the file
        // either, and so none removes it.
        if (locked != 0)
            return fd;
        // Another process's clean-up may have locked and removed the file in
        // the moment before it was locked here; then it is made anew.
        struct stat opened;
        struct stat named;
        if (::fstat(fd, &opened) == 0 && ::lstat(tempPath.constData(), &named) == 0 && sameFile(opened, named))
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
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
                            const struct stat &old, const RawBytes &bytes, bool flush, int &error)
{
    FileDescriptor fd(rawFd);
    // The lock goes with the last descriptor of the file, so this one keeps
    // the new file locked until it has taken the old one's place, after the
    // other has been closed.
    const FileDescriptor lock(::fcntl(rawFd, F_DUPFD_CLOEXEC, 0));
    if (exists) {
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

ReadStatus ReadWholeFile(const String &path, RawBytes &bytes, String *reason, size_t limit, long long *size,
                         FileStamp *stamp)
{
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so that opening a FIFO with no writer returns at once
    // instead of waiting for one; it is refused below in any case.
    FileDescriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        setReason(reason, error);
        return error == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
    }
    struct stat info;
    if (::fstat(fd.get(), &info) != 0) {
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
            const ssize_t got = ::read(fd.get(), &content[used], content.size() - used);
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

WriteStatus WriteWholeFileSafely(const String &path, const RawBytes &bytes, String *reason, Flush flush)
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
    removeAbandonedTemporaryFiles(folder, nameOf(target));
    QByteArray tempPath;
    // An existing file's mode is set on the new file before any byte is
    // written; until then nobody else may read it.
    const int fd = createTemporaryFile(folder, nameOf(target), exists ? 0600 : 0666, tempPath);
    if (fd < 0) {
        setReason(reason, errno);
        return WriteStatus::CreateFailed;
    }
    const WriteStatus status = writeAndReplace(fd, tempPath, target, exists, old, bytes, flush == Flush::ToDisk, error);
    if (status != WriteStatus::Ok) {
        ::unlink(tempPath.constData());
        setReason(reason, error);
        return status;
    }
    if (flush == Flush::ToDisk)
        syncFolder(folder);
    return WriteStatus::Ok;
}

bool IsExistingNonDirectory(const String &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}
