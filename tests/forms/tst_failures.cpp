// Files the user may not read or write. Run as an unprivileged user, so that
// the permissions really hold.
#include "ProgramUnderTest.h"

#include "Forms.h"
#include "Memo.h"
#include "MemoEdit.h"
#include "StdCtrls.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QMessageBox>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void chmodOrFail(const QString &path, mode_t mode)
{
    if (::chmod(QFile::encodeName(path).constData(), mode) != 0)
        qFatal("chmod %s failed", qPrintable(path));
}

// What a file is, to tell whether anything wrote it: its size, blocks,
// change times and, for a small one, its bytes.
struct FileState {
    off_t size = -1;
    blkcnt_t blocks = -1;
    struct timespec modified {};
    struct timespec changed {};
    QByteArray bytes;
    bool operator==(const FileState &o) const
    {
        return size == o.size && blocks == o.blocks && modified.tv_sec == o.modified.tv_sec
            && modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec
            && changed.tv_nsec == o.changed.tv_nsec && bytes == o.bytes;
    }
};

FileState stateOf(const QString &path)
{
    FileState state;
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return state;
    state.size = info.st_size;
    state.blocks = info.st_blocks;
    state.modified = info.st_mtim;
    state.changed = info.st_ctim;
    if (info.st_size < 1024 && (info.st_mode & 0400))
        state.bytes = readFileBytes(path);
    return state;
}

// Makes Memo1.txt a file the program cannot load: unreadable for the user,
// or too large for a note, whether read (one of zeros, more characters than
// a note holds) or refused unread (larger than such a note can be in bytes).
void makeUnloadable(const ProgramUnderTest &program, const QString &kind)
{
    const QString path = program.path(memoFileName(1));
    if (kind == QLatin1String("unreadable")) {
        program.write(memoFileName(1), "secret");
        chmodOrFail(path, 0);
        return;
    }
    writeFileBytes(path, QByteArray());
    const off_t size = kind == QLatin1String("70 MiB") ? off_t(70) * 1024 * 1024 : off_t(4) * 1024 * 1024 * 1024;
    if (::truncate(QFile::encodeName(path).constData(), size) != 0)
        qFatal("truncate %s failed", qPrintable(path));
}

} // namespace

