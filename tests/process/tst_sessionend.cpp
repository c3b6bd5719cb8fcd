// The end of a session, on the real program: SIGTERM, SIGHUP and SIGINT
// make it save every note that holds text, as closing the bar does, and end
// without waiting for anyone. Notes written with LF-only line breaks come
// back with CR LF only if the exit save really ran.
#include "Dialogs.h"
#include "Exceptions.h"
#include "ProgramProcess.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Long enough for a sanitizer build on a loaded machine; the program needs a
// fraction of it.
constexpr int Deadline = 120000;

QByteArray noteWithLf(int slot)
{
    return QStringLiteral("メモ %1\nsecond line\n\nlast line without a break").arg(slot).toUtf8();
}

QStringList temporaryFilesIn(const QString &folder)
{
    QStringList found;
    for (const QString &entry : entriesOf(folder)) {
        if (entry.startsWith(QLatin1Char('.')))
            found << entry;
    }
    return found;
}

} // namespace

class TestSessionEnd : public QObject {
    Q_OBJECT

private slots:
    void signalSavesEveryNoteThatHoldsText_data();
    void signalSavesEveryNoteThatHoldsText();
    void signalDuringStartUpMessage();
    void failedSaveIsReportedOnStandardError();
    void noteThatCouldNotBeLoadedIsLeftAlone();
};

void TestSessionEnd::signalSavesEveryNoteThatHoldsText_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// An empty note is not written, as in the exit save: its file stays.
void TestSessionEnd::signalSavesEveryNoteThatHoldsText()
{
    QFETCH(int, signal);
    ProgramProcess program(QStringLiteral(MEMOBAR_PROGRAM));
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    for (int slot = 1; slot <= 5; ++slot)
        writeFileBytes(program.notePath(memoFileName(slot)), slot == 4 ? QByteArray() : noteWithLf(slot));

    QVERIFY2(program.start(), qPrintable(program.errorString()));
    QVERIFY2(program.waitUntilRead(memoFileName(5), Deadline), "the program did not read its notes");
    program.sendSignal(signal);
    QVERIFY2(program.waitForExit(Deadline), "the program did not end");
    QVERIFY2(program.exitedNormally(), program.standardError().constData());
    QCOMPARE(program.exitCode(), 0);

    for (int slot = 1; slot <= 5; ++slot) {
        const QByteArray expected = slot == 4 ? QByteArray() : withCrLf(noteWithLf(slot));
        QCOMPARE(readFileBytes(program.notePath(memoFileName(slot))), expected);
    }
    // The bar's geometry is saved after the notes, so it shows that the
    // whole exit save ran.
    QVERIFY(readFileBytes(program.settingsPath()).startsWith("[Form]\r\nLeft="));
    QCOMPARE(temporaryFilesIn(program.notesFolder()), QStringList());
    QCOMPARE(temporaryFilesIn(program.binFolder()), QStringList());
    QVERIFY2(!program.standardError().contains("memobar: "), program.standardError().constData());
}

// A session that ends while the missing-file message of slot 3 waits for an
// answer saves what has been read by then, notes 1 and 2, and ends: the box
// and those of later slots wait for nobody. Notes 4 and 5 are read only
// after the save, so their files stay as they were. The bar has not been on
// the screen yet and has no bounds to keep: no settings file is made.
void TestSessionEnd::signalDuringStartUpMessage()
{
    ProgramProcess program(QStringLiteral(MEMOBAR_PROGRAM));
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    for (int slot : {1, 2, 4})
        writeFileBytes(program.notePath(memoFileName(slot)), noteWithLf(slot));

    QVERIFY2(program.start(), qPrintable(program.errorString()));
    QVERIFY2(program.waitUntilRead(memoFileName(2), Deadline), "the program did not read its notes");
    program.sendSignal(SIGTERM);
    QVERIFY2(program.waitForExit(Deadline), "the program waited for an answer");
    QVERIFY2(program.exitedNormally(), program.standardError().constData());
    QCOMPARE(program.exitCode(), 0);

    QCOMPARE(readFileBytes(program.notePath(memoFileName(1))), withCrLf(noteWithLf(1)));
    QCOMPARE(readFileBytes(program.notePath(memoFileName(2))), withCrLf(noteWithLf(2)));
    QCOMPARE(readFileBytes(program.notePath(memoFileName(4))), noteWithLf(4));
    QCOMPARE(entriesOf(program.notesFolder()),
             (QStringList{QStringLiteral("Memo1.txt"), QStringLiteral("Memo2.txt"), QStringLiteral("Memo4.txt")}));
    QCOMPARE(entriesOf(program.binFolder()), QStringList{QStringLiteral("memobar")});
}

