// Files the user may not read or write. Run as an unprivileged user, so that
// the permissions really hold.
#include "ProgramUnderTest.h"

#include "Forms.h"
#include "Memo.h"
#include "StdCtrls.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QMessageBox>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void chmodOrFail(const QString &path, mode_t mode)
{
    if (::chmod(QFile::encodeName(path).constData(), mode) != 0)
        qFatal("chmod %s failed", qPrintable(path));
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
};

MEMOBAR_TEST_MAIN(TestFailures)
#include "tst_failures.moc"
