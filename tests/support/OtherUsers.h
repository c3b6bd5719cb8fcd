#pragma once
// Acting as local users other than the one running the tests, for cases that
// need the files of one user met by another: a test running as root prepares
// the files, gives them to their owners, and runs the subject as the user.
#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

struct LocalUser {
    uid_t uid;
    gid_t gid;
};

// The local user of that name ("nobody", "daemon"), when there is one.
std::optional<LocalUser> localUser(const char *name);

// True when this process is root of the whole system, which may act as
// other users; a test of two users skips without.
bool mayActAsOtherUsers();

// Gives the file system entry `path` (a link itself, not what it points
// to) to `user`; false when that fails.
bool giveTo(const QString &path, const LocalUser &user);

// Runs `work` in a child process as `user`, with no other groups and no
// capabilities, and returns what it returned; the child's failure to become
// the user or its crash gives a text that says so, prefixed by "!".
QByteArray runAs(const LocalUser &user, const std::function<QByteArray()> &work);