// A note that cannot be saved (a folder has taken its file's place since it
// was read) is reported on standard error, the other notes are saved, and
// the program still ends.
void TestSessionEnd::failedSaveIsReportedOnStandardError()
{
    ProgramProcess program(QStringLiteral(MEMOBAR_PROGRAM));
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    for (int slot = 1; slot <= 5; ++slot)
        writeFileBytes(program.notePath(memoFileName(slot)), noteWithLf(slot));

    QVERIFY2(program.start(), qPrintable(program.errorString()));
    QVERIFY2(program.waitUntilRead(memoFileName(5), Deadline), "the program did not read its notes");
    const QString memo2 = program.notePath(memoFileName(2));
    QVERIFY(QFile::remove(memo2));
    QVERIFY(QDir().mkdir(memo2));
    program.sendSignal(SIGTERM);
    QVERIFY2(program.waitForExit(Deadline), "the program did not end");
    QVERIFY2(program.exitedNormally(), program.standardError().constData());
    QCOMPARE(program.exitCode(), 0);

    const QString report = QStringLiteral("memobar: ")
        + ErrorBoxText(EFCreateError(memo2, SystemErrorText(EISDIR)).Message()) + QLatin1Char('\n');
    const QString standardError = QString::fromLocal8Bit(program.standardError());
    QVERIFY2(standardError.contains(report), qPrintable(standardError));
    // The notes before and after the one that failed are saved all the same.
    for (int slot : {1, 3, 4, 5})
        QCOMPARE(readFileBytes(program.notePath(memoFileName(slot))), withCrLf(noteWithLf(slot)));
    QVERIFY(QFileInfo(memo2).isDir());
    QCOMPARE(entriesOf(memo2), QStringList());
    QCOMPARE(temporaryFilesIn(program.notesFolder()), QStringList());
}

// A session that ends while the error box of a note too large to load is
// up saves the notes read before it, and leaves that note's file as it is.
void TestSessionEnd::noteThatCouldNotBeLoadedIsLeftAlone()
{
    ProgramProcess program(QStringLiteral(MEMOBAR_PROGRAM));
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    for (int slot = 1; slot <= 5; ++slot)
        writeFileBytes(program.notePath(memoFileName(slot)), noteWithLf(slot));
    const QByteArray large = QFile::encodeName(program.notePath(memoFileName(3)));
    QCOMPARE(::truncate(large.constData(), off_t(4) * 1024 * 1024 * 1024), 0);
    struct stat before;
    QCOMPARE(::stat(large.constData(), &before), 0);

    QVERIFY2(program.start(), qPrintable(program.errorString()));
    QVERIFY2(program.waitUntilRead(memoFileName(3), Deadline), "the program did not try the large note");
    program.sendSignal(SIGTERM);
    QVERIFY2(program.waitForExit(Deadline), "the program did not end");
    QVERIFY2(program.exitedNormally(), program.standardError().constData());

    struct stat after;
    QCOMPARE(::stat(large.constData(), &after), 0);
    QCOMPARE(after.st_size, before.st_size);
    QCOMPARE(after.st_blocks, before.st_blocks);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QCOMPARE(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    for (int slot : {1, 2})
        QCOMPARE(readFileBytes(program.notePath(memoFileName(slot))), withCrLf(noteWithLf(slot)));
    for (int slot : {4, 5})
        QCOMPARE(readFileBytes(program.notePath(memoFileName(slot))), noteWithLf(slot));
}

QTEST_GUILESS_MAIN(TestSessionEnd)
#include "tst_sessionend.moc"
