// Notes that other programs change: the bar follows their files, and no
// change made elsewhere is overwritten unseen.
#include "ProgramUnderTest.h"

#include "MemoForm.h"
#include "NoteFolderWatch.h"
#include "OutsideChanges.h"
#include "StdCtrls.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QDir>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

namespace {

// How long a change may take to show: the folder settles, then the note is
// read again.
constexpr int ShowsWithin = 1000;

// Changes the note's file as another program would: in place, or as sync
// tools and editors do, a new file renamed over the old one.
void changeOutside(const ProgramUnderTest &program, int slot, const QByteArray &bytes, bool byRename)
{
    if (!byRename) {
        program.write(memoFileName(slot), bytes);
        return;
    }
    const QString other = program.path(QStringLiteral(".incoming"));
    writeFileBytes(other, bytes);
    QVERIFY(std::rename(QFile::encodeName(other).constData(),
                        QFile::encodeName(program.path(memoFileName(slot))).constData())
            == 0);
}

QStringList conflictCopies(const ProgramUnderTest &program)
{
    return QDir(program.dir().path()).entryList({QStringLiteral("Memo*.conflict-*.txt")}, QDir::Files, QDir::Name);
}

void startWithNotes(ProgramUnderTest &program)
{
    for (int slot = 1; slot <= 5; ++slot)
        program.write(memoFileName(slot), QStringLiteral("old %1\nsecond line").arg(slot).toUtf8());
    QCOMPARE(program.start(), QStringList());
}

} // namespace

class TestOutside : public QObject {
    Q_OBJECT

private slots:
    // A hidden memo, or a shown one without changes of its own, takes the
    // file's new text within a second, and its button the new first line;
    // the window's title stays as the start-up set it.
    void memoWithoutChangesFollowsItsFile_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("byRename");
        QTest::newRow("hidden, written in place") << false << false;
        QTest::newRow("hidden, replaced by rename") << false << true;
        QTest::newRow("shown, written in place") << true << false;
        QTest::newRow("shown, replaced by rename") << true << true;
    }

    void memoWithoutChangesFollowsItsFile()
    {
        QFETCH(bool, shown);
        QFETCH(bool, byRename);
        ProgramUnderTest program;
        startWithNotes(program);
        if (shown)
            QCOMPARE(program.click(2), QStringList());
        changeOutside(program, 2, "new 2\nfrom elsewhere", byRename);
        QTRY_COMPARE_WITH_TIMEOUT(Form1->Button2->Caption(), QStringLiteral("new 2"), ShowsWithin);
        QCOMPARE(memoOf(2)->Text(), QStringLiteral("new 2\r\nfrom elsewhere"));
        QCOMPARE(TForm1::MemoFormOfSlot(2)->Caption(), QStringLiteral("old 2"));
        QCOMPARE(Form1->Button1->Caption(), QStringLiteral("old 1"));
        // Nothing was written: the exit save finds the file as the memo has it.
        QCOMPARE(program.close(Form1), QStringList());
        QCOMPARE(program.read(memoFileName(2)), QByteArray("new 2\r\nfrom elsewhere"));
        QCOMPARE(conflictCopies(program), QStringList());
    }

    // A shown memo with changes of its own keeps them; its close keeps the
    // other version, byte for byte, as a conflict copy, and says where.
    void bothChangedKeepsTheOtherVersion()
    {
        ProgramUnderTest program;
        startWithNotes(program);
        program.click(1);
        editOf(1)->moveCursor(QTextCursor::End);
        QTest::keyClicks(editOf(1), QStringLiteral(" typed"));
        const QByteArray elsewhere = "changed\r\nelsewhere\n\xff";
        changeOutside(program, 1, elsewhere, true);
        QTest::qWait(NoteFolderWatch::SettleMs * 3);
        QCOMPARE(memoOf(1)->Text(), QStringLiteral("old 1\r\nsecond line typed"));

        const QStringList boxes = program.close(Form2);
        QVERIFY(!Form2->Visible());
        const QStringList copies = conflictCopies(program);
        QCOMPARE(copies.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^Memo1\\.conflict-\\d{8}-\\d{6}\\.txt$"))
                     .match(copies.first())
                     .hasMatch(),
                 qPrintable(copies.first()));
        QCOMPARE(program.read(copies.first()), elsewhere);
        QCOMPARE(program.read(memoFileName(1)), QByteArray("old 1\r\nsecond line typed"));
        QCOMPARE(boxes, QStringList{ConflictMessage(MemoSlot(1), copies.first())});

        // Another conflict never takes an earlier copy's name: within the
        // same second it takes the next number.
        program.click(1);
        QTest::keyClicks(editOf(1), QStringLiteral("again "));
        program.write(memoFileName(1), "third version");
        QCOMPARE(program.close(Form2).size(), 1);
        const QStringList both = conflictCopies(program);
        QCOMPARE(both.size(), 2);
        QCOMPARE(program.read(copies.first()), elsewhere);
        const QString second = both.at(both.at(0) == copies.first() ? 1 : 0);
        QCOMPARE(program.read(second), QByteArray("third version"));
        if (second.startsWith(copies.first().chopped(4)))
            QVERIFY2(second.endsWith(QStringLiteral("-2.txt")), qPrintable(second));
    }

    // The exit save of a note nobody changed here leaves another program's
    // change as it is, also when it comes too quickly for the watch.
    void exitSaveLeavesAnOutsideChange()
    {
        ProgramUnderTest program;
        startWithNotes(program);
        program.write(memoFileName(3), "written elsewhere\n");
        QCOMPARE(program.close(Form1), QStringList());
        QVERIFY(Application->Terminated());
        QCOMPARE(program.read(memoFileName(3)), QByteArray("written elsewhere\n"));
        // The others are saved as ever, LF made CR LF.
        QCOMPARE(program.read(memoFileName(4)), QByteArray("old 4\r\nsecond line"));
        QCOMPARE(conflictCopies(program), QStringList());
    }

    // A file removed from outside: the memo keeps its text, the next show
    // finds the file missing, and a save writes the text back.
    void removedFileKeepsTheText()
    {
        ProgramUnderTest program;
        startWithNotes(program);
        QVERIFY(QFile::remove(program.path(memoFileName(4))));
        QTest::qWait(NoteFolderWatch::SettleMs * 3);
        QCOMPARE(Form1->Button4->Caption(), QStringLiteral("old 4"));
        QCOMPARE(program.click(4), QStringList{missingFileMessage(4)});
        QCOMPARE(memoOf(4)->Text(), QStringLiteral("old 4\r\nsecond line"));
        QCOMPARE(program.close(TForm1::MemoFormOfSlot(4)), QStringList());
        QCOMPARE(program.read(memoFileName(4)), QByteArray("old 4\r\nsecond line"));
    }

    // At the end of a session nobody answers a box: the conflict copy is
    // kept all the same, and the message goes to standard error.
    void sessionEndKeepsTheOtherVersion()
    {
        ProgramUnderTest program;
        startWithNotes(program);
        program.click(5);
        QTest::keyClicks(editOf(5), QStringLiteral("mine "));
        program.write(memoFileName(5), "theirs");
        QTimer::singleShot(0, qApp, [] { Application->EndSession(); });
        QCoreApplication::exec();
        QVERIFY(Application->Terminated());
        const QStringList copies = conflictCopies(program);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(program.read(copies.first()), QByteArray("theirs"));
        QCOMPARE(program.read(memoFileName(5)), QByteArray("mine old 5\r\nsecond line"));
    }
};

MEMOBAR_TEST_MAIN(TestOutside)
#include "tst_outside.moc"
