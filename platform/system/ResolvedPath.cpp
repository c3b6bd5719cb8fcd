// Finding where a path leads, one entry at a time, with the links that may
// be followed and no others.
#include "ResolvedPath.h"

#include <QList>

#include <climits>
#include <fcntl.h>

namespace {

// The limit on links followed on one path, as the kernel itself applies it.
constexpr int MaxSymbolicLinks = 40;

// Puts the entries of `path` on `pending` so that the first is taken last
// off its end. A path that ends in a slash names a folder: its "." stays.
void pushEntries(QList<QByteArray> &pending, const QByteArray &path)
{
    QList<QByteArray> entries = path.split('/');
    entries.removeAll(QByteArray());
    if (path.endsWith('/'))
        entries.append(".");
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        pending.append(*it);
}

FileDescriptor openFolder(int at, const char *name)
{
    return FileDescriptor(::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

int readLink(int folder, const QByteArray &name, QByteArray &target)
{
    target.resize(PATH_MAX);
    const ssize_t length = ::readlinkat(folder, name.constData(), target.data(), size_t(target.size()));
    if (length < 0)
        return errno;
    if (length >= target.size())
        return ENAMETOOLONG;
    target.truncate(qsizetype(length));
    return target.isEmpty() ? ENOENT : 0;
}

} // namespace

bool MayFollowLink(const struct stat &link, const struct stat &folder)
{
    const uid_t user = ::geteuid();
    if (link.st_uid != user && link.st_uid != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link.st_uid == user || link.st_uid == folder.st_uid;
}

int ResolvePath(const QByteArray &path, ResolvedPath &resolved)
{
    resolved = ResolvedPath();
    if (path.isEmpty())
        return ENOENT;
    FileDescriptor folder = openFolder(AT_FDCWD, path.startsWith('/') ? "/" : ".");
    if (folder.get() < 0)
        return errno;
    QList<QByteArray> pending;
    pushEntries(pending, path);
    int links = 0;
    while (!pending.isEmpty()) {
        const QByteArray name = pending.takeLast();
        const bool last = pending.isEmpty();
        if (name == ".")
            continue;
        if (name == "..") {
            // The folder's real parent, as the kernel takes it.
            folder = openFolder(folder.get(), "..");
            if (folder.get() < 0)
                return errno;
            continue;
        }
        struct stat info;
        if (::fstatat(folder.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !last)
                return errno;
            resolved.folder = std::move(folder);
            resolved.name = name;
            return 0;
        }
        if (S_ISLNK(info.st_mode)) {
            struct stat folderInfo;
            if (::fstat(folder.get(), &folderInfo) != 0)
                return errno;
            if (!MayFollowLink(info, folderInfo)) {
                resolved.refusedLink = true;
                return EACCES;
            }
            if (++links > MaxSymbolicLinks)
                return ELOOP;
            QByteArray target;
            if (const int error = readLink(folder.get(), name, target))
                return error;
            // A relative link is relative to the folder that holds it.
            if (target.startsWith('/')) {
                folder = openFolder(AT_FDCWD, "/");
                if (folder.get() < 0)
                    return errno;
            }
            pushEntries(pending, target);
            continue;
        }
        if (last) {
            resolved.folder = std::move(folder);
            resolved.name = name;
            resolved.exists = true;
            resolved.info = info;
            return 0;
        }
        // A folder to go into. Made a link since the look just now, it is not
        // followed (ENOTDIR).
        folder = openFolder(folder.get(), name.constData());
        if (folder.get() < 0)
            return errno;
    }
    // The path names a folder ("/", ".", "..", "name/").
    if (::fstat(folder.get(), &resolved.info) != 0)
        return errno;
    resolved.folder = std::move(folder);
    resolved.name = ".";
    resolved.exists = true;
    return 0;
}
