// One running copy per notes folder, on the real program: a second start in
// the same folder, through a link too, ends at once without touching a note;
// starts in other folders run side by side; a copy that was killed blocks
// nothing.
#include "ProgramProcess.h"
#include "TestSupport.h"

#include <QDir>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Long enough for a sanitizer build on a loaded machine; the program needs a
// fraction of it.
constexpr int Deadline = 120000;

void writeNotes(const ProgramProcess &program)
{
    for (int slot = 1; slot <= 5; ++slot)
        writeFileBytes(program.notePath(memoFileName(slot)), "note\n");
}

// Starts the program's copy in `folder` and waits for it to end.
struct SecondStart {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QByteArray standardError;
    bool ended = false;
};

SecondStart startIn(const ProgramProcess &program, const QString &folder)
{
    QProcess second;
    second.setProgram(program.binFolder() + QStringLiteral("/memobar"));
    second.setWorkingDirectory(folder);
    second.setStandardInputFile(QProcess::nullDevice());
    second.start();
    SecondStart result;
    result.ended = second.waitForFinished(Deadline);
    if (!result.ended) {
        second.kill();
        second.waitForFinished();
    }
    result.exitCode = second.exitCode();
    result.status = second.exitStatus();
    result.standardError = second.readAllStandardError();
    return result;
}

} // namespace

class TestSingleCopy : public QObject {
    Q_OBJECT

private slots:
    void secondStartInTheSameFolderEndsUntouched_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("same path") << false;
        QTest::newRow("through a link to the folder") << true;
    }

    void secondStartInTheSameFolderEndsUntouched()
    {
        QFETCH(bool, throughLink);
        ProgramProcess program(QStringLiteral(MEMOBAR_PROGRAM));
        QVERIFY2(program.isValid(), qPrintable(program.errorString()));
        writeNotes(program);
        QVERIFY2(program.start(), qPrintable(program.errorString()));
        QVERIFY2(program.waitUntilRead(memoFileName(5), Deadline), "the first copy did not read its notes");

        QTemporaryDir links;
        QVERIFY2(links.isValid(), qPrintable(links.errorString()));
        QString folder = program.notesFolder();
        if (throughLink) {
            folder = links.filePath(QStringLiteral("notes"));
            QVERIFY(QFile::link(program.notesFolder(), folder));
        }
        const SecondStart second = startIn(program, folder);
        QVERIFY2(second.ended, "the second start did not end");
        QCOMPARE(second.status, QProcess::NormalExit);
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(second.standardError, QByteArray());
        // Not a note was opened by it, and the first copy runs on.
        QVERIFY(!program.waitUntilRead(memoFileName(1), 200));
        QCOMPARE(entriesOf(program.notesFolder()).size(), 5);

        program.sendSignal(SIGTERM);
        QVERIFY2(program.waitForExit(Deadline), "the first copy did not end");
        QVERIFY(program.exitedNormally());
    }

    void startsInOtherFoldersRunSideBySide()
    {
        ProgramProcess first(QStringLiteral(MEMOBAR_PROGRAM));
        ProgramProcess second(QStringLiteral(MEMOBAR_PROGRAM));
        QVERIFY2(first.isValid() && second.isValid(), "no folders for the test");
        writeNotes(first);
        writeNotes(second);
        QVERIFY(first.start());
        QVERIFY2(first.waitUntilRead(memoFileName(5), Deadline), "the first copy did not read its notes");
        QVERIFY(second.start());
        QVERIFY2(second.waitUntilRead(memoFileName(5), Deadline), "the copy in another folder did not start");
        for (ProgramProcess *program : {&first, &second}) {
            program->sendSignal(SIGTERM);
            QVERIFY(program->waitForExit(Deadline));
            QVERIFY(program->exitedNormally());
        }
    }

    void copyThatWasKilledBlocksNothing()
    {
        ProgramProcess program(QStringLiteral(MEMOBAR_PROGRAM));
        QVERIFY2(program.isValid(), qPrintable(program.errorString()));
        writeNotes(program);
        QVERIFY(program.start());
        QVERIFY2(program.waitUntilRead(memoFileName(5), Deadline), "the program did not read its notes");
        program.sendSignal(SIGKILL);
        QVERIFY(program.waitForExit(Deadline));

        QVERIFY(program.start());
        QVERIFY2(program.waitUntilRead(memoFileName(5), Deadline), "the start after the kill did not run");
        program.sendSignal(SIGTERM);
        QVERIFY(program.waitForExit(Deadline));
        QVERIFY(program.exitedNormally());
    }
};

QTEST_GUILESS_MAIN(TestSingleCopy)
#include "tst_singlecopy.moc"