class TestFailures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(geteuid() != 0, "must run as an unprivileged user: root ignores file permissions"); }

    void preloadStopsAtAnUnreadableNote()
    {
        ProgramUnderTest program;
        program.write(memoFileName(1), "one");
        program.write(memoFileName(2), "two");
        program.write(memoFileName(3), "three");
        program.write(memoFileName(4), "four");
        chmodOrFail(program.path(memoFileName(3)), 0);
        ModalBoxAnswerer answerer;
        program.create();
        Application->ShowMainForm();
        // One error box, and nothing after it: slot 5's missing file is not
        // announced, because the preload stopped at slot 3.
        QCOMPARE(answerer.boxes().size(), 1);
        QCOMPARE(answerer.boxes().first().icon, int(QMessageBox::Critical));
        QCOMPARE(answerer.boxes().first().title, Application->Title());
        QVERIFY(answerer.boxes().first().text.contains(program.path(memoFileName(3))));
        QVERIFY(Form1->Visible());
        QCOMPARE(Form1->Button2->Caption(), QStringLiteral("two"));
        QCOMPARE(Form1->Button3->Caption(), QStringLiteral("3"));
        QCOMPARE(Form1->Button4->Caption(), QStringLiteral("4"));
        QCOMPARE(Form1->Button5->Caption(), QStringLiteral("5"));
        QCOMPARE(TForm1::MemoFormOfSlot(4)->Caption(), QStringLiteral("メモ４"));
        QCOMPARE(TForm1::MemoFormOfSlot(4)->Memo1->Text(), QString());
    }

    void failedLoadStillShowsTheWindow()
    {
        ProgramUnderTest program;
        program.write(memoFileName(1), "readable at start");
        program.start();
        program.click(1);
        program.close(Form2);
        chmodOrFail(program.path(memoFileName(1)), 0);
        ModalBoxAnswerer answerer;
        Form1->Button1->Click();
        QCOMPARE(answerer.boxes().size(), 1);
        QCOMPARE(answerer.boxes().first().icon, int(QMessageBox::Critical));
        QVERIFY(Form2->Visible());
        QCOMPARE(Form2->Memo1->Text(), QStringLiteral("readable at start"));
        QCOMPARE(Form1->Button1->Caption(), QStringLiteral("readable at start"));
    }

    // A note that could not be loaded is never emptied: its memo takes no
    // typing, and neither its window's close nor the exit save, the bar's
    // or a session's, touches the file.
    void refusedLoadLeavesTheFileAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("end");
        for (const char *kind : {"unreadable", "70 MiB", "4 GiB"}) {
            for (const char *end : {"bar closed", "session end"})
                QTest::addRow("%s, %s", kind, end) << QString::fromLatin1(kind) << QString::fromLatin1(end);
        }
    }

    void refusedLoadLeavesTheFileAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, end);
        ProgramUnderTest program;
        for (int slot = 2; slot <= 5; ++slot)
            program.write(memoFileName(slot), "note");
        makeUnloadable(program, kind);
        const QString path = program.path(memoFileName(1));
        const FileState before = stateOf(path);
        QCOMPARE(program.start().size(), 1); // the load's error box

        const QStringList boxes = program.click(1);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().contains(path), qPrintable(boxes.first()));
        QVERIFY(Form2->Visible());
        QVERIFY(editOf(1)->isReadOnly());
        QVERIFY(!editOf(1)->toolTip().isEmpty());
        QTest::keyClicks(editOf(1), QStringLiteral("typed"));
        QCOMPARE(Form2->Memo1->Text(), QString());
        QCOMPARE(program.close(Form2), QStringList());
        QVERIFY(!Form2->Visible());
        QVERIFY(stateOf(path) == before);

        QCOMPARE(program.click(1).size(), 1); // loaded again, refused again
        if (end == QLatin1String("bar closed")) {
            QCOMPARE(program.close(Form1), QStringList());
            QVERIFY(Application->Terminated());
        } else {
            // As the program meets it: from its event loop, which it ends.
            QTimer::singleShot(0, qApp, [] { Application->EndSession(); });
            QCoreApplication::exec();
            QVERIFY(Application->Terminated());
        }
        QVERIFY(stateOf(path) == before);
    }

    // The next show loads the note again; once it loads, it is a note like
    // any other.
    void loadAfterARefusalMakesTheNoteEditable()
    {
        ProgramUnderTest program;
        for (int slot = 2; slot <= 5; ++slot)
            program.write(memoFileName(slot), "note");
        makeUnloadable(program, QStringLiteral("unreadable"));
        program.start();
        program.click(1);
        program.close(Form2);
        chmodOrFail(program.path(memoFileName(1)), 0644);
        QCOMPARE(program.click(1), QStringList());
        QVERIFY(!editOf(1)->isReadOnly());
        QVERIFY(editOf(1)->toolTip().isEmpty());
        editOf(1)->moveCursor(QTextCursor::End);
        QTest::keyClicks(editOf(1), QStringLiteral(" kept"));
        QCOMPARE(program.close(Form2), QStringList());
        QCOMPARE(program.read(memoFileName(1)), QByteArray("secret kept"));
    }

    void failedSaveKeepsTheWindowOpenWithTheText()
    {
        ProgramUnderTest program;
        program.write(memoFileName(1), "on disk");
        program.start();
        program.click(1);
        QTest::keyClicks(Form2->Memo1->widget(), "typed ");
        chmodOrFail(program.path(memoFileName(1)), 0444);
        const QStringList boxes = program.close(Form2);
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.first().contains(program.path(memoFileName(1))));
        QVERIFY(Form2->Visible());
        QCOMPARE(Form2->Memo1->Text(), QStringLiteral("typed on disk"));
        QCOMPARE(program.read(memoFileName(1)), QByteArray("on disk"));
        QVERIFY(!QFile::exists(program.dir().iniPath())); // no geometry either
    }

    void failedExitSaveKeepsTheProgramRunning()
    {
        ProgramUnderTest program;
        program.write(memoFileName(1), "one");
        program.write(memoFileName(2), "two");
        program.start();
        chmodOrFail(program.path(memoFileName(2)), 0444);
        QCOMPARE(program.close(Form1).size(), 1);
        QVERIFY(!Application->Terminated());
        QVERIFY(Form1->Visible());
        chmodOrFail(program.path(memoFileName(2)), 0644);
        QCOMPARE(program.close(Form1), QStringList());
        QVERIFY(Application->Terminated());
    }

    void readOnlySettingsFileKeepsTheWindowOpen()
    {
        ProgramUnderTest program;
        const QByteArray ini = "[Form2]\r\nLeft=100\r\n";
        writeFileBytes(program.dir().iniPath(), ini);
        chmodOrFail(program.dir().iniPath(), 0444);
        program.write(memoFileName(1), "note");
        program.start();
        program.click(1);
        QTest::keyClicks(Form2->Memo1->widget(), "new ");
        const QStringList boxes = program.close(Form2);
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.first().contains(program.dir().iniPath()));
        QVERIFY(Form2->Visible());
        // The note itself was saved before the settings failed.
        QCOMPARE(program.read(memoFileName(1)), QByteArray("new note"));
        QCOMPARE(readFileBytes(program.dir().iniPath()), ini);

        QCOMPARE(program.close(Form1).size(), 1);
        QVERIFY(!Application->Terminated());
    }

    // A journal folder that is another user's is reported once on standard
    // error, however many entries fail; typing and saving go on as ever.
    void journalThatCannotBeWritten()
    {
        ScopedEnvironment state;
        state.set("XDG_STATE_HOME", "/");
        QVERIFY2(::access("/", W_OK) != 0, "the root folder is writable here");
        const StandardErrorCapture standardError;
        ProgramUnderTest program;
        for (int slot = 1; slot <= 5; ++slot)
            program.write(memoFileName(slot), "note");
        program.start();
        program.click(1);
        program.click(2);
        QTest::keyClicks(editOf(1), "one ");
        QTest::keyClicks(editOf(2), "two ");
        const QString report = QStringLiteral("書きかけのメモの控え \"/memobar/");
        QTRY_COMPARE_WITH_TIMEOUT(linesContaining(standardError.text(), report), 1, 5000);
        QTest::keyClicks(editOf(1), "more ");
        QTest::qWait(1500);
        QCOMPARE(linesContaining(standardError.text(), report), 1);
        QVERIFY2(standardError.text().contains(QStringLiteral("(Permission denied)")),
                 qPrintable(standardError.text()));

        QCOMPARE(program.close(Form2), QStringList());
        QCOMPARE(program.read(memoFileName(1)), QByteArray("one more note"));
        QCOMPARE(program.close(Form1), QStringList());
        QCOMPARE(program.read(memoFileName(2)), QByteArray("two note"));
    }
};

MEMOBAR_TEST_MAIN(TestFailures)
#include "tst_failures.moc"
