#pragma once
// The real program's six windows, created in a temporary working directory
// with a settings file of their own, and destroyed again at the end.
//
// Destroying them ends with a check that fails the running test when
// anything is left open: a modal box that waits for an answer, or a window
// outside the six forms that is still on the screen. What is found is
// hidden, so that it cannot spoil the next test.
#include "TestSupport.h"

#include <QApplication>
#include <QtTest>

#include "Application.h"
#include "Memo.h"
#include "MemoEdit.h"

class ProgramUnderTest {
public:
    ProgramUnderTest();
    ~ProgramUnderTest();
    ProgramUnderTest(const ProgramUnderTest &) = delete;
    ProgramUnderTest &operator=(const ProgramUnderTest &) = delete;

    // Creates the six forms, as the program does at start.
    void create();
    // Creates the forms and shows the main window, answering every box that
    // appears; returns the texts of those boxes in order.
    QStringList start();
    // Closes `form` as its close box does, answering every box; returns their
    // texts.
    QStringList close(class TForm *form);
    // Clicks the button of slot `number`, answering every box.
    QStringList click(int number);
    // start(), and then what the program does first once its bar is up and
    // its event loop runs: the offer of the notes an earlier run left
    // unsaved. Every box is answered with `answer` (Enter when none).
    QStringList startAnswering(std::function<void(QWidget *)> answer);
    // Ends the program as a crash would: the forms go without a word (no
    // close, no save), and the next start starts it again in the same
    // folder.
    void crash();

    const ScopedWorkingDir &dir() const { return dir_; }
    QString path(const QString &name) const { return dir_.filePath(name); }
    void write(const QString &name, const QByteArray &bytes) const { writeFileBytes(path(name), bytes); }
    QByteArray read(const QString &name) const { return readFileBytes(path(name)); }
    bool exists(const QString &name) const { return QFile::exists(path(name)); }

private:
    ScopedWorkingDir dir_;
    bool created_ = false;
};

// The memo of slot 1 to 5, and its text widget, which asking for makes.
TMemo *memoOf(int slot);
MemoEdit *editOf(int slot);

// The message that announces the missing memo file of slot 1 to 5.
QString missingFileMessage(int slot);

// A cache folder and a state folder of the test's own for as long as it
// lives, so that the text measures the program remembers and its recovery
// journal never come from, or go to, the user's.
class IsolatedUserFolders {
public:
    IsolatedUserFolders();
    ~IsolatedUserFolders();
    // $XDG_STATE_HOME, where the recovery journal goes.
    QString stateFolder() const { return dir_.filePath(QStringLiteral("state")); }

private:
    QTemporaryDir dir_;
};

// The Qt Test main for tests of the program: the toolkit is set up as the
// program sets it up.
#define MEMOBAR_TEST_MAIN(TestClass)                                                                                   \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        const IsolatedUserFolders userFolders;                                                                         \
        QApplication app(argc, argv);                                                                                  \
        if (!Application->Initialize(argc, argv))                                                                      \
            return 1;                                                                                                  \
        TestClass test;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
