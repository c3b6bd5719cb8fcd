#include "SaveFiles.h"

#include "FileHelpers.h"

#include <QRandomGenerator>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>

namespace {

constexpr char TemporaryLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int TemporarySuffixLength = 6;

// True when `entry` is a name that CreateSaveFile gives for `name`.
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

// The tries at a name that is free.
constexpr int Attempts = 100;

QByteArray temporaryNameFor(const QByteArray &name)
{
    QByteArray suffix(TemporarySuffixLength, Qt::Uninitialized);
    for (char &c : suffix)
        c = TemporaryLetters[QRandomGenerator::global()->bounded(int(sizeof TemporaryLetters - 1))];
    return '.' + name + '.' + suffix;
}

bool lock(int fd)
{
    int locked;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    return locked == 0;
}

// True when an unnamed file can be given a name: through its entry in
// /proc/self/fd, which needs no privilege (linkat's AT_EMPTY_PATH does).
bool unnamedFilesCanBeNamed()
{
    static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
    return procFds;
}

} // namespace

void RemoveAbandonedSaveFiles(int folder, const QByteArray &name)
{
    // The folder as it was opened (with O_PATH), now for reading its entries.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR *dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return;
    }
    while (const struct dirent *entry = ::readdir(dir)) {
        if (!isTemporaryNameFor(entry->d_name, name))
            continue;
        FileDescriptor fd(::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened;
        struct stat named;
        if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid()
            || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Removed only while it is still the file that was locked.
        if (::fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named))
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(dir);
}

int CreateSaveFile(int folder, const QByteArray &name, mode_t mode, QByteArray &tempName)
{
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        tempName = temporaryNameFor(name);
        const int fd =
            ::openat(folder, tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // Where the file system has no locks, no clean-up can lock the file
        // either, and so none removes it.
        if (!lock(fd))
            return fd;
        // Another process's clean-up may have locked and removed the file in
        // the moment before it was locked here; then it is made anew.
        struct stat opened;
        struct stat named;
        if (::fstat(fd, &opened) == 0 && ::fstatat(folder, tempName.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && sameFile(opened, named))
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

int CreateUnnamedSaveFile(int folder, mode_t mode)
{
    if (!unnamedFilesCanBeNamed()) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0) {
        // A kernel without O_TMPFILE takes it for a folder opened to write
        // (EISDIR); a file system without it says EOPNOTSUPP.
        if (errno == EISDIR || errno == EINVAL)
            errno = EOPNOTSUPP;
        return -1;
    }
    // Locked from the start, so that the name it gets is never taken for an
    // abandoned file's.
    lock(fd);
    return fd;
}

bool NameSaveFile(int fd, int folder, const QByteArray &name, QByteArray &tempName)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        tempName = temporaryNameFor(name);
        if (::linkat(AT_FDCWD, self.constData(), folder, tempName.constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}
