// The recovery journal through the real windows: what a memo holds that its
// file does not is kept in an entry of its own a moment after it changes,
// and goes again once the note is saved or its text is the file's again; a
// program that ends normally leaves none; and a start after a run that did
// not end offers the entries back, once, after the missing-file messages.
#include "ProgramUnderTest.h"

#include "Checksum.h"
#include "RecoveryJournal.h"
#include "StdCtrls.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <sys/stat.h>
#include <utime.h>

namespace {

// Room for a loaded machine and a sanitizer build; the program writes an
// entry of a small note within a second.
constexpr int EntryDeadlineMs = 5000;

const QString sentence = QStringLiteral("保存されないまま終わったメモがあります。書きかけの内容を元に戻しますか？\n");
const QString changedRemark = QStringLiteral("（ファイルはその後に書き換えられています）");

QString entryOf(int slot)
{
    return EntryPath(NotesFolder(), slot);
}

bool entryExists(int slot)
{
    return QFileInfo::exists(entryOf(slot));
}

JournalEntry entryHeld(int slot)
{
    JournalEntry entry;
    if (ReadEntry(NotesFolder(), slot, entry) != EntryStatus::Ok)
        qWarning("no entry of slot %d could be read", slot);
    return entry;
}

int modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QString discardedFolder()
{
    return JournalFolder() + QStringLiteral("/discarded");
}

// The discarded entries of `slot` of the working directory's notes.
QStringList discardedOf(int slot)
{
    const QString name = QFileInfo(entryOf(slot)).fileName();
    QStringList found;
    for (const QString &entry : entriesOf(discardedFolder())) {
        if (entry.endsWith(name))
            found << entry;
    }
    return found;
}

void typeAtEnd(int slot, const QString &text)
{
    editOf(slot)->moveCursor(QTextCursor::End);
    QTest::keyClicks(editOf(slot), text);
}

// Five notes, "note 1" to "note 5", and the program started with `typed`
// typed at the end of note 1 in its window.
void startTypingIntoNote1(ProgramUnderTest &program, const QString &typed)
{
    for (int slot = 1; slot <= 5; ++slot)
        program.write(memoFileName(slot), QByteArray("note ") + QByteArray::number(slot));
    program.start();
    program.click(1);
    typeAtEnd(1, typed);
}

void setModifiedDaysAgo(const QString &path, int days)
{
    const time_t when = time(nullptr) - time_t(days) * 24 * 3600;
    const struct utimbuf times {
        when, when
    };
    if (::utime(QFile::encodeName(path).constData(), &times) != 0)
        qFatal("cannot set the times of %s", qPrintable(path));
}

} // namespace

class TestJournal : public QObject {
    Q_OBJECT

private slots:
    void entryHoldsWhatTheFileDoesNot_data();
    void entryHoldsWhatTheFileDoesNot();
    void normalExitLeavesNoEntry();
    void sessionEndKeepsOnlyWhatCouldNotBeSaved();
    void restoredTextIsUnsavedTyping();
    void declinedEntriesAreKeptAWeek();
    void sessionEndWhileAskingDecidesNothing();
};

void TestJournal::entryHoldsWhatTheFileDoesNot_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("CR LF") << QByteArray("on disk\r\n") << true << QStringLiteral("on disk\r\n");
    // Loads as CR LF text, which its bytes are not.
    QTest::newRow("LF only") << QByteArray("on disk\n") << true << QStringLiteral("on disk\r\n");
    QTest::newRow("Shift-JIS") << QByteArray("\x83\x81\x83\x82\r\n") << true << QStringLiteral("メモ\r\n");
    QTest::newRow("no file") << QByteArray() << false << QString();
}

// The entry comes off the keystroke path, holds the memo's text and the
// file's state, and goes when the text is the file's again and when the note
// is saved. The journal's folders and files are the user's alone.
void TestJournal::entryHoldsWhatTheFileDoesNot()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, exists);
    QFETCH(QString, loaded);
    ProgramUnderTest program;
    for (int slot = 1; slot <= 5; ++slot) {
        if (slot != 1 || exists)
            program.write(memoFileName(slot), slot == 1 ? file : QByteArray("other\r\n"));
    }
    program.start();
    program.click(1);
    QCOMPARE(memoOf(1)->Text(), loaded);

    typeAtEnd(1, QStringLiteral("abc"));
    QVERIFY(!entryExists(1)); // nothing is written while a key is handled
    QTRY_VERIFY_WITH_TIMEOUT(entryExists(1), EntryDeadlineMs);
    const JournalEntry entry = entryHeld(1);
    QCOMPARE(entry.text, loaded + QStringLiteral("abc"));
    QCOMPARE(entry.folder, program.dir().path());
    QCOMPARE(entry.slot, 1);
    QCOMPARE(entry.base.exists, exists);
    if (exists) {
        QCOMPARE(entry.base.stamp.size, file.size());
        QCOMPARE(entry.base.checksum, Checksum64(file.constData(), size_t(file.size())));
    }
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    QCOMPARE(modeOf(state), 0700);
    QCOMPARE(modeOf(JournalFolder()), 0700);
    QCOMPARE(modeOf(entryOf(1)), 0600);
    QCOMPARE(JournalFolder(), state + QStringLiteral("/memobar"));
    // Nothing else of these notes' is there, no new file left over.
    const QString key = QFileInfo(entryOf(1)).fileName().section(QLatin1Char('-'), 0, 0);
    QCOMPARE(entriesOf(JournalFolder()).filter(key), QStringList{QFileInfo(entryOf(1)).fileName()});

    for (int i = 0; i < 3; ++i)
        QTest::keyClick(editOf(1), Qt::Key_Backspace);
    QTRY_VERIFY_WITH_TIMEOUT(!entryExists(1), EntryDeadlineMs);

    typeAtEnd(1, QStringLiteral("x"));
    QTRY_VERIFY_WITH_TIMEOUT(entryExists(1), EntryDeadlineMs);
    QCOMPARE(program.exists(memoFileName(1)), exists);
    QCOMPARE(program.read(memoFileName(1)), file);
    program.close(Form2);
    QTRY_VERIFY_WITH_TIMEOUT(!entryExists(1), EntryDeadlineMs);
    QVERIFY(program.exists(memoFileName(1)));
}

