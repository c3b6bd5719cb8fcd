#pragma once
// The real memobar executable run as a process of its own, on notes in a
// temporary folder, for the tests that end it from outside: by signals, as
// a session does, or by SIGKILL.
//
// The folder holds notes/, the working directory with the memo files,
// bin/memobar, a copy of the executable, so that its settings file
// (bin/memobar.ini) belongs to the test alone, and the program's cache and
// state folders.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class ProgramProcess {
public:
    // `executable` is the program to copy.
    explicit ProgramProcess(const QString &executable);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess &) = delete;
    ProgramProcess &operator=(const ProgramProcess &) = delete;

    // False, with the reason in errorString(), when the folder or the copy
    // could not be made.
    bool isValid() const { return valid_; }
    QString errorString() const { return error_; }

    QString notesFolder() const;
    QString binFolder() const;
    // $XDG_STATE_HOME of the program, where its recovery journal goes.
    QString stateFolder() const;
    QString notePath(const QString &name) const;
    QString settingsPath() const;

    // Starts the program in notes/. Every file that it opens for reading in
    // notes/ from then on is noticed by waitUntilRead.
    bool start();
    // Waits until the program has read `name` (in notes/) and closed it
    // again, or until it ends or `timeoutMs` passes; true when it has.
    // A note written just before the start is read by the start-up preload
    // itself (only notes left alone for some seconds are read ahead), so its
    // reading shows that the program is up and the preload under way.
    bool waitUntilRead(const QString &name, int timeoutMs);
    qint64 pid() const { return process_.processId(); }
    void sendSignal(int signal);
    // Waits until the program has ended; false when `timeoutMs` passes
    // first, and then it is killed.
    bool waitForExit(int timeoutMs);
    bool exitedNormally() const;
    int exitCode() const { return process_.exitCode(); }
    QByteArray standardError() const { return stderr_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString executable_;
    QByteArray stderr_;
    int watch_ = -1;
    bool valid_ = false;
    QString error_;
};
