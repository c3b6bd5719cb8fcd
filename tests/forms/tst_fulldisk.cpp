// Saving notes on a full disk, through the real windows: the working
// directory is on a small tmpfs that tests/run-on-tmpfs.sh mounts and names
// in MEMOBAR_TMPFS.
#include "ProgramUnderTest.h"

#include "Dialogs.h"
#include "Exceptions.h"
#include "Memo.h"
#include "RecoveryJournal.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QFileInfo>
#include <QPlainTextEdit>

#include <cerrno>

namespace {

// Lines that differ from one to the next, so that a file cut short anywhere
// does not compare equal.
QByteArray lines(int count, const char *label)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += QByteArray(label) + ' ' + QByteArray::number(i) + " of a note that does not fit\r\n";
    return bytes;
}

} // namespace

class TestFullDisk : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void saveThatDoesNotFit_data();
    void saveThatDoesNotFit();
    void journalOnAFullDisk();
};

void TestFullDisk::initTestCase()
{
    const QByteArray tmpfs = qgetenv("MEMOBAR_TMPFS");
    QVERIFY2(!tmpfs.isEmpty(), "MEMOBAR_TMPFS is not set; run the test through tests/run-on-tmpfs.sh");
    // The working directory, and with it the settings file, goes there.
    qputenv("TMPDIR", tmpfs);
}

void TestFullDisk::saveThatDoesNotFit_data()
{
    QTest::addColumn<bool>("exitSave");
    QTest::addColumn<bool>("diskFull");
    // The tmpfs holds 512 KiB; a pasted megabyte does not fit beside the
    // old note, and on a disk filled to the last byte nothing does.
    QTest::newRow("memo window, a pasted megabyte") << false << false;
    QTest::newRow("exit save, a pasted megabyte") << true << false;
    QTest::newRow("memo window, one character on a full disk") << false << true;
}

// The write error names the file, the window stays open with the user's
// text, the old file is whole, and nothing else is left behind. Once the
// note fits, the same close saves it.
void TestFullDisk::saveThatDoesNotFit()
{
    QFETCH(bool, exitSave);
    QFETCH(bool, diskFull);
    ProgramUnderTest program;
    QVERIFY(program.path(QString()).startsWith(QString::fromLocal8Bit(qgetenv("MEMOBAR_TMPFS"))));
    const QByteArray old = lines(1500, "old"); // about 50 KiB
    program.write(QStringLiteral("Memo1.txt"), old);
    program.write(QStringLiteral("Memo2.txt"), "second note\n");
    QCOMPARE(program.start().size(), 3); // slots 3 to 5 are missing
    program.click(1);
    QVERIFY(Form2->Visible());

    QPlainTextEdit *edit = editOf(1);
    edit->moveCursor(QTextCursor::End);
    QString expected = QString::fromLatin1(old);
    if (diskFull) {
        QVERIFY(fillFileSystem(program.path(QStringLiteral("filler"))));
        QTest::keyClicks(edit, QStringLiteral("x"));
        expected += QLatin1Char('x');
    } else {
        const QByteArray pasted = lines(30000, "new"); // about 1 MiB
        edit->insertPlainText(QString::fromLatin1(pasted));
        expected += QString::fromLatin1(pasted);
    }
    const QStringList before = entriesOf(program.dir().path());

    TForm *closed = exitSave ? static_cast<TForm *>(Form1) : static_cast<TForm *>(Form2);
    const QString path = QFileInfo(program.path(QStringLiteral("Memo1.txt"))).canonicalFilePath();
    QCOMPARE(program.close(closed), QStringList{ErrorBoxText(EWriteError(path, SystemErrorText(ENOSPC)).Message())});
    QVERIFY(closed->Visible());
    QVERIFY(!Application->Terminated());
    QCOMPARE(Form2->Memo1->Text(), expected);
    QCOMPARE(program.read(QStringLiteral("Memo1.txt")), old);
    QCOMPARE(program.read(QStringLiteral("Memo2.txt")), QByteArray("second note\n"));
    QCOMPARE(entriesOf(program.dir().path()), before);

    if (diskFull) {
        QVERIFY(QFile::remove(program.path(QStringLiteral("filler"))));
    } else {
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("fits"));
        expected = QStringLiteral("fits");
    }
    QCOMPARE(program.close(closed), QStringList());
    QCOMPARE(program.read(QStringLiteral("Memo1.txt")), expected.toLatin1());
    QCOMPARE(entriesOf(program.dir().path()),
             (QStringList{QStringLiteral("Memo1.txt"), QStringLiteral("Memo2.txt"), QStringLiteral("memobar.ini")}));
}

// The journal on the full disk, the notes elsewhere: the write that does not
// fit is reported once and leaves the entry as it was, typing and saving go
// on, and once there is room again the journal catches up.
void TestFullDisk::journalOnAFullDisk()
{
    const QByteArray tmpfs = qgetenv("MEMOBAR_TMPFS");
    ScopedEnvironment state;
    state.set("XDG_STATE_HOME", tmpfs + "/state");
    ScopedEnvironment notesElsewhere;
    notesElsewhere.set("TMPDIR", "/tmp");
    const StandardErrorCapture standardError;
    ProgramUnderTest program;
    QVERIFY(!program.path(QString()).startsWith(QString::fromLocal8Bit(tmpfs)));
    program.write(QStringLiteral("Memo1.txt"), "note\r\n");
    program.start();
    program.click(1);
    QPlainTextEdit *edit = editOf(1);
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, QStringLiteral("first"));
    const QString entry = EntryPath(NotesFolder(), 1);
    JournalEntry held;
    QTRY_VERIFY_WITH_TIMEOUT(ReadEntry(NotesFolder(), 1, held) == EntryStatus::Ok, 5000);
    QCOMPARE(held.text, QStringLiteral("note\r\nfirst"));

    const QString filler = QString::fromLocal8Bit(tmpfs) + QStringLiteral("/filler");
    QVERIFY(fillFileSystem(filler));
    // Larger than any room a full tmpfs has left.
    edit->insertPlainText(QString(64 * 1024, QLatin1Char('y')));
    const QString report = QStringLiteral("書きかけのメモの控え \"") + entry;
    QTRY_COMPARE_WITH_TIMEOUT(linesContaining(standardError.text(), report), 1, 5000);
    QTest::keyClicks(edit, QStringLiteral("z"));
    QTest::qWait(1500);
    QCOMPARE(linesContaining(standardError.text(), report), 1);
    QVERIFY(ReadEntry(NotesFolder(), 1, held) == EntryStatus::Ok);
    QCOMPARE(held.text, QStringLiteral("note\r\nfirst"));
    QCOMPARE(entriesOf(QFileInfo(entry).path()), QStringList{QFileInfo(entry).fileName()});

    QVERIFY(QFile::remove(filler));
    QTest::keyClicks(edit, QStringLiteral("!"));
    const QString typed = memoOf(1)->Text();
    QTRY_VERIFY_WITH_TIMEOUT(ReadEntry(NotesFolder(), 1, held) == EntryStatus::Ok && held.text == typed, 5000);
    QCOMPARE(program.close(Form2), QStringList());
    QCOMPARE(program.read(QStringLiteral("Memo1.txt")), typed.toLatin1());
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(entry), 5000);
}

MEMOBAR_TEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
