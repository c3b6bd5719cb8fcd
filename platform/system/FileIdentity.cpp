// What makes a file what it is besides its content, given from an old file
// to the new one that is to take its place.
#include "FileWrites.h"

#include "FileHelpers.h"

#include <QByteArray>
#include <QList>

#include <sys/xattr.h>

namespace {

// The names of the extended attributes of `fd`: ACLs (system.posix_acl_*),
// user.*, security.* and whatever else the file system holds. A file system
// without extended attributes has none.
bool attributeNames(int fd, QList<QByteArray> &names, int &error)
{
    names.clear();
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP)
                return true;
            error = errno;
            return false;
        }
        QByteArray list(qsizetype(size), Qt::Uninitialized);
        const ssize_t got = ::flistxattr(fd, list.data(), size_t(list.size()));
        if (got < 0 && errno == ERANGE)
            continue; // grew in between
        if (got < 0) {
            error = errno;
            return false;
        }
        list.truncate(qsizetype(got));
        for (const QByteArray &name : list.split('\0')) {
            if (!name.isEmpty())
                names.append(name);
        }
        return true;
    }
}

// The value of the attribute `name` of `fd`; false when it has none or it
// cannot be read.
bool attributeValue(int fd, const QByteArray &name, QByteArray &value, int &error)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.constData(), nullptr, 0);
        if (size < 0) {
            error = errno;
            return false;
        }
        value.resize(qsizetype(size));
        const ssize_t got = ::fgetxattr(fd, name.constData(), value.data(), size_t(value.size()));
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0) {
            error = errno;
            return false;
        }
        value.truncate(qsizetype(got));
        return true;
    }
}

// Makes the extended attributes of `to` those of `from`: each one set to the
// same value, and those that `from` does not have (such as an ACL inherited
// from the folder's default ACL) removed.
bool takeAttributes(int from, int to, int &error)
{
    QList<QByteArray> wanted;
    QList<QByteArray> present;
    if (!attributeNames(from, wanted, error) || !attributeNames(to, present, error))
        return false;
    for (const QByteArray &name : present) {
        if (!wanted.contains(name) && ::fremovexattr(to, name.constData()) != 0) {
            error = errno;
            return false;
        }
    }
    for (const QByteArray &name : wanted) {
        QByteArray value;
        QByteArray already;
        if (!attributeValue(from, name, value, error))
            return false;
        if (present.contains(name) && attributeValue(to, name, already, error) && already == value)
            continue;
        if (::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) != 0) {
            error = errno;
            return false;
        }
    }
    return true;
}

} // namespace

bool GiveWhatTheFileIs(int from, const struct stat &old, int to, int &error)
{
    // The owner first: giving a file away clears its set-user-ID bits and
    // file capabilities, which the attributes and the mode then put back.
    // Only root may give a file to another user, and only a member of a
    // group may give it that group: for anyone else the new file could not
    // be the old one's.
    struct stat made;
    if (::fstat(to, &made) != 0) {
        error = errno;
        return false;
    }
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(to, old.st_uid, old.st_gid) != 0) {
        error = errno;
        return false;
    }
    // The ACL before the mode: setting the ACL sets the permission bits, and
    // the mode then gives the same ones, with the set-ID and sticky bits.
    if (!takeAttributes(from, to, error))
        return false;
    if (::fchmod(to, old.st_mode & 07777) != 0) {
        error = errno;
        return false;
    }
    return true;
}
