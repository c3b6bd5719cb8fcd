/*
 * SIGTERM, SIGHUP, SIGINT and the session manager's request to save all lead to one handler. A
 * caught signal only writes a byte to a pipe; a notifier on the read end then calls the handler
 * from the event loop, where ordinary code may run. The handler can be called more than once.
 */
#include "SessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int wakeReadEnd = -1;
int wakeWriteEnd = -1;

extern "C" void onTerminatingSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // Nothing else is safe here; a full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t ignored = write(wakeWriteEnd, &byte, 1);
    errno = saved;
}

} // namespace

void CatchSessionEndSignals()
{
    // The byte of a signal caught before WatchSessionEnd runs stays in the pipe until the notifier
    // there reads it.
    if (wakeWriteEnd >= 0)
        return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    wakeReadEnd = fds[0];
    wakeWriteEnd = fds[1];

    struct sigaction action {};
    action.sa_handler = onTerminatingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
}

void WatchSessionEnd(std::function<void()> handler)
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    auto shared = std::make_shared<std::function<void()>>(std::move(handler));

    // Called directly, the handler has finished before Qt answers the session manager.
    QObject::connect(
        app, &QGuiApplication::commitDataRequest, app, [shared](QSessionManager &) { (*shared)(); },
        Qt::DirectConnection);

    CatchSessionEndSignals();
    if (wakeReadEnd < 0)
        return;
    auto *notifier = new QSocketNotifier(wakeReadEnd, QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [shared, fd = wakeReadEnd] {
        char buffer[64];
        // Emptied until the non-blocking read fails, so several signals waiting together give one
        // call.
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
        (*shared)();
    });
}
