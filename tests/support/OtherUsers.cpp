/*
 * Finds local accounts, hands files to them and runs a function under their IDs in a forked child.
 * A caller looks up the user, checks that the process may switch IDs, prepares the files, then
 * passes the work. The child sends its result back through a pipe, and failures come back as texts
 * starting with "!".
 */
#include "OtherUsers.h"

#include <QFile>

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

std::optional<LocalUser> localUser(const char *name)
{
    const struct passwd *entry = ::getpwnam(name);
    if (!entry)
        return std::nullopt;
    return LocalUser{entry->pw_uid, entry->pw_gid};
}

bool mayActAsOtherUsers()
{
    // Root of a user namespace has no other users to become.
    QFile map(QStringLiteral("/proc/self/uid_map"));
    // The kernel pads the columns of the map, so simplified() reduces them to single spaces before
    // the comparison.
    return ::geteuid() == 0 && map.open(QIODevice::ReadOnly)
        && map.readAll().simplified() == QByteArray("0 0 4294967295") && localUser("nobody") && localUser("daemon");
}

bool giveTo(const QString &path, const LocalUser &user)
{
    return ::lchown(QFile::encodeName(path).constData(), user.uid, user.gid) == 0;
}

QByteArray runAs(const LocalUser &user, const std::function<QByteArray()> &work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "!no pipe";
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return "!no child";
    }
    if (child == 0) {
        ::close(channel[0]);
        // From root to another user, all capabilities go with the IDs.
        QByteArray result = "!cannot become the user";
        // The order matters: once the user ID is changed, the process may no longer change its
        // groups.
        if (::setgroups(0, nullptr) == 0 && ::setresgid(user.gid, user.gid, user.gid) == 0
            && ::setresuid(user.uid, user.uid, user.uid) == 0)
            result = work();
        const char *at = result.constData();
        qsizetype left = result.size();
        while (left > 0) {
            const ssize_t written = ::write(channel[1], at, size_t(left));
            if (written <= 0 && errno != EINTR)
                break;
            if (written > 0) {
                at += written;
                left -= written;
            }
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    // Reading to the end comes before waitpid: a child whose result exceeds the pipe's capacity
    // blocks in write until someone reads.
    QByteArray result;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
        if (got > 0)
            result.append(buffer, got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // What arrived before a crash is dropped, so a cut result is not taken for a whole one.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "!the child crashed";
    return result;
}