// Closing the bar saves every note that holds text and ends the program:
// no entry is left, also not of a note emptied and left out of the save.
void TestJournal::normalExitLeavesNoEntry()
{
    ProgramUnderTest program;
    startTypingIntoNote1(program, QStringLiteral(" more"));
    program.click(2);
    editOf(2)->selectAll();
    QTest::keyClick(editOf(2), Qt::Key_Delete);
    QTRY_VERIFY_WITH_TIMEOUT(entryExists(1) && entryExists(2), EntryDeadlineMs);
    QCOMPARE(entryHeld(2).text, QString());

    QCOMPARE(program.close(Form1), QStringList());
    QVERIFY(Application->Terminated());
    QTRY_VERIFY_WITH_TIMEOUT(!entryExists(1) && !entryExists(2), EntryDeadlineMs);
    QCOMPARE(program.read(memoFileName(1)), QByteArray("note 1 more"));
    QCOMPARE(program.read(memoFileName(2)), QByteArray("note 2"));
}

// At the end of a session a saved note's entry goes, and a note that could
// not be saved keeps its text in the journal, to the last key typed, on
// disk before the program ends.
void TestJournal::sessionEndKeepsOnlyWhatCouldNotBeSaved()
{
    ProgramUnderTest program;
    startTypingIntoNote1(program, QStringLiteral(" one"));
    program.click(2);
    QTRY_VERIFY_WITH_TIMEOUT(entryExists(1), EntryDeadlineMs);
    typeAtEnd(2, QStringLiteral(" two"));
    QVERIFY(!entryExists(2));
    QVERIFY(QFile::remove(program.path(memoFileName(2))));
    QVERIFY(QDir(program.dir().path()).mkdir(memoFileName(2)));

    QTimer::singleShot(0, qApp, [] { Application->EndSession(); });
    QCoreApplication::exec();
    QVERIFY(Application->Terminated());
    QCOMPARE(program.read(memoFileName(1)), QByteArray("note 1 one"));
    QVERIFY(!entryExists(1));
    QVERIFY(entryExists(2));
    QCOMPARE(entryHeld(2).text, QStringLiteral("note 2 two"));
}

