/*
 * Runs a copy of the program in a temporary folder of its own and lets a test follow and end it.
 * The constructor prepares the folders and the process; start() sets an inotify watch on the notes
 * and launches the program. After that waitUntilRead() takes events from the watch, signals go to
 * the running process, and waitForExit() collects the end. Both waits add to the same standard
 * error text, which each start clears.
 */
#include "ProgramProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

ProgramProcess::ProgramProcess(const QString &executable)
{
    if (!dir_.isValid()) {
        error_ = dir_.errorString();
        return;
    }
    QDir root(dir_.path());
    if (!root.mkdir(QStringLiteral("notes")) || !root.mkdir(QStringLiteral("bin"))) {
        error_ = QStringLiteral("cannot make the folders in %1").arg(dir_.path());
        return;
    }
    // The program runs from a copy because its settings file is expected beside the executable,
    // and each test needs its own.
    executable_ = binFolder() + QStringLiteral("/memobar");
    QFile original(executable);
    if (!original.copy(executable_)) {
        error_ = QStringLiteral("cannot copy %1: %2").arg(executable, original.errorString());
        return;
    }
    process_.setProgram(executable_);
    process_.setWorkingDirectory(notesFolder());
    // Nothing is read from standard input; what the program writes to
    // standard output is of no interest.
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.setStandardOutputFile(QProcess::nullDevice());
    // Text measures and the recovery journal are kept in folders of the
    // test's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), dir_.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), stateFolder());
    process_.setProcessEnvironment(environment);
    // Set only here, so each early return above leaves its reason in error_ instead.
    valid_ = true;
}

ProgramProcess::~ProgramProcess()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(10000);
    }
    if (watch_ >= 0)
        ::close(watch_);
}

QString ProgramProcess::notesFolder() const
{
    return dir_.filePath(QStringLiteral("notes"));
}

QString ProgramProcess::binFolder() const
{
    return dir_.filePath(QStringLiteral("bin"));
}

QString ProgramProcess::stateFolder() const
{
    return dir_.filePath(QStringLiteral("state"));
}

QString ProgramProcess::notePath(const QString &name) const
{
    return notesFolder() + QLatin1Char('/') + name;
}

QString ProgramProcess::settingsPath() const
{
    return binFolder() + QStringLiteral("/memobar.ini");
}

bool ProgramProcess::start()
{
    // A fresh watch drops unread events of an earlier run, which would otherwise pass for reads of
    // this one. It is in place before the launch, so no early read is missed.
    if (watch_ >= 0)
        ::close(watch_);
    // Reading a note ends with closing it unwritten; the program opens the
    // memo files for nothing else.
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ < 0 || inotify_add_watch(watch_, QFile::encodeName(notesFolder()).constData(), IN_CLOSE_NOWRITE) < 0) {
        error_ = QStringLiteral("inotify: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    stderr_.clear();
    process_.start();
    if (!process_.waitForStarted(30000)) {
        error_ = process_.errorString();
        return false;
    }
    return true;
}

bool ProgramProcess::waitUntilRead(const QString &name, int timeoutMs)
{
    const QByteArray wanted = QFile::encodeName(name);
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        pollfd fd{watch_, POLLIN, 0};
        // Waits at most 50 ms at a time, so that the checks below run even when no note is
        // touched.
        const int ready = ::poll(&fd, 1, int(qMin<qint64>(50, deadline.remainingTime())));
        if (ready > 0) {
            alignas(inotify_event) char buffer[4096];
            const ssize_t length = ::read(watch_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                // The name is padded with NULs that len counts, so the comparison stops at the
                // first one. A match discards the later events in the buffer, and a later call
                // does not see them.
                if (event->len > 0 && wanted == event->name)
                    return true;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        // Keeps standard error drained and notices an early end.
        stderr_ += process_.readAllStandardError();
        // No event loop runs here, so waitForFinished(0) is what lets QProcess notice the exit.
        if (process_.state() == QProcess::NotRunning || process_.waitForFinished(0))
            return false;
    }
    return false;
}

void ProgramProcess::sendSignal(int signal)
{
    ::kill(pid_t(process_.processId()), signal);
}

bool ProgramProcess::waitForExit(int timeoutMs)
{
    const bool ended = process_.waitForFinished(timeoutMs);
    // A program that outlasts the timeout is killed and reaped, yet the result stays false.
    if (!ended) {
        process_.kill();
        process_.waitForFinished(10000);
    }
    stderr_ += process_.readAllStandardError();
    return ended;
}

bool ProgramProcess::exitedNormally() const
{
    // Death by a signal such as SIGKILL gives CrashExit; an exit with a nonzero code still counts
    // as normal.
    return process_.exitStatus() == QProcess::NormalExit;
}
