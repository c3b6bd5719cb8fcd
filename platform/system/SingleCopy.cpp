#include "SingleCopy.h"

#include "FileHelpers.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSocketNotifier>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

namespace {

// How long a second start tries to reach the running copy: the copy makes
// its socket right after it takes the lock, so only a start in that very
// moment has to wait at all.
constexpr auto ReachFor = std::chrono::seconds(2);
constexpr auto RetryEvery = std::chrono::milliseconds(20);

int listening = -1; // the running copy's socket, while it holds the lock
QByteArray socketPath;

// A folder of this user alone: a directory, no link, owned by the user, no
// access for anybody else.
bool isOwnPrivateFolder(const QByteArray &folder)
{
    struct stat info;
    return ::lstat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 077) == 0;
}

// Where the locks live: "memobar" in $XDG_RUNTIME_DIR, which the session
// makes for the user alone, else a folder of the user's own in /tmp.
QByteArray lockFolder()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && isOwnPrivateFolder(runtime)) {
        const QByteArray folder = QByteArray(runtime) + "/memobar";
        if ((::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST) && isOwnPrivateFolder(folder))
            return folder;
    }
    const QByteArray fallback = "/tmp/memobar-" + QByteArray::number(qulonglong(::geteuid()));
    if ((::mkdir(fallback.constData(), 0700) == 0 || errno == EEXIST) && isOwnPrivateFolder(fallback))
        return fallback;
    return QByteArray();
}

// The working directory as one name, whatever path or link led to it.
QByteArray folderKey()
{
    char canonical[PATH_MAX];
    if (!::realpath(".", canonical))
        return QByteArray();
    return QCryptographicHash::hash(QByteArray(canonical), QCryptographicHash::Sha1).toHex().left(32);
}

bool fillAddress(sockaddr_un &address, const QByteArray &path)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

void complain(const char *what)
{
    std::fprintf(stderr,
                 "memobar: cannot tell whether another copy runs in this folder (%s: %s); starting all the same\n",
                 what, std::strerror(errno));
}

// Asks the copy that holds the lock to bring its bar to the front.
void askTheRunningCopy(const QByteArray &path)
{
    sockaddr_un address;
    if (!fillAddress(address, path))
        return;
    const auto until = std::chrono::steady_clock::now() + ReachFor;
    for (;;) {
        FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (fd.get() >= 0 && ::connect(fd.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            [[maybe_unused]] const ssize_t sent = ::send(fd.get(), "front\n", 6, MSG_NOSIGNAL);
            return;
        }
        if (std::chrono::steady_clock::now() >= until) {
            std::fprintf(stderr, "memobar: another copy runs in this folder but does not answer (%s)\n",
                         std::strerror(errno));
            return;
        }
        std::this_thread::sleep_for(RetryEvery);
    }
}

// Listens for later starts in this folder. The socket is made anew by each
// copy that takes the lock, so one left by a copy that crashed is replaced.
void listenForLaterStarts(const QByteArray &path)
{
    sockaddr_un address;
    if (!fillAddress(address, path))
        return;
    ::unlink(path.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        complain("socket");
        if (fd >= 0)
            ::close(fd);
        return;
    }
    listening = fd;
    socketPath = path;
    // Only this copy removes it, as it ends; a copy killed leaves it for
    // the next one to replace.
    std::atexit([] { ::unlink(socketPath.constData()); });
}

} // namespace

bool AnotherCopyRunsHere()
{
    const QByteArray folder = lockFolder();
    const QByteArray key = folderKey();
    if (folder.isEmpty() || key.isEmpty()) {
        complain("runtime folder");
        return false;
    }
    const QByteArray lockPath = folder + '/' + key + ".lock";
    // Kept open, and so locked, until the process ends however it ends.
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) {
        complain("lock");
        return false;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        if (!held)
            complain("lock");
        ::close(lock);
        if (held)
            askTheRunningCopy(folder + '/' + key + ".socket");
        return held;
    }
    listenForLaterStarts(folder + '/' + key + ".socket");
    return false;
}

void WatchForOtherStarts(std::function<void()> bringToFront)
{
    if (listening < 0 || !QCoreApplication::instance())
        return;
    auto *notifier = new QSocketNotifier(listening, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler = std::move(bringToFront)] {
        bool asked = false;
        for (;;) {
            FileDescriptor other(::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC));
            if (other.get() < 0)
                break;
            asked = true;
        }
        if (asked)
            handler();
    });
}