// The question lists the notes whose entries hold other text than their
// files, after the missing-file messages; Yes puts the text in as unsaved
// typing: the buttons show it, the files stay as they are until saved, the
// window shows it without reloading, and the journal goes on for it. An
// entry that holds what its file does now, or that cannot be read, is not
// offered.
void TestJournal::restoredTextIsUnsavedTyping()
{
    ProgramUnderTest program;
    program.write(memoFileName(1), "one\r\n");
    program.write(memoFileName(3), "three\r\n");
    program.write(memoFileName(4), "four\r\n");
    program.start();
    program.click(1);
    typeAtEnd(1, QStringLiteral("typed one"));
    program.click(2);
    typeAtEnd(2, QStringLiteral("typed two"));
    program.click(3);
    typeAtEnd(3, QStringLiteral("typed three"));
    QTRY_VERIFY_WITH_TIMEOUT(entryExists(1) && entryExists(2) && entryExists(3), EntryDeadlineMs);
    program.crash();

    // Meanwhile another program rewrites note 3, and note 4's entry is
    // damaged beyond reading.
    program.write(memoFileName(3), "three, elsewhere\r\n");
    writeFileBytes(entryOf(4), "memobar recovery entry 1\ngarbage");
    const StandardErrorCapture standardError;
    const qint64 writtenBefore = entryHeld(1).writtenNs;
    const QStringList boxes = program.startAnswering(answerWith(QMessageBox::Yes));
    QCOMPARE(boxes,
             (QStringList{missingFileMessage(2), missingFileMessage(5),
                          sentence + QStringLiteral("\nメモ１\nメモ２\nメモ３") + changedRemark}));
    QVERIFY2(standardError.text().contains(entryOf(4)), qPrintable(standardError.text()));
    QCOMPARE(discardedOf(4).size(), 1);

    QCOMPARE(memoOf(1)->Text(), QStringLiteral("one\r\ntyped one"));
    QCOMPARE(memoOf(2)->Text(), QStringLiteral("typed two"));
    QCOMPARE(memoOf(3)->Text(), QStringLiteral("three\r\ntyped three"));
    QCOMPARE(Form1->ButtonOfSlot(2)->Caption(), QStringLiteral("typed two"));
    QCOMPARE(Form3->Caption(), QStringLiteral("typed two"));
    QCOMPARE(program.read(memoFileName(1)), QByteArray("one\r\n"));
    QVERIFY(!program.exists(memoFileName(2)));
    QTRY_VERIFY_WITH_TIMEOUT(entryHeld(1).writtenNs > writtenBefore, EntryDeadlineMs);
    QTRY_COMPARE_WITH_TIMEOUT(entryHeld(3).base.stamp.size, 18ll, EntryDeadlineMs); // "three, elsewhere\r\n"

    QCOMPARE(program.click(1), QStringList());
    QCOMPARE(editOf(1)->toPlainText(), QStringLiteral("one\ntyped one"));
    program.close(Form2);
    QCOMPARE(program.read(memoFileName(1)), QByteArray("one\r\ntyped one"));
    QCOMPARE(program.close(Form1), QStringList());
    QCOMPARE(program.read(memoFileName(2)), QByteArray("typed two"));
    QCOMPARE(program.read(memoFileName(3)), QByteArray("three\r\ntyped three"));
    QTRY_VERIFY_WITH_TIMEOUT(!entryExists(1) && !entryExists(2) && !entryExists(3), EntryDeadlineMs);
}

// No leaves the memos with their files' text and moves the entries to
// discarded/, which keeps them a week from then; an entry whose text is its
// file's now is removed without a question.
void TestJournal::declinedEntriesAreKeptAWeek()
{
    ProgramUnderTest program;
    startTypingIntoNote1(program, QStringLiteral(" typed"));
    program.click(2);
    typeAtEnd(2, QStringLiteral(" saved elsewhere"));
    QTRY_VERIFY_WITH_TIMEOUT(entryExists(1) && entryExists(2), EntryDeadlineMs);
    program.crash();
    program.write(memoFileName(2), "note 2 saved elsewhere");

    QCOMPARE(program.startAnswering(answerWith(QMessageBox::No)), QStringList{sentence + QStringLiteral("\nメモ１")});
    QCOMPARE(memoOf(1)->Text(), QStringLiteral("note 1"));
    QVERIFY(!memoOf(1)->Modified());
    QVERIFY(!entryExists(1));
    QTRY_VERIFY_WITH_TIMEOUT(!entryExists(2), EntryDeadlineMs);
    QCOMPARE(discardedOf(2), QStringList());
    const QStringList discarded = discardedOf(1);
    QCOMPARE(discarded.size(), 1);
    const QString kept = discardedFolder() + QLatin1Char('/') + discarded.first();
    QCOMPARE(modeOf(discardedFolder()), 0700);
    QCOMPARE(modeOf(kept), 0600);
    JournalEntry entry;
    QVERIFY(ParseEntry(readFileBytes(kept).toStdString(), entry));
    QCOMPARE(entry.text, QStringLiteral("note 1 typed"));
    QVERIFY(QFileInfo(kept).lastModified().secsTo(QDateTime::currentDateTime()) < 60);

    // A week on, it goes at the next start; a younger one stays.
    const QString younger = discardedFolder() + QStringLiteral("/younger");
    writeFileBytes(younger, "kept");
    setModifiedDaysAgo(kept, 8);
    setModifiedDaysAgo(younger, 6);
    program.crash();
    QCOMPARE(program.startAnswering(answerWith(QMessageBox::No)), QStringList());
    QVERIFY(!QFileInfo::exists(kept));
    QVERIFY(QFileInfo::exists(younger));
    QVERIFY(QFile::remove(younger));
}

// A session that ends while the question waits for an answer restores
// nothing and discards nothing: the entries are there for the next start.
void TestJournal::sessionEndWhileAskingDecidesNothing()
{
    ProgramUnderTest program;
    startTypingIntoNote1(program, QStringLiteral(" typed"));
    QTRY_VERIFY_WITH_TIMEOUT(entryExists(1), EntryDeadlineMs);
    program.crash();

    const QStringList boxes = program.startAnswering([](QWidget *) { Application->EndSession(); });
    QCOMPARE(boxes, QStringList{sentence + QStringLiteral("\nメモ１")});
    QVERIFY(Application->Terminated());
    QCOMPARE(memoOf(1)->Text(), QStringLiteral("note 1"));
    QCOMPARE(program.read(memoFileName(1)), QByteArray("note 1"));
    QCOMPARE(entryHeld(1).text, QStringLiteral("note 1 typed"));
    QCOMPARE(discardedOf(1), QStringList());
}

MEMOBAR_TEST_MAIN(TestJournal)
#include "tst_journal.moc"
